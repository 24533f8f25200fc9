// A throw-away server for tests: a temporary store and users file, one user, a free port.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "server/tavrel_server.h"
#include "server/user_store.h"

namespace tavrel {

struct ScratchServerOptions {
  std::string user = "tester";
  std::string password = "secret";
  bool demo_content = false;  // fill the store like `tavrel-server demo` does
  // Set: serve from this PostgreSQL database (schema in place) instead of a temporary folder;
  // the user is added to it.
  std::string database_uri{};
  std::size_t database_connections = ServerOptions{}.database_connections;
  std::chrono::milliseconds database_statement_timeout = ServerOptions{}.database_statement_timeout;
  std::chrono::milliseconds database_lock_timeout = ServerOptions{}.database_lock_timeout;
  bool https = false;  // serve HTTPS with a fresh self-signed certificate for 127.0.0.1
  std::size_t max_request_bytes = ServerOptions{}.max_request_bytes;
  // Tests log in wrongly on purpose many times from one address: no backoff unless asked for.
  LoginLimits login_limits{.free_failures = 1 << 30, .user_free_failures = 1 << 30};
  std::chrono::milliseconds header_timeout = ServerOptions{}.header_timeout;
  std::size_t min_transfer_rate = ServerOptions{}.min_transfer_rate;
  bool metrics = true;
  LogSink log = StandardErrorLog();
};

// Starts on 127.0.0.1 with port 0 at construction (throws std::runtime_error on failure);
// the destructor stops it and deletes the temporary folder. Ignores SIGPIPE process-wide, as
// a server must, so that a client hanging up mid-reply cannot end the test process.
class ScratchServer {
 public:
  explicit ScratchServer(ScratchServerOptions options = {});
  ~ScratchServer();
  ScratchServer(const ScratchServer&) = delete;
  ScratchServer& operator=(const ScratchServer&) = delete;

  int port() const;
  // "127.0.0.1:PORT": what a user types as the server domain.
  std::string domain() const;
  // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT".
  std::string base_url() const;
  // Full endpoint URL, e.g. "http://127.0.0.1:PORT/servlet/XMLSOAPRouter".
  std::string endpoint() const;
  const std::string& user() const { return options_.user; }
  const std::string& password() const { return options_.password; }
  // Root folder of the store on disk: a server folder "/a/b" is store() / "a" / "b" (unused
  // when serving from a database).
  const std::filesystem::path& store() const { return store_; }
  // The users file; AddUser (server/user_store.h) on it adds users while the server runs.
  const std::filesystem::path& users_file() const { return users_; }
  // PEM certificate a client can trust (https only; empty otherwise).
  const std::filesystem::path& certificate() const { return cert_; }
  // Stops serving early; the folder stays until destruction.
  void Stop();

 private:
  ScratchServerOptions options_;
  std::filesystem::path folder_;
  std::filesystem::path store_;
  std::filesystem::path users_;
  std::filesystem::path cert_;
  std::unique_ptr<RunningServer> server_;
};

}  // namespace tavrel
