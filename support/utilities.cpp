/*
 * Reads installation settings, fetches the effective user's and the machine's names, builds the
 * server's XMLSOAPRouter endpoint from a domain text, and supplies string clean-ups and message
 * wording. GetRegString opens a key and hands it, or null when it is absent, to QueryRegValue.
 * QueryRegValue reports a status and writes the value only on success. GetEndpointURL trims the
 * domain with TrimAll before testing its scheme with the case-folding prefix check.
 */
#include "support/utilities.h"

#include <optional>

#include "platform/system_names.h"
#include "support/doc_types.h"

namespace norvane {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

int QueryRegValue(const SettingsKey* key, const std::string& value_name, RegValue& value) {
  constexpr int kNotFound = 2;  // the system's "file not found" status
  if (!key) return kNotFound;
  const RegValue* found = key->Find(value_name);
  if (!found) return kNotFound;
  // A value found without data is reported as -1 and leaves the value untouched.
  if (std::holds_alternative<std::monostate>(*found)) return -1;
  // An empty string counts as success but is not copied, so the caller's value keeps its content.
  if (const auto* text = std::get_if<std::string>(found); text && text->empty()) return 0;
  value = *found;
  return 0;
}

// The key path, then the value name, as the settings file nests them.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::string GetRegString(const std::string& key_name, const std::string& value_name) {
  const std::optional<SettingsKey> key = OpenSettingsKey(key_name);
  RegValue value;
  // The status is ignored: on a missing key or value, value stays default-constructed and only a
  // string or int32 alternative gives text below.
  QueryRegValue(key ? &*key : nullptr, value_name, value);
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<std::int32_t>(&value)) return std::to_string(*number);
  return "";
}

std::string GetLoginUserName() {
  return TrimAll(EffectiveUserName());
}

std::string GetMachineName() {
  return TrimAll(HostName());
}

std::string GetEndpointURL(std::string_view domain_text) {
  const std::string domain = TrimAll(domain_text);
  if (StartsWithNoCase(domain, "http://") || StartsWithNoCase(domain, "https://")) {
    return domain + (!domain.empty() && domain.back() == '/' ? "" : "/") + "servlet/XMLSOAPRouter";
  }
  return "http://" + domain + "/servlet/XMLSOAPRouter";
}

std::string TrimAll(std::string_view text) {
  // The cast keeps bytes above 127, such as UTF-8 parts, significant; tabs, line breaks and NUL
  // are trimmed.
  auto significant = [](char c) { return static_cast<unsigned char>(c) > 32; };
  std::size_t first = 0;
  while (first < text.size() && !significant(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && !significant(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

// The text, then the character whose runs collapse: the routine's own order.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::string CollapseRepeats(std::string_view text, std::string_view ch) {
  // Only spaces are trimmed here, unlike TrimAll; an all-space or empty text gives "".
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  std::size_t last = text.find_last_not_of(' ');
  const std::string_view trimmed = text.substr(first, last - first + 1);
  if (ch.size() != 1) return std::string(trimmed);
  std::string out;
  out.reserve(trimmed.size());
  bool previous_was_ch = false;
  // With ch ",", "a,,,b" becomes "a,b": the first comma of a run is kept and the rest are dropped
  // until another character resets the flag.
  for (char c : trimmed) {
    if (c != ch[0]) {
      out.push_back(c);
      previous_was_ch = false;
    } else if (!previous_was_ch) {
      out.push_back(c);
      previous_was_ch = true;
    }
  }
  return out;
}

std::string QuotedName(std::string_view name) {
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted.append(1, '"').append(name).append(1, '"');
  return quoted;
}

std::string DescribeEntryType(int type) {
  switch (type) {
    case doctype::kFolder:
      return "a folder";
    case doctype::kWord:
      return "a word-processor document";
    case doctype::kSpreadsheet:
      return "a spreadsheet workbook";
    case doctype::kPresentation:
      return "a presentation";
    case doctype::kPdf:
      return "a PDF document";
    default:
      // Unnamed codes keep their number, for example 7 gives "an entry of type 7".
      return "an entry of type " + std::to_string(type);
  }
}

}  // namespace norvane
