/*
 * Keeps, per thread, the size of the document being worked on and the form of an arriving
 * document, both set by scope objects. Each scope saves the previous value and restores it on
 * destruction, so scopes nest and must end in reverse order of creation. Current reads the
 * innermost value: 0 or kNone outside any scope.
 */
#include "platform/user_interface.h"

namespace norvane {
namespace {
thread_local std::uint64_t current_document_size = 0;
thread_local DocumentForm current_document_form = DocumentForm::kNone;
}  // namespace

DocumentSizeScope::DocumentSizeScope(std::uint64_t size) : previous_(current_document_size) {
  current_document_size = size;
}

DocumentSizeScope::~DocumentSizeScope() {
  current_document_size = previous_;
}

std::uint64_t DocumentSizeScope::Current() {
  return current_document_size;
}

ArrivingDocumentScope::ArrivingDocumentScope(DocumentForm form) : previous_(current_document_form) {
  current_document_form = form;
}

ArrivingDocumentScope::~ArrivingDocumentScope() {
  current_document_form = previous_;
}

DocumentForm ArrivingDocumentScope::Current() {
  return current_document_form;
}

}  // namespace norvane
