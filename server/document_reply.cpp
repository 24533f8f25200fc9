/*
 * Produces the getContent reply as a SOAP head, the document escaped in 64 KiB chunks, and a tail.
 * The constructor reads the whole file once to add up the escaped size. Next then walks stages 0
 * to 3, rereading the file from offset_.
 */
#include "server/document_reply.h"

#include <cerrno>
#include <system_error>

#include "server/soap_envelope.h"
#include "transform/xml_escaping.h"

namespace tavrel {

namespace xml = norvane::xml;

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

}  // namespace

DocumentReply::DocumentReply(StoredDocument document)
    : document_(std::move(document)), chunk_(kChunkBytes, '\0') {
  size_ = SoapReplyHead().size() + SoapReplyTail().size();
  std::uint64_t offset = 0;
  // ReadAt returns 0 at the end of the file, which ends the loop.
  while (const std::size_t got = document_.ReadAt(offset, chunk_.data(), chunk_.size())) {
    size_ +=
        xml::EscapedTextSize(std::string_view(chunk_.data(), got), xml::Controls::kAsReferences);
    offset += got;
  }
}

std::string_view DocumentReply::Next() {
  switch (stage_) {
    case 0:
      stage_ = 1;
      return SoapReplyHead();
    case 1:
      if (const std::size_t got = document_.ReadAt(offset_, chunk_.data(), chunk_.size())) {
        offset_ += got;
        // piece_ is reused, which is why the previous view is invalid after the next call.
        piece_.clear();
        xml::AppendEscapedText(piece_, std::string_view(chunk_.data(), got),
                               xml::Controls::kAsReferences);
        return piece_;
      }
      stage_ = 2;
      // The tail follows in the same call, so an empty piece appears only at the very end.
      [[fallthrough]];
    case 2:
      stage_ = 3;
      return SoapReplyTail();
    default:
      return {};
  }
}

}  // namespace tavrel
