// A bounded pool of PostgreSQL connections (libpq), each with the statements prepared once.
#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

struct PgResultFree {
  void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

// Thrown for a failed statement; sqlstate is the five-character SQLSTATE ("" when unknown).
class PgError : public std::runtime_error {
 public:
  // Built only from libpq's error message and its SQLSTATE field, next to each other.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
  PgError(const std::string& message, std::string sqlstate, bool connection_lost)
      : std::runtime_error(message), sqlstate_(std::move(sqlstate)), lost_(connection_lost) {}
  const std::string& sqlstate() const { return sqlstate_; }
  bool connection_lost() const { return lost_; }

 private:
  std::string sqlstate_;
  bool lost_;
};

// One parameter: text, or bytes sent in binary form (bytea, and text without any escaping).
struct PgParam {
  std::string_view value;
  bool binary = false;
};

// An open connection; statements run on it throw PgError.
class PgConnection {
 public:
  explicit PgConnection(PGconn* connection) : connection_(connection) {}
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;
  ~PgConnection() { PQfinish(connection_); }

  // Runs a statement without parameters (BEGIN, COMMIT, DDL).
  PgResult Exec(const char* sql);
  // Runs a prepared statement; binary_result asks for binary columns.
  PgResult Run(const char* statement, std::initializer_list<PgParam> params,
               bool binary_result = false);
  // Prepares name as sql on this connection.
  void Prepare(const char* name, const char* sql);
  bool healthy() const { return PQstatus(connection_) == CONNECTION_OK; }

 private:
  PgResult Check(PGresult* result);
  PGconn* connection_;
};

// Opens a connection to uri with client_encoding UTF8; throws PgError (connection_lost) when it
// cannot. The password comes from the URI itself, PGPASSWORD or the PGPASSFILE file.
std::unique_ptr<PgConnection> PgConnect(const std::string& uri);

class PgPool {
 public:
  using Preparer = std::function<void(PgConnection&)>;
  // At most size connections, opened on demand; prepare runs once on each new one. Connects
  // once now, so that a wrong URI fails at start (throws PgError).
  PgPool(std::string uri, std::size_t size, Preparer prepare,
         std::chrono::milliseconds wait = std::chrono::seconds(30));

  // A connection for one operation; back into the pool when destroyed unless it broke.
  class Lease {
   public:
    Lease(PgPool& pool, std::unique_ptr<PgConnection> connection)
        : pool_(&pool), connection_(std::move(connection)) {}
    Lease(Lease&& other) noexcept = default;
    ~Lease();
    PgConnection& operator*() { return *connection_; }
    PgConnection* operator->() { return connection_.get(); }

   private:
    PgPool* pool_;
    std::unique_ptr<PgConnection> connection_;
  };
  // Waits for a free connection (opening a new one while below the bound, which also replaces
  // broken ones); throws PgError when none frees up in time or the database cannot be reached.
  Lease Acquire();

 private:
  void Return(std::unique_ptr<PgConnection> connection);

  std::string uri_;
  std::size_t size_;
  Preparer prepare_;
  std::chrono::milliseconds wait_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<PgConnection>> idle_;
  std::size_t open_ = 0;
};

// Runs body(connection) inside BEGIN ... COMMIT (ROLLBACK when it throws), retrying a few times
// when PostgreSQL reports a serialization failure or deadlock. begin is the BEGIN statement.
template <typename Body>
auto InTransaction(PgPool& pool, const char* begin, Body body) {
  for (int attempt = 1;; ++attempt) {
    PgPool::Lease connection = pool.Acquire();
    try {
      connection->Exec(begin);
      if constexpr (std::is_void_v<decltype(body(*connection))>) {
        body(*connection);
        connection->Exec("COMMIT");
        return;
      } else {
        auto result = body(*connection);
        connection->Exec("COMMIT");
        return result;
      }
    } catch (const PgError& error) {
      if (connection->healthy()) {
        try {
          connection->Exec("ROLLBACK");
        } catch (const PgError&) {
        }
      }
      const bool retry = error.sqlstate() == "40001" || error.sqlstate() == "40P01";
      if (!retry || attempt >= 3) throw;
    } catch (...) {
      if (connection->healthy()) {
        try {
          connection->Exec("ROLLBACK");
        } catch (const PgError&) {
        }
      }
      throw;
    }
  }
}

}  // namespace tavrel
