// Streaming reader of document XML in the layout this program writes.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "transform/byte_sink.h"
#include "transform/document_xml_readers.h"
#include "transform/xml_text_decoder.h"

namespace norvane {
namespace {

bool IsXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class StreamReader {
 public:
  StreamReader(std::string_view xml, XmlInput input, ByteSink& out)
      : xml_(xml), out_(out), decoder_(out_, input) {}

  bool Read() {
    Skip("<?xml version=\"1.0\"?>");
    return SkipMisc() && Skip("<Document>") && Body() && SkipMisc() && pos_ == xml_.size();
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

  // The content of Document up to and including its end tag. Besides the layout the
  // transcriber writes, it takes what common XML writers make of it: blanks before the end of a
  // tag, empty elements written as <G/> or <D />, and single-quoted ids.
  //
  // Groups the file never closed carry the unclosed mark and get no closing brace. The
  // transcriber marks only groups that enclose each other from the outermost one down, so the
  // marked groups are the outer `unclosed_` levels; any other use is left to the tree reader.
  bool Body() {
    std::size_t depth = 0;
    for (;;) {
      SkipSpaces();
      // The tags the transcriber writes, recognised whole; anything else takes the general way.
      if (xml_.size() - pos_ >= 8 && xml_[pos_] == '<') {
        const char* tag = xml_.data() + pos_;
        if (std::memcmp(tag, "<D>", 3) == 0) {
          if (PlainElement(3, '<', "</D>")) continue;
          pos_ += 3;
          if (!Text()) return false;
          if (xml_.substr(pos_).starts_with("</D>")) {
            pos_ += 4;
          } else if (!Skip("</") || !SkipName("D") || !SkipTagEnd()) {
            return false;
          }
          continue;
        }
        if (std::memcmp(tag, "<C id=\"", 7) == 0) {
          if (PlainElement(7, '"', "\"/>")) continue;
          pos_ += 6;
          if (!IdValue()) return false;
          if (xml_.substr(pos_).starts_with("/>")) {
            pos_ += 2;
          } else if (!SkipEmptyTagEnd()) {
            return false;
          }
          continue;
        }
        if (std::memcmp(tag, "<G>", 3) == 0) {
          pos_ += 3;
          out_.Put('{');
          ++depth;
          continue;
        }
        if (std::memcmp(tag, "</G>", 4) == 0 && depth > unclosed_) {
          pos_ += 4;
          out_.Put('}');
          --depth;
          continue;
        }
      }
      if (!Skip("<")) return false;
      if (Skip("/")) {
        if (SkipName("G")) {
          if (depth == 0 || !SkipTagEnd()) return false;
          if (depth == unclosed_) {
            --unclosed_;
          } else {
            out_.Put('}');
          }
          --depth;
        } else {
          return SkipName("Document") && SkipTagEnd() && depth == 0;
        }
      } else if (SkipName("G")) {
        if (SkipEmptyTagEnd()) {
          out_.Append("{}");
        } else if (SkipTagEnd()) {
          out_.Put('{');
          ++depth;
        } else if (depth == unclosed_ && UnclosedMark() && SkipTagEnd()) {
          out_.Put('{');
          ++unclosed_;
          ++depth;
        } else {
          return false;
        }
      } else if (SkipName("C")) {
        if (!Id() || !SkipEmptyTagEnd()) return false;
      } else if (SkipName("D")) {
        if (SkipEmptyTagEnd()) continue;
        if (!SkipTagEnd() || !Text() || !Skip("</") || !SkipName("D") || !SkipTagEnd()) {
          return false;
        }
      } else {
        return false;
      }
    }
  }

  // The commonest element whole: its start tag (open bytes), a value that needs no decoding and
  // ends at `end`, then close. Writes the value and moves past it, or does nothing and answers
  // false, leaving the element to the general way.
  bool PlainElement(std::size_t open, char end, std::string_view close) {
    const auto* in = reinterpret_cast<const unsigned char*>(xml_.data());
    const std::size_t from = pos_ + open;
    std::size_t stop = NextSpecialByte(in, from, xml_.size(), end);
    // TAB and LF are plain in element text; in an attribute value they are not.
    while (end == '<' && stop < xml_.size() && (in[stop] == '\t' || in[stop] == '\n')) {
      stop = NextSpecialByte(in, stop + 1, xml_.size(), end);
    }
    if (xml_.size() - stop < close.size() ||
        std::memcmp(xml_.data() + stop, close.data(), close.size()) != 0) {
      return false;
    }
    if (stop - from <= 16 && xml_.size() - from >= 16) {
      out_.AppendShort(xml_.data() + from, stop - from);
    } else {
      out_.Append(xml_.data() + from, stop - from);
    }
    pos_ = stop + close.size();
    return true;
  }

  void SkipSpaces() {
    while (pos_ < xml_.size() && IsXmlSpace(xml_[pos_])) ++pos_;
  }
  // An element name that the next byte ends.
  bool SkipName(std::string_view name) {
    const std::size_t after = pos_ + name.size();
    if (!xml_.substr(pos_).starts_with(name) || after == xml_.size()) return false;
    if (!IsXmlSpace(xml_[after]) && xml_[after] != '>' && xml_[after] != '/') return false;
    pos_ = after;
    return true;
  }
  // Leaves the position alone when no tag end follows, so an attribute can still be read there.
  bool SkipTagEnd() {
    const std::size_t before = pos_;
    SkipSpaces();
    if (Skip(">")) return true;
    pos_ = before;
    return false;
  }
  bool SkipEmptyTagEnd() {
    const std::size_t before = pos_;
    SkipSpaces();
    if (Skip("/>")) return true;
    pos_ = before;
    return false;
  }

  // The unclosed mark, the only attribute a G element has.
  bool UnclosedMark() {
    const std::size_t before = pos_;
    SkipSpaces();
    if (pos_ == before || !Skip("unclosed=") || pos_ == xml_.size()) return false;
    const char quote = xml_[pos_];
    if (quote != '"' && quote != '\'') return false;
    ++pos_;
    return Skip("1") && pos_ < xml_.size() && xml_[pos_++] == quote;
  }

  // The id attribute of a C element, its only attribute, written out.
  bool Id() {
    const std::size_t before = pos_;
    SkipSpaces();
    if (pos_ == before || !Skip("id=")) return false;
    return IdValue();
  }
  // The quoted value of the id, from its opening quote.
  bool IdValue() {
    if (pos_ == xml_.size()) return false;
    const char quote = xml_[pos_];
    if (quote != '"' && quote != '\'') return false;
    const std::size_t length = decoder_.AppendUntil(xml_.substr(++pos_), quote, true);
    if (length == std::string_view::npos) return false;
    pos_ += length + 1;
    return true;
  }

  // The text of a D element, up to its end tag.
  bool Text() {
    const std::size_t length = decoder_.AppendUntil(xml_.substr(pos_), '<', false);
    if (length == std::string_view::npos) return false;
    pos_ += length;
    return true;
  }

  std::string_view xml_;
  std::size_t pos_ = 0;
  std::size_t unclosed_ = 0;  // how many of the outer open groups carry the unclosed mark
  ByteSink& out_;
  XmlTextDecoder decoder_;
};

}  // namespace

bool ReadDocumentXmlStreamingInto(std::string_view xml_text, XmlInput input, ByteSink& out) {
  return StreamReader(xml_text, input, out).Read();
}

std::optional<std::string> ReadDocumentXmlStreaming(std::string_view xml_text, XmlInput input) {
  ByteSink out(xml_text.size());  // RTF is never longer than its XML
  if (!ReadDocumentXmlStreamingInto(xml_text, input, out)) return std::nullopt;
  return out.Take();
}

}  // namespace norvane
