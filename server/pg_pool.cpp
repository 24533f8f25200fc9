/*
 * Wraps libpq: PgConnection turns each PGresult into a PgResult or into a PgError that carries the
 * SQLSTATE and whether the connection dropped. PgPool hands out connections as Leases, which give
 * themselves back on destruction. The pool's mutex guards idle_ and open_, the count of
 * connections that exist, idle or leased. Acquire waits on freed_ until a connection is idle or
 * the bound allows a new one, and Return wakes it; a new connection is opened outside the lock and
 * runs the preparer before first use.
 */
#include "server/pg_pool.h"

#include <utility>

namespace tavrel {

namespace {

// The first line of libpq's message: the reason without the hints and context that follow.
std::string FirstLine(const char* message) {
  std::string text = message ? message : "";
  const std::size_t end = text.find('\n');
  // Cuts at the first newline; for example "relation x does not exist\nLINE 1: ..." keeps only the
  // first part, and an empty message becomes "unknown error".
  if (end != std::string::npos) text.resize(end);
  return text.empty() ? "unknown error" : text;
}

}  // namespace

PgResult PgConnection::Check(PGresult* raw) {
  PgResult result(raw);
  // A null result, as libpq gives when it runs out of memory or loses the connection, is treated
  // as a fatal error.
  const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
  // The connection status is read at the time of failure, so InTransaction and the pool can tell a
  // broken link from a refused statement.
  const bool lost = PQstatus(connection_) != CONNECTION_OK;
  // The server's primary message is the reason alone, without "ERROR:" and the detail lines.
  const char* message =
      result ? PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  // Falls back from the primary field to the whole result message, then to the connection's
  // message, taking the first one that is not empty.
  if (!message || !*message) message = result ? PQresultErrorMessage(result.get()) : nullptr;
  if (!message || !*message) message = PQerrorMessage(connection_);
  throw PgError(FirstLine(message), state ? state : "", lost);
}

PgResult PgConnection::Exec(const char* sql) {
  return Check(PQexec(connection_, sql));
}

PgResult PgConnection::Run(const char* statement, std::initializer_list<PgParam> params,
                           bool binary_result) {
  // At most eight parameters, so the arrays live on the stack; a ninth throws before anything is
  // sent.
  constexpr std::size_t kMaxParams = 8;
  const char* values[kMaxParams];
  int lengths[kMaxParams];
  int formats[kMaxParams];
  std::size_t n = 0;
  for (const PgParam& param : params) {
    if (n == kMaxParams) throw std::logic_error("too many statement parameters");
    // A default string_view has no data; an empty string replaces it so libpq never gets a null
    // pointer, which it would take as SQL NULL.
    values[n] = param.value.data() ? param.value.data() : "";
    lengths[n] = static_cast<int>(param.value.size());
    formats[n] = param.binary ? 1 : 0;
    ++n;
  }
  // Text parameters go as NUL-terminated copies; binary ones by length, without a copy.
  std::string text_copies[kMaxParams];
  for (std::size_t i = 0; i < n; ++i) {
    if (formats[i] == 0) {
      // A string_view need not end in NUL, and libpq reads text parameters up to the NUL and
      // ignores their lengths, so each one is copied.
      text_copies[i].assign(values[i], static_cast<std::size_t>(lengths[i]));
      values[i] = text_copies[i].c_str();
    }
  }
  return Check(PQexecPrepared(connection_, statement, static_cast<int>(n), values, lengths, formats,
                              binary_result ? 1 : 0));
}

void PgConnection::Prepare(const char* name, const char* sql) {
  Check(PQprepare(connection_, name, sql, 0, nullptr));
}

std::unique_ptr<PgConnection> PgConnect(const std::string& uri) {
  PGconn* raw = PQconnectdb(uri.c_str());
  // Owned before the status check, so a failed connection is still finished by the destructor when
  // the throw unwinds.
  auto connection = std::make_unique<PgConnection>(raw);
  if (!raw || PQstatus(raw) != CONNECTION_OK) {
    throw PgError(
        "cannot connect to the database: " + FirstLine(raw ? PQerrorMessage(raw) : "out of memory"),
        "", true);
  }
  if (PQsetClientEncoding(raw, "UTF8") != 0) {
    throw PgError("the database does not accept UTF-8 clients", "", true);
  }
  return connection;
}

PgPool::PgPool(std::string uri, std::size_t size, Preparer prepare, std::chrono::milliseconds wait)
    : uri_(std::move(uri)),
      size_(std::max<std::size_t>(size, 1)),
      prepare_(std::move(prepare)),
      wait_(wait) {
  // Connecting and preparing once here makes a wrong URI or a failing preparer throw out of the
  // constructor.
  auto first = PgConnect(uri_);
  prepare_(*first);
  idle_.push_back(std::move(first));
  open_ = 1;
}

PgPool::Lease::~Lease() {
  if (pool_ && connection_) pool_->Return(std::move(connection_));
}

void PgPool::Return(std::unique_ptr<PgConnection> connection) {
  std::lock_guard lock(mutex_);
  if (connection->healthy()) {
    idle_.push_back(std::move(connection));
    freed_.notify_one();
    return;
  }
  // A lost connection usually means the database restarted or failed over: the idle ones are
  // as dead, so all are dropped and the next Acquire opens fresh ones.
  open_ -= 1 + idle_.size();
  idle_.clear();
  // notify_all, since several slots came free at once.
  freed_.notify_all();
}

PgPool::Lease PgPool::Acquire() {
  std::unique_lock lock(mutex_);
  // Returns false only when the time runs out with no idle connection and no room under size_.
  if (!freed_.wait_for(lock, wait_, [&] { return !idle_.empty() || open_ < size_; })) {
    throw PgError("no database connection became free in time", "", false);
  }
  // Idle connections are reused last in, first out.
  if (!idle_.empty()) {
    auto connection = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(connection));
  }
  // The slot is reserved under the lock so that concurrent Acquires cannot go past size_;
  // connecting then happens unlocked, so others are not held up by the network.
  ++open_;
  lock.unlock();
  try {
    auto connection = PgConnect(uri_);
    prepare_(*connection);
    return Lease(*this, std::move(connection));
  } catch (...) {
    // On failure the reserved slot is given back and one waiter is woken to try it.
    lock.lock();
    --open_;
    freed_.notify_one();
    throw;
  }
}

}  // namespace tavrel
