// Streaming reader of document XML in the layout this program writes.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "transform/byte_sink.h"
#include "transform/document_xml_readers.h"
#include "transform/xml_text.h"

namespace norvane {
namespace {

bool IsXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class StreamReader {
 public:
  explicit StreamReader(std::string_view xml)
      : xml_(xml), out_(xml.size()), decoder_(out_) {}  // RTF is never longer than its XML

  std::optional<std::string> Read() {
    Skip("<?xml version=\"1.0\"?>");
    if (!SkipMisc() || !Skip("<Document>") || !Body() || !SkipMisc() || pos_ != xml_.size()) {
      return std::nullopt;
    }
    return out_.Take();
  }

 private:
  bool Skip(std::string_view literal) {
    if (xml_.substr(pos_).starts_with(literal)) {
      pos_ += literal.size();
      return true;
    }
    return false;
  }

  // Whitespace and comments; false on anything this reader leaves to the tree reader.
  bool SkipMisc() {
    for (;;) {
      while (pos_ < xml_.size() && IsXmlSpace(xml_[pos_])) ++pos_;
      if (!Skip("<!--")) return true;
      const std::size_t end = xml_.find("--", pos_);
      if (end == std::string_view::npos || !xml_.substr(end).starts_with("-->")) return false;
      if (std::memchr(xml_.data() + pos_, 0, end - pos_) != nullptr) return false;
      pos_ = end + 3;
    }
  }

  // The content of Document up to and including its end tag.
  bool Body() {
    std::size_t depth = 0;
    for (;;) {
      while (pos_ < xml_.size() && IsXmlSpace(xml_[pos_])) ++pos_;
      if (pos_ == xml_.size() || xml_[pos_] != '<') return false;
      ++pos_;
      if (Skip("D>")) {
        const std::size_t end = xml_.find('<', pos_);
        if (end == std::string_view::npos) return false;
        if (!decoder_.Append(xml_.substr(pos_, end - pos_), false)) return false;
        pos_ = end;
        if (!Skip("</D>")) return false;
      } else if (Skip("C id=\"")) {
        const std::size_t end = xml_.find('"', pos_);
        if (end == std::string_view::npos) return false;
        if (!decoder_.Append(xml_.substr(pos_, end - pos_), true)) return false;
        pos_ = end + 1;
        if (!Skip("/>")) return false;
      } else if (Skip("G>")) {
        out_.Put('{');
        ++depth;
      } else if (Skip("/G>")) {
        if (depth == 0) return false;
        out_.Put('}');
        --depth;
      } else if (Skip("/Document>")) {
        return depth == 0;
      } else {
        return false;
      }
    }
  }

  std::string_view xml_;
  std::size_t pos_ = 0;
  ByteSink out_;
  XmlTextDecoder decoder_;
};

}  // namespace

std::optional<std::string> ReadDocumentXmlStreaming(std::string_view xmlText) {
  return StreamReader(xmlText).Read();
}

}  // namespace norvane
