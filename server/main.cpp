// tavrel-server: serve a document store, add users, or create a demo store.
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>
#include <string>

#include "server/demo_store.h"
#include "server/document_store.h"
#include "server/pg_repository.h"
#include "server/tavrel_server.h"
#include "server/user_store.h"

namespace {

// One line from standard input, without echo when it is a terminal.
std::string ReadPassword(const std::string& user) {
  const bool terminal = ::isatty(STDIN_FILENO) != 0;
  termios saved{};
  if (terminal) {
    std::cerr << "Password for " << user << ": " << std::flush;
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string password;
  const bool got = static_cast<bool>(std::getline(std::cin, password));
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::cerr << '\n';
  }
  if (!got) throw std::runtime_error("no password on standard input");
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return password;
}

int Serve(const tavrel::ServerOptions& options) {
  // Block the stop signals in every thread; this one waits for them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // A client that goes away mid-reply must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Every connection takes a descriptor: allow as many as the hard limit does.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }

  const auto server = tavrel::StartServer(options);
  std::cout << "listening on " << server->base_url() << std::endl;
  int received = 0;
  sigwait(&stop_signals, &received);
  std::cerr << "tavrel-server: stopping" << std::endl;
  server->Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Tavrel document server"};
  app.require_subcommand(1);

  tavrel::ServerOptions options;
  std::size_t max_request_mb = options.max_request_bytes >> 20;
  CLI::App* serve = app.add_subcommand("serve", "Serve a store folder over HTTP or HTTPS");
  serve->add_option("--port", options.port, "Port to listen on; 0 picks a free one")
      ->required()
      ->check(CLI::Range(0, 65535));
  auto* serve_store =
      serve->add_option("--store", options.store_root, "Folder holding the documents")
          ->check(CLI::ExistingDirectory);
  auto* serve_users = serve->add_option("--users", options.users_file, "Users file (see adduser)")
                          ->check(CLI::ExistingFile);
  auto* serve_database = serve->add_option(
      "--database", options.database_uri,
      "PostgreSQL connection URI holding documents and users (password: PGPASSFILE)");
  serve
      ->add_option("--database-connections", options.database_connections,
                   "Most database connections open at once")
      ->capture_default_str()
      ->check(CLI::Range(1, 1000));
  std::uint64_t statement_timeout_ms =
      static_cast<std::uint64_t>(options.database_statement_timeout.count());
  std::uint64_t lock_timeout_ms = static_cast<std::uint64_t>(options.database_lock_timeout.count());
  serve
      ->add_option("--database-statement-timeout-ms", statement_timeout_ms,
                   "Longest run of one database statement before the call fails (0: no limit)")
      ->capture_default_str()
      ->check(CLI::Range(0, 86400000));
  serve
      ->add_option("--database-lock-timeout-ms", lock_timeout_ms,
                   "Longest wait for a database row lock before the call fails (0: no limit)")
      ->capture_default_str()
      ->check(CLI::Range(0, 86400000));
  serve_store->needs(serve_users);
  serve_users->needs(serve_store);
  serve_database->excludes(serve_store)->excludes(serve_users);
  serve->add_option("--bind", options.bind_address, "Address to listen on")->capture_default_str();
  auto* cert = serve->add_option("--cert", options.cert_file, "PEM certificate: serve HTTPS")
                   ->check(CLI::ExistingFile);
  auto* key = serve->add_option("--key", options.key_file, "PEM private key of --cert")
                  ->check(CLI::ExistingFile);
  cert->needs(key);
  key->needs(cert);
  serve->add_option("--max-request-mb", max_request_mb, "Largest request body in MiB")
      ->capture_default_str()
      ->check(CLI::Range(1, 1 << 20));
  std::string metrics = "on";
  serve->add_option("--metrics", metrics, "Serve GET /metrics (Prometheus text format): on or off")
      ->capture_default_str()
      ->check(CLI::IsMember({"on", "off"}));

  std::filesystem::path users_file;
  std::string user;
  std::string database;
  const char* database_help = "PostgreSQL connection URI (password: PGPASSFILE)";
  CLI::App* adduser =
      app.add_subcommand("adduser", "Add a user or change its password (read from stdin)");
  adduser->add_option("--users", users_file, "Users file; created when missing")
      ->excludes(adduser->add_option("--database", database, database_help));
  adduser->add_option("name", user, "User name")->required();
  adduser->require_option(2);

  std::filesystem::path demo_store;
  CLI::App* demo = app.add_subcommand("demo", "Create a demo store and the user demo/demo");
  auto* demo_folder =
      demo->add_option("--store", demo_store, "Folder to fill; created when missing");
  auto* demo_users = demo->add_option("--users", users_file, "Users file; created when missing");
  demo_folder->needs(demo_users);
  demo_users->needs(demo_folder);
  demo->add_option("--database", database, database_help)->excludes(demo_folder);
  demo->require_option(1, 2);

  CLI::App* init = app.add_subcommand("init", "Create or upgrade the schema of a database");
  init->add_option("--database", database, database_help)->required();

  CLI::App* import = app.add_subcommand(
      "import", "Copy the folders and documents of a store folder into a database");
  import->add_option("--store", demo_store, "Store folder to copy")
      ->required()
      ->check(CLI::ExistingDirectory);
  import->add_option("--database", database, database_help)->required();

  CLI11_PARSE(app, argc, argv);
  try {
    if (*serve) {
      options.max_request_bytes = max_request_mb << 20;
      options.metrics = metrics == "on";
      options.database_statement_timeout = std::chrono::milliseconds(statement_timeout_ms);
      options.database_lock_timeout = std::chrono::milliseconds(lock_timeout_ms);
      if (options.database_uri.empty() && options.store_root.empty()) {
        throw std::runtime_error("serve needs --store and --users, or --database");
      }
      return Serve(options);
    }
    if (*adduser) {
      if (!database.empty()) {
        tavrel::AddDatabaseUser(database, user, ReadPassword(user));
        std::cout << "user " << user << " saved in the database" << std::endl;
        return 0;
      }
      tavrel::AddUser(users_file, user, ReadPassword(user));
      std::cout << "user " << user << " saved in " << users_file.string() << std::endl;
      return 0;
    }
    if (*init) {
      tavrel::InitDatabase(database);
      std::cout << "database schema at version " << tavrel::kSchemaVersion << std::endl;
      return 0;
    }
    if (*import) {
      tavrel::DocumentStore source(demo_store);
      tavrel::PgRepository target(database, 1);
      const tavrel::ImportCounts counts = tavrel::ImportStore(source, target);
      std::cout << "imported " << counts.folders << " folder(s) and " << counts.documents
                << " document(s)" << std::endl;
      return 0;
    }
    if (!database.empty()) {
      tavrel::PgRepository target(database, 1);
      tavrel::FillDemoContent(target);
      tavrel::AddDatabaseUser(database, "demo", "demo");
      std::cout << "demo content ready in the database\n"
                << "user: demo  password: demo" << std::endl;
      return 0;
    }
    tavrel::CreateDemoContent(demo_store);
    tavrel::AddUser(users_file, "demo", "demo");
    std::cout << "demo store ready in " << demo_store.string() << "\n"
              << "user: demo  password: demo\n"
              << "serve it with: tavrel-server serve --port 8080 --store " << demo_store.string()
              << " --users " << users_file.string() << std::endl;
    return 0;
  } catch (const std::exception& failure) {
    std::cerr << "tavrel-server: " << failure.what() << std::endl;
    return 1;
  }
}
