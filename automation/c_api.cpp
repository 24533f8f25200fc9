/*
 * Exposes the automation entry to C callers through an opaque handle that owns one Tavrel. Each
 * method goes through Call, which turns the C++ result into 1 or 0 and any exception into -1. The
 * failure text is kept per thread, and norvane_last_error hands it back.
 */
#include "automation/c_api.h"

#include <exception>
#include <new>
#include <string>

#include "automation/tavrel.h"
#include "dialog/context.h"
#include "documents/session.h"

// Holds its Tavrel by value, and the default constructor gives it the context in use on the thread
// that created the handle.
struct NorvaneTavrel {
  norvane::Tavrel tavrel;
};

namespace {

// Because this is thread_local, each thread sees only its own failures. A success never clears it,
// so it keeps the text of the last failure until another one replaces it.
thread_local std::string last_error;

// Runs one method: 1 or 0 for its result, -1 (with last_error set) for a failure.
template <typename Method>
int Call(NorvaneTavrel* t, Method method) {
  // A null handle is reported as a failure instead of being dereferenced.
  if (!t) {
    last_error = "null object";
    return -1;
  }
  try {
    return method(t->tavrel) ? 1 : 0;
  } catch (const std::exception& e) {
    last_error = e.what();
  } catch (...) {
    last_error = "unknown failure";
  }
  // Reached only after one of the handlers has stored the failure text.
  return -1;
}

}  // namespace

extern "C" {

NorvaneTavrel* norvane_tavrel_create(void) {
  // The nothrow form returns NULL when memory runs out, so no bad_alloc crosses into C.
  return new (std::nothrow) NorvaneTavrel();
}

void norvane_tavrel_destroy(NorvaneTavrel* t) {
  delete t;
}

int16_t norvane_tavrel_get_doctype(const NorvaneTavrel* t) {
  // A null handle reads as DocType 0, just as it reads as an empty DocName below.
  return t ? t->tavrel.DocType : 0;
}

void norvane_tavrel_set_doctype(NorvaneTavrel* t, int16_t doc_type) {
  if (t) t->tavrel.DocType = doc_type;
}

const char* norvane_tavrel_get_docname(const NorvaneTavrel* t) {
  // The pointer stays valid while DocName is unchanged and the object lives.
  return t ? t->tavrel.DocName.c_str() : "";
}

void norvane_tavrel_set_docname(NorvaneTavrel* t, const char* doc_name) {
  if (!t) return;
  try {
    // A NULL argument stores an empty name. If the assignment fails on allocation, the message is
    // recorded and the old name stays.
    t->tavrel.DocName = doc_name ? doc_name : "";
  } catch (const std::exception& e) {
    last_error = e.what();
  }
}

int norvane_tavrel_xmlnew(NorvaneTavrel* t) {
  return Call(t, [](norvane::Tavrel& x) { return x.XMLNew(); });
}
int norvane_tavrel_xmlopen(NorvaneTavrel* t) {
  return Call(t, [](norvane::Tavrel& x) { return x.XMLOpen(); });
}
int norvane_tavrel_xmlclose(NorvaneTavrel* t) {
  return Call(t, [](norvane::Tavrel& x) { return x.XMLClose(); });
}
int norvane_tavrel_wordclose(NorvaneTavrel* t) {
  return Call(t, [](norvane::Tavrel& x) { return x.WordClose(); });
}
int norvane_tavrel_xmlsave(NorvaneTavrel* t) {
  return Call(t, [](norvane::Tavrel& x) { return x.XMLSave(); });
}
int norvane_tavrel_xmlsaveas(NorvaneTavrel* t) {
  return Call(t, [](norvane::Tavrel& x) {
    // A C caller cannot hand over an application object: a workbook or presentation is saved
    // from the program of the office the library reaches, as a word-processor document is.
    const norvane::HostFactories& hosts = norvane::Session().office.hosts;
    // An application object is made only when DocType needs it and the session has a factory for
    // it. For example, DocType 200 with a spreadsheet factory calls hosts.spreadsheet() and passes
    // nullptr for the presentation.
    const bool sheet = x.DocType == norvane::doctype::kSpreadsheet && hosts.spreadsheet;
    const bool slides = x.DocType == norvane::doctype::kPresentation && hosts.presentation;
    return x.XMLSaveAs(sheet ? hosts.spreadsheet() : nullptr,
                       slides ? hosts.presentation() : nullptr);
  });
}
int norvane_tavrel_xmlhelp(NorvaneTavrel* t) {
  return Call(t, [](norvane::Tavrel& x) { return x.XMLHelp(); });
}
int norvane_tavrel_xmlabout(NorvaneTavrel* t) {
  return Call(t, [](norvane::Tavrel& x) { return x.XMLAbout(); });
}

const char* norvane_last_error(void) {
  return last_error.c_str();
}

}  // extern "C"
