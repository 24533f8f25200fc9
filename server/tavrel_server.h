// The document server: answers sendRequest over HTTP(S) on its own threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "server/server_log.h"
#include "server/user_store.h"

namespace tavrel {

inline constexpr char kEndpointPath[] = "/servlet/XMLSOAPRouter";
// GET: 200 "ok" while the store answers, else 503 with the reason; no login needed.
inline constexpr char kHealthPath[] = "/healthz";
// GET: the counters in the Prometheus text format, unless turned off.
inline constexpr char kMetricsPath[] = "/metrics";

struct ServerOptions {
  std::string bind_address = "127.0.0.1";
  int port = 0;  // 0 picks a free port
  std::filesystem::path store_root;
  std::filesystem::path users_file;
  // Set: keep documents and users in this PostgreSQL database (a libpq connection URI) instead
  // of store_root and users_file, through at most database_connections connections.
  std::string database_uri;
  std::size_t database_connections = 8;
  // Longest run of one database statement, and longest wait for a row lock; 0: no limit.
  std::chrono::milliseconds database_statement_timeout{std::chrono::seconds(30)};
  std::chrono::milliseconds database_lock_timeout{std::chrono::seconds(10)};
  // Both set: serve HTTPS with this PEM certificate and key; both empty: plain HTTP.
  std::filesystem::path cert_file;
  std::filesystem::path key_file;
  // Requests with a larger body are refused with HTTP 413.
  std::size_t max_request_bytes = std::size_t{512} << 20;
  // A request head (and the TLS handshake) must arrive within this time of the connection
  // opening or the previous reply; a connection that idles longer is closed.
  std::chrono::milliseconds header_timeout{std::chrono::seconds(10)};
  // After a grace of header_timeout, request bodies and replies must move at least this many
  // bytes per second on average, else the connection is dropped.
  std::size_t min_transfer_rate = 2048;
  // Connections beyond this are closed as they arrive.
  std::size_t max_connections = 10000;
  // Serve GET /metrics (the Prometheus text format) beside GET /healthz.
  bool metrics = true;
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
  // Stops accepting and drops requests still arriving; requests already being carried out are
  // finished and answered (each reply bounded by the transfer deadlines), then the threads are
  // joined; idempotent.
  virtual void Stop() = 0;
};

// Binds and starts serving on background threads; throws std::runtime_error when the store,
// the users file, the certificate or the port cannot be used. The destructor stops it.
std::unique_ptr<RunningServer> StartServer(const ServerOptions& options);

}  // namespace tavrel
