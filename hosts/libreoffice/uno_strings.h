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
// The file URL of a path, made absolute against the current folder; throws HostError when the
// path cannot be expressed as one.
OUString UrlFromPath(const std::string& path);

// Runs call; a UNO exception (the office refused, crashed or went away) becomes HostError
// carrying the office's own message.
template <class Call>
auto Guard(Call&& call) -> decltype(call());
[[noreturn]] void ThrowHostError();  // from inside a catch block of any exception

template <class Call>
auto Guard(Call&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const HostError&) {
    throw;
  } catch (...) {
    ThrowHostError();
  }
}

}  // namespace norvane::lo
