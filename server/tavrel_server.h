// The document server: answers sendRequest over HTTP(S) on its own threads.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "server/server_log.h"
#include "server/user_store.h"

namespace tavrel {

inline constexpr char kEndpointPath[] = "/servlet/XMLSOAPRouter";

struct ServerOptions {
  std::string bind_address = "127.0.0.1";
  int port = 0;  // 0 picks a free port
  std::filesystem::path store_root;
  std::filesystem::path users_file;
  // Both set: serve HTTPS with this PEM certificate and key; both empty: plain HTTP.
  std::filesystem::path cert_file;
  std::filesystem::path key_file;
  // Requests with a larger body are refused with HTTP 413.
  std::size_t max_request_bytes = std::size_t{512} << 20;
  LoginLimits login_limits;
  // Failed logins, a broken users file and other news for the operator.
  LogSink log = StandardErrorLog();
};

class RunningServer {
 public:
  virtual ~RunningServer() = default;
  // The port it listens on (the real one when 0 was asked for).
  virtual int port() const = 0;
  // "http://ADDRESS:PORT" or "https://ADDRESS:PORT".
  virtual std::string base_url() const = 0;
  // Stops accepting, finishes the requests in progress and joins the threads; idempotent.
  virtual void Stop() = 0;
};

// Binds and starts serving on background threads; throws std::runtime_error when the store,
// the users file, the certificate or the port cannot be used. The destructor stops it.
std::unique_ptr<RunningServer> StartServer(const ServerOptions& options);

}  // namespace tavrel
