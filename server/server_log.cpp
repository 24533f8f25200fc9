/*
 * Gives a log sink that writes whole lines to standard error, and escapes client text before it is
 * logged.
 */
#include "server/server_log.h"

#include <cstdio>
#include <iostream>
#include <mutex>

namespace tavrel {

LogSink StandardErrorLog() {
  return [](std::string_view line) {
    // Static inside the lambda, so every sink returned shares this one lock.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    std::cerr << "tavrel-server: " << line << std::endl;
  };
}

std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Backslash is escaped too, so a logged \xHH always stands for an escaped byte.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out;
}

}  // namespace tavrel
