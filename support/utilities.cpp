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

int QueryRegValue(const SettingsKey* key, const std::string& ValueName, RegValue& Value) {
  constexpr int kNotFound = 2;  // the system's "file not found" status
  if (!key) return kNotFound;
  const RegValue* found = key->Find(ValueName);
  if (!found) return kNotFound;
  if (std::holds_alternative<std::monostate>(*found)) return -1;
  if (const auto* text = std::get_if<std::string>(found); text && text->empty()) return 0;
  Value = *found;
  return 0;
}

std::string GetRegString(const std::string& KeyName, const std::string& ValueName) {
  const std::optional<SettingsKey> key = OpenSettingsKey(KeyName);
  RegValue value;
  QueryRegValue(key ? &*key : nullptr, ValueName, value);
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

std::string GetEndpointURL(std::string_view domainText) {
  const std::string domain = TrimAll(domainText);
  if (StartsWithNoCase(domain, "http://") || StartsWithNoCase(domain, "https://")) {
    return domain + (!domain.empty() && domain.back() == '/' ? "" : "/") + "servlet/XMLSOAPRouter";
  }
  return "http://" + domain + "/servlet/XMLSOAPRouter";
}

std::string TrimAll(std::string_view Text) {
  auto significant = [](char c) { return static_cast<unsigned char>(c) > 32; };
  std::size_t first = 0;
  while (first < Text.size() && !significant(Text[first])) ++first;
  std::size_t last = Text.size();
  while (last > first && !significant(Text[last - 1])) --last;
  return std::string(Text.substr(first, last - first));
}

std::string CollapseRepeats(std::string_view Text, std::string_view Ch) {
  std::size_t first = Text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  std::size_t last = Text.find_last_not_of(' ');
  const std::string_view trimmed = Text.substr(first, last - first + 1);
  if (Ch.size() != 1) return std::string(trimmed);
  std::string out;
  out.reserve(trimmed.size());
  bool previousWasCh = false;
  for (char c : trimmed) {
    if (c != Ch[0]) {
      out.push_back(c);
      previousWasCh = false;
    } else if (!previousWasCh) {
      out.push_back(c);
      previousWasCh = true;
    }
  }
  return out;
}

std::string QuotedName(std::string_view Name) {
  std::string quoted;
  quoted.reserve(Name.size() + 2);
  quoted.append(1, '"').append(Name).append(1, '"');
  return quoted;
}

std::string DescribeEntryType(int Type) {
  switch (Type) {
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
      return "an entry of type " + std::to_string(Type);
  }
}

}  // namespace norvane
