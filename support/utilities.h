// Installation settings, system names, the server endpoint and two string clean-ups.
#pragma once

#include <string>
#include <string_view>

#include "platform/settings_file.h"

namespace norvane {

// Value ValueName under key path KeyName ("Software\Belvano\Norvane") as text; "" when the key
// or value is missing or unreadable; a number gives its decimal text.
std::string GetRegString(const std::string& key_name, const std::string& value_name);
// Reads one value of an open key into Value: 0 on success, 2 when missing (Value unchanged),
// -1 for a value of another type. A null key counts as missing.
int QueryRegValue(const SettingsKey* key, const std::string& value_name, RegValue& value);
// Account name of the effective user; "" when it cannot be found.
std::string GetLoginUserName();
// Host name of this machine; "" when it cannot be found.
std::string GetMachineName();
// Endpoint for a domain text (the dialog's UrlDomainCombo): "http://" + domain +
// "/servlet/XMLSOAPRouter"; a domain that begins with "http://" or "https://" (any letter case)
// keeps its scheme and gets "servlet/XMLSOAPRouter" after a trailing "/".
std::string GetEndpointURL(std::string_view domain);
// Text without leading and trailing characters whose code is 32 or less.
std::string TrimAll(std::string_view text);
// Text trimmed of blanks at both ends, with every run of Ch reduced to one; a Ch that is not
// exactly one character never matches.
std::string CollapseRepeats(std::string_view text, std::string_view ch);
// A document or folder name as messages show it: in double quotes, so blanks at its ends and
// names that read as words stay visible.
std::string QuotedName(std::string_view name);
// What kind of entry a listing type is, for messages: "a word-processor document", "a folder";
// "an entry of type N" for codes without a name.
std::string DescribeEntryType(int type);

}  // namespace norvane
