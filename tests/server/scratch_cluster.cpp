/*
 * Runs a private PostgreSQL cluster in a temporary folder by shelling out to initdb and pg_ctl, as
 * the postgres user when running as root. The constructor creates the data directory and starts
 * the server, and removes the folder if either step throws; the destructor stops it immediately
 * and removes everything. Query opens a short-lived libpq connection over the unix socket in that
 * folder, and NewDatabase uses it to create numbered databases that then get the schema.
 */
#include "scratch_cluster.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "server/pg_repository.h"

namespace tavrel::testing {

namespace fs = std::filesystem;

namespace {

// Takes the first of the two installation folders that has an initdb, and throws when neither
// does.
fs::path PostgresBin() {
  for (const char* dir : {"/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin"}) {
    if (fs::exists(fs::path(dir) / "initdb")) return dir;
  }
  throw std::runtime_error("initdb not found: install postgresql-15");
}

}  // namespace

ScratchCluster::ScratchCluster() : bin_(PostgresBin()) {
  std::string pattern = (fs::temp_directory_path() / "tavrel-pg-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a folder");
  folder_ = pattern;
  // As root, the folder is handed to the postgres user, because the commands run as that user must
  // write in it.
  if (::geteuid() == 0) {
    const passwd* owner = ::getpwnam("postgres");
    if (!owner || ::chown(folder_.c_str(), owner->pw_uid, owner->pw_gid) != 0) {
      fs::remove_all(folder_);
      throw std::runtime_error("cannot hand the cluster folder to the postgres user");
    }
  }
  // Any failure here removes the folder before rethrowing, since the destructor does not run for a
  // constructor that throws.
  try {
    RunAsOwner(bin_.string() + "/initdb -D " + folder_.string() +
               "/data -A trust -U postgres -E UTF8 --locale=C >/dev/null");
    Start();
  } catch (...) {
    fs::remove_all(folder_);
    throw;
  }
}

ScratchCluster::~ScratchCluster() {
  // Exceptions are swallowed so the destructor never throws, even when stopping fails.
  try {
    RunAsOwner(bin_.string() + "/pg_ctl -D " + folder_.string() +
               "/data -m immediate -w stop >/dev/null 2>&1");
  } catch (const std::exception&) {
  }
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

void ScratchCluster::RunAsOwner(const std::string& command) const {
  // Every path here is a mkdtemp name or a fixed installation folder: nothing to quote.
  const std::string line = ::geteuid() == 0 ? "runuser -u postgres -- " + command : command;
  if (std::system(line.c_str()) != 0) throw std::runtime_error("failed: " + line);
}

void ScratchCluster::Start() {
  // The socket lives in the cluster folder, which only its owner (and root) can enter; no TCP.
  RunAsOwner(bin_.string() + "/pg_ctl -D " + folder_.string() + "/data -l " + folder_.string() +
             "/log -w -o \"-k " + folder_.string() +
             " -c listen_addresses= -c fsync=off -c full_page_writes=off\" start >/dev/null");
}

void ScratchCluster::Stop() {
  RunAsOwner(bin_.string() + "/pg_ctl -D " + folder_.string() + "/data -m fast -w stop >/dev/null");
}

std::string ScratchCluster::Uri(const std::string& database) const {
  return "postgresql:///" + database + "?host=" + folder_.string() + "&user=postgres";
}

// The statement, then the database when not the default one: a swapped pair fails at once, as
// no statement is a valid connection string.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::string ScratchCluster::Query(const std::string& sql, const std::string& uri) {
  std::unique_ptr<PGconn, decltype(&PQfinish)> connection(
      PQconnectdb((uri.empty() ? Uri("postgres") : uri).c_str()), &PQfinish);
  if (PQstatus(connection.get()) != CONNECTION_OK) {
    throw std::runtime_error(PQerrorMessage(connection.get()));
  }
  std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection.get(), sql.c_str()),
                                                       &PQclear);
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw std::runtime_error(sql + ": " + PQresultErrorMessage(result.get()));
  }
  // A statement that returns no rows, such as CREATE DATABASE, gives an empty string.
  return PQntuples(result.get()) > 0 ? PQgetvalue(result.get(), 0, 0) : "";
}

std::string ScratchCluster::NewDatabase() {
  // The first call makes store1 and the next store2. template0 is used because it accepts the
  // explicit encoding and locale.
  const std::string name = "store" + std::to_string(++databases_);
  Query("CREATE DATABASE " + name + " TEMPLATE template0 ENCODING 'UTF8' LOCALE 'C'");
  std::string uri = Uri(name);
  InitDatabase(uri);
  return uri;
}

ScratchCluster& SharedCluster() {
  // A function-local static: built on the first call and destroyed at program exit.
  static ScratchCluster cluster;
  return cluster;
}

}  // namespace tavrel::testing
