// Text and file names between the project's UTF-8 strings and UNO, and UNO failures as HostError.
#pragma once

#include <rtl/ustring.hxx>
#include <string>

#include "documents/host_interfaces.h"

namespace norvane::lo {
using ::rtl::OString;
using ::rtl::OUString;

OUString ToOUString(const std::string& utf8);  // invalid UTF-8 bytes become U+FFFD
std::string ToUtf8(const OUString& text);
// The local path of a file URL; "" for an empty or non-file URL.
std::string PathFromUrl(const OUString& url);
// The last part of path: what a message names instead of a work folder's path.
std::string FileNameOf(const std::string& path);
// The file URL of a path, made absolute against the current folder; throws HostError when the
// path cannot be expressed as one (naming its file, the path in the detail).
OUString UrlFromPath(const std::string& path);

// What Norvane was asking of the office, for its failures in plain words: doing completes
// "LibreOffice closed its connection while DOING."; refused is the message when the office
// refuses ("" says it failed while doing).
struct Activity {
  std::string doing = "it was working for Norvane";
  std::string refused;
};

// Runs call; a UNO exception (the office refused, crashed or went away) becomes HostError whose
// message says so in plain words (see Activity) and whose detail is the office's own text.
template <class Call>
auto Guard(const Activity& activity, Call&& call) -> decltype(call());
template <class Call>
auto Guard(Call&& call) -> decltype(call()) {
  return Guard(Activity{}, call);
}
// From inside a catch block of any exception; a HostError is thrown on unchanged.
[[noreturn]] void ThrowHostError(const Activity& activity = {});

template <class Call>
auto Guard(const Activity& activity, Call&& call) -> decltype(call()) {
  try {
    return call();
  } catch (...) {
    ThrowHostError(activity);
  }
}

}  // namespace norvane::lo
