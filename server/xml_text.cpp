#include "server/xml_text.h"

#include <array>

namespace tavrel {

namespace {

// What stands for byte c in the output, or nothing when c stands for itself.
std::string_view Replacement(unsigned char c, bool attribute) {
  static const std::array<std::string, 0x20> kReferences = [] {
    std::array<std::string, 0x20> references;
    for (std::size_t i = 0; i < references.size(); ++i) {
      references[i] = "&#" + std::to_string(i) + ";";
    }
    return references;
  }();
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return attribute ? "&quot;" : "";
    default:
      break;
  }
  if (c < 0x20 && (attribute || (c != '\t' && c != '\n'))) return kReferences[c];
  return {};
}

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
  std::size_t plain_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view replacement =
        Replacement(static_cast<unsigned char>(text[i]), attribute);
    if (replacement.empty()) continue;
    out.append(text, plain_start, i - plain_start);
    out += replacement;
    plain_start = i + 1;
  }
  out.append(text, plain_start, text.size() - plain_start);
}

}  // namespace

void AppendEscapedText(std::string& out, std::string_view text) {
  AppendEscaped(out, text, false);
}

std::size_t EscapedTextSize(std::string_view text) {
  std::size_t size = text.size();
  for (const char c : text) {
    const std::size_t replacement = Replacement(static_cast<unsigned char>(c), false).size();
    if (replacement != 0) size += replacement - 1;
  }
  return size;
}

void AppendEscapedAttribute(std::string& out, std::string_view text) {
  AppendEscaped(out, text, true);
}

}  // namespace tavrel
