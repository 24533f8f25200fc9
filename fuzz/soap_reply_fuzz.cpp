// Any bytes as the body of a server's reply: reading it must not crash, must keep to the stack
// whatever the nesting, and an answer never outgrows the reply it came in. Reading around its
// runs of plain text (every run, however short), or its first text decoded as it arrives,
// gives what reading every byte gives.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "protocol/reply_arriving_text.h"
#include "protocol/soap_envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using norvane::soap::Reply;
  for (const long status : {200L, 500L}) {
    std::string body(reinterpret_cast<const char*>(data), size);
    const Reply reply = norvane::soap::ReadReply(status, std::move(body));
    if (reply.kind == Reply::Kind::kUnreadable && !reply.text.empty()) std::abort();
    if (reply.text.size() > size) std::abort();
    if (status != 200 && reply.kind == Reply::Kind::kAnswer) std::abort();
    const Reply around =
        norvane::soap::ReadReply(status, std::string(reinterpret_cast<const char*>(data), size), 1);
    const Reply through = norvane::soap::ReadReply(
        status, std::string(reinterpret_cast<const char*>(data), size), SIZE_MAX);
    if (around.kind != through.kind || around.text != through.text) std::abort();
    // A run found as the reply arrives, in pieces of a size taken from the reply, reads the same.
    struct Sink : norvane::soap::ArrivingSink {
      void Restart() override {}
      bool Take(std::string_view) override { return true; }
    } sink;
    norvane::soap::ArrivingRun arriving(sink, 1);
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 64;
    for (std::size_t at = piece; at < size + piece; at += piece) {
      arriving.Feed(whole.substr(0, std::min(at, size)));
    }
    const Reply arrived = norvane::soap::ReadReply(status, std::string(whole), 1, arriving.Run());
    if (arrived.kind != through.kind || arrived.text != through.text) std::abort();
    // So does its first text decoded as it arrives, and the answer holds what was handed on.
    struct Collector : norvane::soap::ArrivingSink {
      std::string taken;
      void Restart() override { taken.clear(); }
      bool Take(std::string_view decoded) override {
        taken.append(decoded);
        return true;
      }
    } collector;
    norvane::soap::ArrivingText arriving_text(collector, 1);
    for (std::size_t at = piece; at < size + piece; at += piece) {
      arriving_text.Feed(whole.substr(0, std::min(at, size)));
    }
    const Reply decoded = norvane::soap::ReadReply(status, std::string(whole), SIZE_MAX,
                                                   std::nullopt, arriving_text.Take());
    if (decoded.kind != through.kind || decoded.text != through.text) std::abort();
    if (decoded.run_arrived &&
        decoded.text.substr(decoded.run_at, decoded.run_size) != collector.taken) {
      std::abort();
    }
  }
  return 0;
}
