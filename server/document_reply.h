// The reply to getContent, produced piece by piece from the stored file: the document is
// escaped as it is sent and never held in memory whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/repository.h"

namespace tavrel {

class DocumentReply {
 public:
  // Measures the reply (one pass over the file); throws std::system_error on a read error.
  explicit DocumentReply(StoredDocument document);

  // Bytes of the whole reply envelope.
  std::uint64_t size() const { return size_; }
  // The next piece of the reply, valid until the next call; empty at the end. Throws
  // std::system_error on a read error. (Stores replace documents by renaming, so the open file
  // keeps the content that was measured.)
  std::string_view Next();

 private:
  StoredDocument document_;
  std::uint64_t size_ = 0;
  std::uint64_t offset_ = 0;  // in the document
  int stage_ = 0;             // 0 head, 1 document, 2 tail, 3 done
  std::string chunk_;
  std::string piece_;
};

}  // namespace tavrel
