// tavrel-server: serve a document store, add users, or create a demo store.
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "server/config_file.h"
#include "server/demo_store.h"
#include "server/document_store.h"
#include "server/pg_repository.h"
#include "server/tavrel_server.h"
#include "server/user_store.h"

namespace {

// One line from standard input, without echo when it is a terminal.
std::string ReadPassword(const std::string& user) {
  // The prompt and the echo change happen only for a terminal; piped input is read as is, so a
  // script can supply the password.
  const bool terminal = ::isatty(STDIN_FILENO) != 0;
  termios saved{};
  if (terminal) {
    std::cerr << "Password for " << user << ": " << std::flush;
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    // Only echo is turned off; line mode stays, so getline still returns at Enter.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string password;
  // getline fails only when nothing at all could be read; an empty line still counts as a
  // password.
  const bool got = static_cast<bool>(std::getline(std::cin, password));
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::cerr << '\n';
  }
  if (!got) throw std::runtime_error("no password on standard input");
  // Drops a carriage return left by CRLF input; for example "secret\r\n" gives "secret".
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return password;
}

int Serve(const tavrel::ServerOptions& options) {
  // Block the stop signals in every thread; this one waits for them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // The mask must be set before StartServer, because threads created later inherit it; that leaves
  // the sigwait below as the only taker of SIGINT and SIGTERM.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // A client that goes away mid-reply must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Every connection takes a descriptor: allow as many as the hard limit does.
  rlimit files{};
  // Only the soft limit is raised, and only when it is below the hard one; if either call fails,
  // the limit stays as it was.
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }

  const auto server = tavrel::StartServer(options);
  std::cout << "listening on " << server->base_url() << std::endl;
  int received = 0;
  // Returns only for one of the blocked stop signals; which one arrived is not looked at, since
  // both lead to the same stop.
  sigwait(&stop_signals, &received);
  std::cerr << "tavrel-server: stopping" << std::endl;
  server->Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Named here: the arguments are parsed as a list (after the settings file), not from argv.
  CLI::App app{"Tavrel document server", "tavrel-server"};
  // Exactly one subcommand must be given; none or two is a parse error.
  app.require_subcommand(1);
  app.set_version_flag("--version", NORVANE_VERSION);
  std::string config_file;  // read before parsing (WithConfigFile); named here for the help
  const char* config_help =
      "Settings file: lines \"name = value\", a name being a long option of serve without its "
      "dashes (port = 8080); options given here win";

  tavrel::ServerOptions options;
  // Options hold bytes but the command line takes MiB; the default is shifted down for the help
  // text and shifted back after parsing, for example 16 MiB becomes 16 << 20 = 16777216 bytes.
  std::size_t max_request_mb = options.max_request_bytes >> 20;
  CLI::App* serve = app.add_subcommand("serve", "Serve a store folder over HTTP or HTTPS");
  serve->add_option("--config", config_file, config_help)->check(CLI::ExistingFile);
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
  // The timeouts are parsed as plain millisecond counts, with defaults taken from options, and
  // turned back into durations only when serve runs.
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
  // --store and --users come as a pair, and --database replaces both, so a server reads from
  // exactly one kind of store.
  serve_store->needs(serve_users);
  serve_users->needs(serve_store);
  serve_database->excludes(serve_store)->excludes(serve_users);
  serve->add_option("--bind", options.bind_address, "Address to listen on")->capture_default_str();
  auto* cert = serve->add_option("--cert", options.cert_file, "PEM certificate: serve HTTPS")
                   ->check(CLI::ExistingFile);
  auto* key = serve->add_option("--key", options.key_file, "PEM private key of --cert")
                  ->check(CLI::ExistingFile);
  // HTTPS needs both files; giving one without the other is a parse error.
  cert->needs(key);
  key->needs(cert);
  // The upper bound of 1 << 20 MiB keeps the shift back by 20 inside a 64-bit size.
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
  // The operator's commands on users, in a users file or a database.
  CLI::App* adduser =
      app.add_subcommand("adduser", "Add a user or change its password (read from stdin)");
  CLI::App* passwd =
      app.add_subcommand("passwd", "Change the password of an existing user (read from stdin)");
  CLI::App* deluser = app.add_subcommand("deluser", "Remove a user");
  CLI::App* users = app.add_subcommand("users", "List the user names");
  // The four user commands share one set of variables; in each of them --users and --database
  // exclude each other, and only users takes no name.
  for (CLI::App* command : {adduser, passwd, deluser, users}) {
    command
        ->add_option("--users", users_file,
                     command == adduser ? "Users file; created when missing" : "Users file")
        ->excludes(command->add_option("--database", database, database_help));
    command->add_option("--config", config_file, config_help)->check(CLI::ExistingFile);
    if (command != users) command->add_option("name", user, "User name")->required();
  }

  std::filesystem::path demo_store;
  CLI::App* demo = app.add_subcommand("demo", "Create a demo store and the user demo/demo");
  auto* demo_folder =
      demo->add_option("--store", demo_store, "Folder to fill; created when missing");
  auto* demo_users = demo->add_option("--users", users_file, "Users file; created when missing");
  demo_folder->needs(demo_users);
  demo_users->needs(demo_folder);
  demo->add_option("--database", database, database_help)->excludes(demo_folder);
  // With the needs and excludes above, this leaves either --database alone or --store together
  // with --users.
  demo->require_option(1, 2);

  CLI::App* init = app.add_subcommand("init", "Create or upgrade the schema of a database");
  init->add_option("--database", database, database_help)->required();

  // import reuses the demo_store and database variables for its source folder and target.
  CLI::App* import = app.add_subcommand(
      "import", "Copy the folders and documents of a store folder into a database");
  import->add_option("--store", demo_store, "Store folder to copy")
      ->required()
      ->check(CLI::ExistingDirectory);
  import->add_option("--database", database, database_help)->required();

  try {
    // The settings file's lines become options in front of --config; the commands on users
    // take only where the users are from it.
    std::vector<std::string> args(argv + 1, argv + argc);
    // The command is the first argument that does not start with a dash; for example in "--version
    // serve" it is serve.
    const auto command = std::find_if(
        args.begin(), args.end(), [](const std::string& arg) { return arg.rfind('-', 0) != 0; });
    const bool takes_config =
        command != args.end() &&
        (*command == "serve" || *command == "adduser" || *command == "passwd" ||
         *command == "deluser" || *command == "users");
    if (takes_config) {
      const bool serving = *command == "serve";
      // A settings name counts only when serve has a long option of that name; config and help are
      // never taken from the file.
      const auto known = [serve](std::string_view name) {
        return name != "config" && name != "help" &&
               serve->get_option_no_throw("--" + std::string(name)) != nullptr;
      };
      // For the user commands only the users and database lines are used; serve takes every known
      // name.
      const auto wanted = [serving](std::string_view name) {
        return serving || name == "users" || name == "database";
      };
      args = tavrel::WithConfigFile(std::move(args), known, wanted);
    }
    // CLI11's parse of a vector takes the arguments last first, so the list is reversed before it
    // is handed over.
    std::reverse(args.begin(), args.end());
    app.parse(std::move(args));
  } catch (const CLI::ParseError& error) {
    // app.exit prints the help, the version or the parse error and returns the matching exit code.
    return app.exit(error);
  } catch (const std::exception& failure) {
    std::cerr << "tavrel-server: " << failure.what() << std::endl;
    // Exit code 2 when the arguments or settings file could not be used, as against 1 for failures
    // of the command itself.
    return 2;
  }
  try {
    if (*serve) {
      // Back from MiB to bytes.
      options.max_request_bytes = max_request_mb << 20;
      options.metrics = metrics == "on";
      options.database_statement_timeout = std::chrono::milliseconds(statement_timeout_ms);
      options.database_lock_timeout = std::chrono::milliseconds(lock_timeout_ms);
      // The parser allows serve with neither source, so that case is refused here.
      if (options.database_uri.empty() && options.store_root.empty()) {
        throw std::runtime_error("serve needs --store and --users, or --database");
      }
      return Serve(options);
    }
    // The users may come from the settings file, so this check has to wait until after parsing.
    if (*passwd || *deluser || *users || *adduser) {
      if (users_file.empty() && database.empty())
        throw std::runtime_error("say where the users are: --users, --database or --config");
    }
    if (*passwd) {
      if (!database.empty()) {
        tavrel::ChangeDatabaseUserPassword(database, user, ReadPassword(user));
      } else {
        tavrel::ChangeUserPassword(users_file, user, ReadPassword(user));
      }
      std::cout << "password of " << user << " changed" << std::endl;
      return 0;
    }
    if (*deluser) {
      if (!database.empty()) {
        tavrel::DeleteDatabaseUser(database, user);
      } else {
        tavrel::DeleteUser(users_file, user);
      }
      std::cout << "user " << user << " removed" << std::endl;
      return 0;
    }
    if (*users) {
      // With no --database the users file is read; the parser already keeps the two from both
      // being given.
      const std::vector<std::string> names =
          database.empty() ? tavrel::UserNames(users_file) : tavrel::DatabaseUserNames(database);
      for (const std::string& name : names) std::cout << name << '\n';
      return 0;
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
      // A pool of a single connection is enough for a sequential copy; its constructor already
      // checks the schema version.
      tavrel::PgRepository target(database, 1);
      const tavrel::ImportCounts counts = tavrel::ImportStore(source, target);
      std::cout << "imported " << counts.folders << " folder(s) and " << counts.documents
                << " document(s)" << std::endl;
      return 0;
    }
    // Only demo is left at this point: with --database the demo content goes into the database,
    // otherwise into the store folder.
    if (!database.empty()) {
      tavrel::PgRepository target(database, 1);
      tavrel::FillDemoContent(target);
      // add_user overwrites an existing hash, so running demo again resets the demo password.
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
