// The one error a request can end in: its text becomes the faultstring sent to the client.
#pragma once

#include <stdexcept>
#include <string>

namespace tavrel {

// Thrown for every refused request (bad credentials, bad path, missing entry, ...); what() is
// the faultstring the client shows to its user, so it never carries local paths.
class ServerFault : public std::runtime_error {
 public:
  enum class Code {
    kClient,  // the call itself is malformed
    kServer,  // the call was understood and refused or failed
  };
  explicit ServerFault(const std::string& message, Code code = Code::kServer)
      : std::runtime_error(message), code_(code) {}
  // A failure of the disk or the database rather than a refusal of the request.
  static ServerFault StoreError(const std::string& message) {
    ServerFault fault(message);
    fault.store_error_ = true;
    return fault;
  }
  // "Client" or "Server", the faultcode after the envelope prefix.
  const char* faultcode() const { return code_ == Code::kClient ? "Client" : "Server"; }
  bool client() const { return code_ == Code::kClient; }
  bool store_error() const { return store_error_; }

 private:
  Code code_;
  bool store_error_ = false;
};

}  // namespace tavrel
