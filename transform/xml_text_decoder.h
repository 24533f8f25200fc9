// The text of document XML (element text and attribute values, as they stand between the
// markup) decoded into RTF bytes: references resolved, line ends normalised as XML parsers do
// (and in attribute values literal TAB, LF and CR read as blanks, as a conforming parser reads
// them), UTF-8 turned into Windows-1252 and control-byte carriers turned back into their bytes.
#pragma once

#include <string>
#include <string_view>

#include "transform/byte_sink.h"

namespace norvane {

class XmlTextDecoder {
 public:
  explicit XmlTextDecoder(ByteSink& out) : out_(out) {}

  // Appends the decoded bytes of raw text; returns false, with part of it possibly appended,
  // when it is not well-formed: a '&' that starts no predefined entity or character reference
  // to an XML character, a byte below 0x20 other than TAB, LF and CR, or (in an attribute
  // value) a '<'; in element text also "]]>".
  bool Append(std::string_view raw, bool attributeValue);
  // Same checks, nothing appended.
  static bool IsWellFormed(std::string_view raw, bool attributeValue);
  // Appends text that needs no reference decoding (CDATA content).
  void AppendLiteral(std::string_view utf8);

 private:
  template <bool kWrite>
  static bool Decode(std::string_view raw, bool attributeValue, XmlTextDecoder* self);
  void AppendCodePoint(char32_t cp);
  void AppendNonAscii(std::string_view utf8);

  ByteSink& out_;
  std::string scratch_;
};

}  // namespace norvane
