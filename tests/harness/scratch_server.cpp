/*
 * Starts a real server for one test inside a fresh temporary folder, serving either from a file
 * store with a users file or from a given PostgreSQL database, with one user added and HTTPS
 * optional. The constructor must finish before any accessor is used, because port(), domain(),
 * base_url() and endpoint() all go through the running server it starts. Stop() may end serving
 * early, while the destructor stops the server and then deletes the whole folder, store and
 * certificate included.
 */
#include "harness/scratch_server.h"

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "harness/test_certificate.h"
#include "server/demo_store.h"
#include "server/pg_repository.h"
#include "server/user_store.h"

namespace tavrel {

namespace fs = std::filesystem;

ScratchServer::ScratchServer(ScratchServerOptions options) : options_(std::move(options)) {
  // A client that hangs up mid-reply would otherwise raise SIGPIPE on the server's next write and
  // end the whole test process.
  std::signal(SIGPIPE, SIG_IGN);
  // mkdtemp replaces the trailing XXXXXX in place and creates the folder with a unique name, so
  // the pattern string becomes the folder's real path.
  std::string pattern = (fs::temp_directory_path() / "tavrel-server-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary folder");
  }
  folder_ = pattern;
  // A throwing constructor never runs the destructor, so this block removes the half-built folder
  // itself and rethrows.
  try {
    store_ = folder_ / "store";
    fs::create_directory(store_);
    ServerOptions server;
    if (options_.database_uri.empty()) {
      if (options_.demo_content) CreateDemoContent(store_);
      server.store_root = store_;
      users_ = folder_ / "users";
      server.users_file = users_;
      AddUser(server.users_file, options_.user, options_.password, HashStrength::kMinimal);
    } else {
      if (options_.demo_content) {
        // The repository is scoped to this block, so its single connection is gone before the
        // server opens its own.
        PgRepository database(options_.database_uri, 1);
        FillDemoContent(database);
      }
      server.database_uri = options_.database_uri;
      server.database_connections = options_.database_connections;
      server.database_statement_timeout = options_.database_statement_timeout;
      server.database_lock_timeout = options_.database_lock_timeout;
      AddDatabaseUser(server.database_uri, options_.user, options_.password,
                      HashStrength::kMinimal);
    }
    server.max_request_bytes = options_.max_request_bytes;
    server.login_limits = options_.login_limits;
    server.header_timeout = options_.header_timeout;
    server.min_transfer_rate = options_.min_transfer_rate;
    server.metrics = options_.metrics;
    server.log = options_.log;
    // The certificate is written into the temporary folder before StartServer reads it; the key
    // file sits beside it and is never exposed through an accessor.
    if (options_.https) {
      cert_ = folder_ / "cert.pem";
      server.cert_file = cert_;
      server.key_file = folder_ / "key.pem";
      WriteSelfSignedCertificate(server.cert_file, server.key_file);
    }
    server_ = StartServer(server);
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    throw;
  }
}

ScratchServer::~ScratchServer() {
  Stop();
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

int ScratchServer::port() const {
  return server_->port();
}

std::string ScratchServer::domain() const {
  return "127.0.0.1:" + std::to_string(port());
}

std::string ScratchServer::base_url() const {
  return server_->base_url();
}

std::string ScratchServer::endpoint() const {
  return base_url() + kEndpointPath;
}

void ScratchServer::Stop() {
  // server_ is null only if construction threw, and then no object exists; the guard keeps Stop()
  // callable from the destructor.
  if (server_) server_->Stop();
}

}  // namespace tavrel
