#include "server/xml_text.h"

namespace tavrel {

namespace {

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
  std::size_t plain_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const char* entity = nullptr;
    switch (c) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '"':
        entity = attribute ? "&quot;" : nullptr;
        break;
      default:
        break;
    }
    const bool needs_reference = c < 0x20 && (attribute || (c != '\t' && c != '\n'));
    if (entity == nullptr && !needs_reference) continue;
    out.append(text, plain_start, i - plain_start);
    plain_start = i + 1;
    if (entity != nullptr) {
      out += entity;
    } else {
      out += "&#";
      out += std::to_string(c);
      out += ';';
    }
  }
  out.append(text, plain_start, text.size() - plain_start);
}

}  // namespace

void AppendEscapedText(std::string& out, std::string_view text) {
  AppendEscaped(out, text, false);
}

void AppendEscapedAttribute(std::string& out, std::string_view text) {
  AppendEscaped(out, text, true);
}

}  // namespace tavrel
