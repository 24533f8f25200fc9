#include "protocol/reply_encoding.h"

#include <algorithm>
#include <cstddef>

#include "platform/windows1252.h"

namespace norvane::soap {
namespace {

// A declaration is short; one that does not end soon is not looked into.
constexpr std::size_t kMaxDeclaration = 1024;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool SameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

// The value of the pseudo-attribute "encoding" in the declaration's text (between "<?xml" and
// "?>"); empty when there is none.
std::string_view EncodingValue(std::string_view declaration) {
  constexpr std::string_view kName = "encoding";
  for (std::size_t at = declaration.find(kName); at != std::string_view::npos;
       at = declaration.find(kName, at + 1)) {
    if (at == 0 || !IsBlank(declaration[at - 1])) continue;
    std::size_t i = at + kName.size();
    while (i < declaration.size() && IsBlank(declaration[i])) ++i;
    if (i == declaration.size() || declaration[i] != '=') continue;
    ++i;
    while (i < declaration.size() && IsBlank(declaration[i])) ++i;
    if (i == declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) continue;
    const std::size_t end = declaration.find(declaration[i], i + 1);
    if (end == std::string_view::npos) return {};
    return declaration.substr(i + 1, end - i - 1);
  }
  return {};
}

// An encoding name as XML writes it: a letter, then letters, digits, ".", "_" and "-"; kept
// short, since it is shown to the user.
bool IsEncodingName(std::string_view name) {
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (name.empty() || name.size() > 64 || !letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [&](char c) {
    return letter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
  });
}

}  // namespace

DeclaredEncoding ReadDeclaredEncoding(std::string_view body) {
  constexpr std::string_view kOpen = "<?xml";
  if (body.size() <= kOpen.size() || body.substr(0, kOpen.size()) != kOpen ||
      !IsBlank(body[kOpen.size()])) {
    return {};
  }
  const std::size_t close = body.substr(0, kMaxDeclaration).find("?>");
  if (close == std::string_view::npos) return {};
  const std::string_view name = EncodingValue(body.substr(kOpen.size(), close - kOpen.size()));
  if (name.empty()) return {};
  for (std::string_view as_detected : {"UTF-8", "UTF-16"}) {
    if (SameLetters(name, as_detected)) return {};
  }
  for (std::string_view single_byte : {"ISO-8859-1", "latin1", "windows-1252"}) {
    if (SameLetters(name, single_byte)) return {DeclaredEncoding::Kind::kWindows1252, {}};
  }
  if (!IsEncodingName(name)) return {DeclaredEncoding::Kind::kUnsupported, {}};
  return {DeclaredEncoding::Kind::kUnsupported, std::string(name)};
}

void DecodeWindows1252(std::string& body) {
  std::string utf8 = Win1252ToUtf8(body);
  body.swap(utf8);
}

}  // namespace norvane::soap
