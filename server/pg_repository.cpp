/*
 * Keeps the document store in PostgreSQL: a tree of tavrel_entries rows rooted at the single row
 * without a parent, document bytes split into 1 MiB tavrel_chunks rows under a tavrel_contents
 * row, and users in tavrel_users. InitDatabase creates or upgrades the schema one numbered step at
 * a time. The user commands each open a single connection, while PgRepository runs every operation
 * through its pool inside InTransaction, walks folder paths from the root with Child and turns
 * PgError into ServerFault with ThrowFault. Each pooled connection gets its timeouts and all
 * prepared statements before first use.
 */
#include "server/pg_repository.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include "server/folder_fd.h"
#include "server/server_fault.h"
#include "server/store_paths.h"

namespace tavrel {

namespace {

// Big enough that a 500 MB document is 500 statements, small enough that one chunk in
// flight (plus libpq's copy of it) is all the memory a transfer takes.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

// Entry k - 1 brings the schema to version k, so the array length is the latest version; the
// checks make type 1 the only type without content and an empty name the mark of the root, and
// RESTRICT on parent makes deleting a folder that still has entries fail with SQLSTATE 23503.
constexpr const char* kSchema[] = {
    // version 1
    R"sql(
CREATE TABLE tavrel_contents (
  id bigserial PRIMARY KEY,
  size bigint NOT NULL CHECK (size >= 0)
);
CREATE TABLE tavrel_chunks (
  content bigint NOT NULL REFERENCES tavrel_contents (id) ON DELETE CASCADE,
  seq integer NOT NULL CHECK (seq >= 0),
  data bytea NOT NULL,
  PRIMARY KEY (content, seq)
);
CREATE TABLE tavrel_entries (
  id bigserial PRIMARY KEY,
  parent bigint REFERENCES tavrel_entries (id) ON DELETE RESTRICT,
  name text COLLATE "C" NOT NULL,
  type integer NOT NULL CHECK (type IN (1, 100, 200, 300, 400)),
  content bigint UNIQUE REFERENCES tavrel_contents (id),
  UNIQUE (parent, name),
  CHECK ((type = 1) = (content IS NULL)),
  CHECK ((parent IS NULL) = (name = ''))
);
CREATE UNIQUE INDEX tavrel_one_root ON tavrel_entries ((parent IS NULL)) WHERE parent IS NULL;
INSERT INTO tavrel_entries (parent, name, type) VALUES (NULL, '', 1);
CREATE TABLE tavrel_users (
  name text COLLATE "C" PRIMARY KEY,
  hash text NOT NULL
);
)sql",
};

// Runs on every new pooled connection and on each one-shot connection of the user commands, since
// prepared statements live only as long as their connection.
void PrepareStatements(PgConnection& c) {
  c.Prepare("root", "SELECT id FROM tavrel_entries WHERE parent IS NULL");
  c.Prepare("child",
            "SELECT id, type, content FROM tavrel_entries WHERE parent = $1 AND name = $2");
  c.Prepare("child_lock",
            "SELECT id, type, content FROM tavrel_entries WHERE parent = $1 AND name = $2 "
            "FOR UPDATE");
  c.Prepare("folder_share", "SELECT 1 FROM tavrel_entries WHERE id = $1 FOR KEY SHARE");
  // Folders (type 1) sort first, because type <> 1 is false for them, and then names are sorted in
  // byte order.
  c.Prepare("list",
            "SELECT name, type FROM tavrel_entries WHERE parent = $1 "
            "ORDER BY type <> 1, name COLLATE \"C\"");
  c.Prepare("delete_entry", "DELETE FROM tavrel_entries WHERE id = $1");
  c.Prepare("delete_content", "DELETE FROM tavrel_contents WHERE id = $1");
  // With ON CONFLICT DO NOTHING, RETURNING gives no row when the name is taken, which is how
  // callers detect a clash without an error.
  c.Prepare("create_folder",
            "INSERT INTO tavrel_entries (parent, name, type) VALUES ($1, $2, 1) "
            "ON CONFLICT (parent, name) DO NOTHING RETURNING id");
  c.Prepare("new_content", "INSERT INTO tavrel_contents (size) VALUES ($1) RETURNING id");
  c.Prepare("put_chunk", "INSERT INTO tavrel_chunks (content, seq, data) VALUES ($1, $2, $3)");
  c.Prepare("get_chunk", "SELECT data FROM tavrel_chunks WHERE content = $1 AND seq = $2");
  c.Prepare("content_size", "SELECT size FROM tavrel_contents WHERE id = $1");
  c.Prepare("insert_document",
            "INSERT INTO tavrel_entries (parent, name, type, content) VALUES ($1, $2, $3, $4) "
            "ON CONFLICT (parent, name) DO NOTHING RETURNING id");
  c.Prepare("replace_document", "UPDATE tavrel_entries SET type = $2, content = $3 WHERE id = $1");
  c.Prepare("users", "SELECT name, hash FROM tavrel_users ORDER BY name");
  c.Prepare("add_user",
            "INSERT INTO tavrel_users (name, hash) VALUES ($1, $2) "
            "ON CONFLICT (name) DO UPDATE SET hash = excluded.hash");
  c.Prepare("set_password", "UPDATE tavrel_users SET hash = $2 WHERE name = $1");
  c.Prepare("delete_user", "DELETE FROM tavrel_users WHERE name = $1");
  c.Prepare("schema_version", "SELECT max(version) FROM tavrel_schema");
}

// No escaping: a name holding a quote is shown as it is.
std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// A fault for the client from a database failure; the reason is PostgreSQL's own first line.
[[noreturn]] void ThrowFault(const PgError& error) {
  if (error.connection_lost()) {
    // libpq names the socket or host before "failed: "; the client only gets the reason.
    std::string reason = error.what();
    // Takes the last "failed: ", so for example "... failed: Connection refused" becomes "cannot
    // connect: Connection refused".
    const std::size_t failed = reason.rfind("failed: ");
    if (failed != std::string::npos) reason = "cannot connect: " + reason.substr(failed + 8);
    throw ServerFault::StoreError("The database connection was lost: " + reason);
  }
  // Cancelled by statement_timeout or lock_timeout (or by an operator).
  if (error.sqlstate() == "57014" || error.sqlstate() == "55P03") {
    throw ServerFault::StoreError(std::string("The database did not finish in time: ") +
                                  error.what());
  }
  throw ServerFault::StoreError(std::string("The database refused the request: ") + error.what());
}

std::string Value(const PgResult& result, int row, int column) {
  // Uses the length rather than NUL termination, so binary columns holding zero bytes come through
  // whole.
  return std::string(PQgetvalue(result.get(), row, column),
                     static_cast<std::size_t>(PQgetlength(result.get(), row, column)));
}

// Ids stay as the decimal text libpq returns and go back as text parameters; content is "" for a
// folder, whose column is NULL.
struct Row {
  std::string id;
  int type = 0;
  std::string content;
};

std::optional<Row> Child(PgConnection& c, const std::string& parent, std::string_view name,
                         bool lock = false) {
  // lock picks the FOR UPDATE form, which holds the row until the transaction ends; the name is
  // sent in binary so it arrives byte for byte.
  const PgResult result = c.Run(lock ? "child_lock" : "child", {{parent}, {name, true}});
  if (PQntuples(result.get()) == 0) return std::nullopt;
  return Row{Value(result, 0, 0), std::atoi(PQgetvalue(result.get(), 0, 1)), Value(result, 0, 2)};
}

// The id of folder dir; throws "Folder not found" like the folder store when a name on the way
// is missing or a document.
std::string FolderId(PgConnection& c, std::string_view dir) {
  const std::vector<std::string> names = SplitFolderPath(dir);
  // Starts at the root row, of which the schema allows only one; each step costs one query, so for
  // example "a/b" takes three.
  std::string id = Value(c.Run("root", {}), 0, 0);
  for (const std::string& name : names) {
    const std::optional<Row> row = Child(c, id, name);
    if (!row || row->type != kFolderType) throw ServerFault("Folder not found: " + Quoted(dir));
    id = row->id;
  }
  return id;
}

void CheckSchema(PgConnection& c) {
  const PgResult result = c.Run("schema_version", {});
  // max(version) is NULL on an empty table, which comes back as "" and reads as 0.
  const int version = std::atoi(PQgetvalue(result.get(), 0, 0));
  if (version != kSchemaVersion) {
    throw std::runtime_error("the database holds schema version " + std::to_string(version) +
                             ", this server needs " + std::to_string(kSchemaVersion) +
                             ": run tavrel-server init --database URI");
  }
}

}  // namespace

void InitDatabase(const std::string& uri) {
  const auto c = PgConnect(uri);
  const PgResult encoding = c->Exec("SHOW server_encoding");
  if (Value(encoding, 0, 0) != "UTF8") {
    throw std::runtime_error("the database must use the UTF8 encoding, not " +
                             Value(encoding, 0, 0));
  }
  // Quiets the notice CREATE TABLE IF NOT EXISTS gives when the table is already there.
  c->Exec("SET client_min_messages = warning");
  c->Exec("BEGIN");
  // One init at a time, however many instances start together.
  c->Exec("SELECT pg_advisory_xact_lock(7315001)");
  c->Exec("CREATE TABLE IF NOT EXISTS tavrel_schema (version integer NOT NULL)");
  // coalesce gives 0 for a fresh database, so every step from version 1 onward runs.
  const PgResult current = c->Exec("SELECT coalesce(max(version), 0) FROM tavrel_schema");
  const int version = std::atoi(PQgetvalue(current.get(), 0, 0));
  const int latest = static_cast<int>(std::size(kSchema));
  // A newer schema is left untouched rather than downgraded.
  if (version > latest) {
    c->Exec("ROLLBACK");
    throw std::runtime_error("the database holds schema version " + std::to_string(version) +
                             ", newer than this server's " + std::to_string(latest));
  }
  // Each step and its version row run in the one transaction, so nothing is committed unless all
  // succeed; for example from version 0 with one step, kSchema[0] runs and 1 is recorded.
  for (int next = version + 1; next <= latest; ++next) {
    c->Exec(kSchema[next - 1]);
    c->Exec(("INSERT INTO tavrel_schema (version) VALUES (" + std::to_string(next) + ")").c_str());
  }
  c->Exec("COMMIT");
}

void AddDatabaseUser(const std::string& uri, std::string_view name, std::string_view password,
                     HashStrength strength) {
  const std::string hash = HashNewUserPassword({.name = name, .password = password}, strength);
  const auto c = PgConnect(uri);
  PrepareStatements(*c);
  CheckSchema(*c);
  // add_user replaces an existing hash, so adduser also changes the password of an existing user.
  c->Run("add_user", {{name, true}, {hash}});
}

void ChangeDatabaseUserPassword(const std::string& uri, std::string_view name,
                                std::string_view password, HashStrength strength) {
  const std::string hash = HashNewUserPassword({.name = name, .password = password}, strength);
  const auto c = PgConnect(uri);
  PrepareStatements(*c);
  CheckSchema(*c);
  const PgResult done = c->Run("set_password", {{name, true}, {hash}});
  // PQcmdTuples gives the affected row count as text; "0" means there is no such user.
  if (std::string_view(PQcmdTuples(done.get())) == "0")
    throw std::runtime_error("no user " + std::string(name) + " in the database");
}

void DeleteDatabaseUser(const std::string& uri, std::string_view name) {
  const auto c = PgConnect(uri);
  PrepareStatements(*c);
  CheckSchema(*c);
  const PgResult done = c->Run("delete_user", {{name, true}});
  if (std::string_view(PQcmdTuples(done.get())) == "0")
    throw std::runtime_error("no user " + std::string(name) + " in the database");
}

std::vector<std::string> DatabaseUserNames(const std::string& uri) {
  const auto c = PgConnect(uri);
  PrepareStatements(*c);
  CheckSchema(*c);
  const PgResult rows = c->Run("users", {});
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(PQntuples(rows.get())));
  for (int i = 0; i < PQntuples(rows.get()); ++i) names.push_back(Value(rows, i, 0));
  return names;
}

PgRepository::PgRepository(const std::string& uri, std::size_t connections, PgTimeouts timeouts)
    : pool_(uri, connections, [timeouts](PgConnection& c) {
        // Session settings: they hold for every transaction on the connection.
        c.Exec(("SET statement_timeout = " + std::to_string(timeouts.statement.count())).c_str());
        c.Exec(("SET lock_timeout = " + std::to_string(timeouts.lock.count())).c_str());
        PrepareStatements(c);
      }) {
  // Checks the schema version once at start; the lease goes back to the pool when the constructor
  // ends.
  PgPool::Lease c = pool_.Acquire();
  CheckSchema(*c);
}

void PgRepository::CheckHealth() const {
  try {
    // Any pooled connection will do; the lease goes back right after the query.
    pool_.Acquire()->Exec("SELECT 1");
  } catch (const PgError& error) {
    std::string reason = error.what();
    reason = reason.substr(0, reason.find('\n'));
    throw std::runtime_error("the database does not answer: " + reason);
  }
}

std::vector<StoreEntry> PgRepository::List(std::string_view dir) const {
  SplitFolderPath(dir);  // an invalid path is refused before the database is asked
  try {
    return InTransaction(
        pool_, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", [&](PgConnection& c) {
          const PgResult rows = c.Run("list", {{FolderId(c, dir)}});
          std::vector<StoreEntry> entries;
          entries.reserve(static_cast<std::size_t>(PQntuples(rows.get())));
          for (int i = 0; i < PQntuples(rows.get()); ++i) {
            entries.push_back({Value(rows, i, 0), std::atoi(PQgetvalue(rows.get(), i, 1))});
          }
          return entries;
        });
  } catch (const PgError& error) {
    ThrowFault(error);
  }
}

void PgRepository::Delete(std::string_view dir, std::string_view name) {
  CheckEntryName(name);
  SplitFolderPath(dir);
  try {
    InTransaction(pool_, "BEGIN", [&](PgConnection& c) {
      // FOR UPDATE holds the row, so a concurrent Store cannot replace it between the lookup and
      // the delete.
      const std::optional<Row> row = Child(c, FolderId(c, dir), name, true);
      if (!row) throw ServerFault("Not found: " + Quoted(name));
      try {
        c.Run("delete_entry", {{row->id}});
      } catch (const PgError& error) {
        // A folder still holding entries is protected by the parent key.
        if (error.sqlstate() != "23503") throw;
        throw ServerFault("Folder is not empty: " + Quoted(name));
      }
      // The entry goes first because it references the content; the content's chunks then go with
      // it by ON DELETE CASCADE.
      if (row->type != kFolderType) c.Run("delete_content", {{row->content}});
    });
  } catch (const PgError& error) {
    ThrowFault(error);
  }
}

// Every Repository operation takes (dir, name) in the order of the server's own operations; the
// interface has about 90 call sites (the dialog's tests among them), so the order stays.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void PgRepository::CreateFolder(std::string_view dir, std::string_view name) {
  CheckEntryName(name);
  SplitFolderPath(dir);
  try {
    InTransaction(pool_, "BEGIN", [&](PgConnection& c) {
      const std::string parent = FolderId(c, dir);
      PgResult created;
      try {
        created = c.Run("create_folder", {{parent}, {name, true}});
      } catch (const PgError& error) {
        // The parent went away since it was looked up.
        if (error.sqlstate() != "23503") throw;
        throw ServerFault("Folder not found: " + Quoted(dir));
      }
      // No row back means the name is taken, by a folder or a document alike.
      if (PQntuples(created.get()) == 0) {
        throw ServerFault("An entry of that name already exists: " + Quoted(name));
      }
    });
  } catch (const PgError& error) {
    ThrowFault(error);
  }
}

StoredDocument PgRepository::Fetch(std::string_view dir, std::string_view name) const {
  CheckEntryName(name);
  SplitFolderPath(dir);
  const char* temp = std::getenv("TMPDIR");
  // O_TMPFILE gives an unnamed file that disappears when its last descriptor closes; TMPDIR, when
  // set and not empty, picks the folder it lives in.
  Fd file(::open(temp && *temp ? temp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!file) {
    throw ServerFault::StoreError(std::string("Could not read ") + Quoted(name) + ": " +
                                  std::strerror(errno));
  }
  try {
    // One snapshot: a concurrent replace cannot mix chunks of two versions.
    const auto [size, type] = InTransaction(
        pool_, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", [&](PgConnection& c) {
          const std::optional<Row> row = Child(c, FolderId(c, dir), name);
          if (!row) throw ServerFault("Document not found: " + Quoted(name));
          if (row->type == kFolderType) throw ServerFault("Not a document: " + Quoted(name));
          const PgResult sized = c.Run("content_size", {{row->content}});
          const std::uint64_t total = std::strtoull(PQgetvalue(sized.get(), 0, 0), nullptr, 10);
          std::uint64_t written = 0;
          // Truncated at the start of every attempt, since InTransaction may rerun this body after
          // a serialization failure and a rerun must not leave bytes from the earlier one.
          if (::ftruncate(file.get(), 0) != 0) {
            throw std::system_error(errno, std::generic_category(), "truncate");
          }
          // Chunks are read by seq until the recorded size is reached; for example 2.5 MiB takes
          // seq 0, 1 and 2, the last one holding 0.5 MiB.
          for (int seq = 0; written < total; ++seq) {
            const PgResult chunk =
                c.Run("get_chunk", {{row->content}, {std::to_string(seq)}}, true);
            if (PQntuples(chunk.get()) != 1)
              throw PgError("a document chunk is missing", "", false);
            const char* data = PQgetvalue(chunk.get(), 0, 0);
            std::size_t left = static_cast<std::size_t>(PQgetlength(chunk.get(), 0, 0));
            // An empty chunk would never advance written, so the loop would never end.
            if (left == 0) throw PgError("a document chunk is empty", "", false);
            while (left > 0) {
              // pwrite may write less than asked; the loop goes on from where it stopped and
              // retries on EINTR.
              const ssize_t n = ::pwrite(file.get(), data, left, static_cast<off_t>(written));
              if (n < 0 && errno == EINTR) continue;
              if (n < 0) throw std::system_error(errno, std::generic_category(), "write");
              data += n;
              left -= static_cast<std::size_t>(n);
              written += static_cast<std::uint64_t>(n);
            }
          }
          // Only an overshoot gets here, because the loop ends as soon as written reaches total.
          if (written != total) throw PgError("a document is longer than recorded", "", false);
          return std::pair<std::uint64_t, int>(total, row->type);
        });
    // release hands the descriptor over to StoredDocument, so file no longer closes it.
    return StoredDocument(file.release(), size, type);
  } catch (const PgError& error) {
    ThrowFault(error);
  } catch (const std::system_error& failure) {
    throw ServerFault::StoreError("Could not read " + Quoted(name) + ": " +
                                  failure.code().message());
  }
}

// Every Repository operation takes (dir, name) in the order of the server's own operations; the
// interface has about 90 call sites (the dialog's tests among them), so the order stays.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void PgRepository::Store(std::string_view dir, std::string_view name, int type,
                         const DocumentText& text) {
  CheckEntryName(name);
  SplitFolderPath(dir);
  const std::string type_text = std::to_string(type);
  try {
    InTransaction(pool_, "BEGIN", [&](PgConnection& c) {
      const std::string parent = FolderId(c, dir);
      // The new content first, under no lock; the entry switches to it at the end.
      const std::string content =
          Value(c.Run("new_content", {{std::to_string(text.size())}}), 0, 0);
      std::size_t seq = 0;
      // seq counts up from 0 in the order ForEachChunk hands over the pieces, which is the order
      // Fetch reads them back in.
      text.ForEachChunk(kChunkBytes, [&](std::string_view chunk) {
        c.Run("put_chunk", {{content}, {std::to_string(seq++)}, {chunk, true}});
      });
      // Loops again only when the existing row vanished between the failed insert and the lock.
      while (true) {
        PgResult inserted;
        try {
          inserted = c.Run("insert_document", {{parent}, {name, true}, {type_text}, {content}});
        } catch (const PgError& error) {
          // 23503 here means the parent folder was deleted after FolderId found it.
          if (error.sqlstate() != "23503") throw;
          throw ServerFault("Folder not found: " + Quoted(dir));
        }
        if (PQntuples(inserted.get()) == 1) return;
        // The name exists: lock it, then replace its document in place.
        const std::optional<Row> row = Child(c, parent, name, true);
        if (!row) continue;  // deleted meanwhile: try to insert again
        if (row->type == kFolderType) {
          throw ServerFault("A folder of that name already exists: " + Quoted(name));
        }
        // The entry switches to the new content before the old content row is deleted, since the
        // entry references it; the old chunks then go by cascade.
        c.Run("replace_document", {{row->id}, {type_text}, {content}});
        c.Run("delete_content", {{row->content}});
        return;
      }
    });
  } catch (const PgError& error) {
    ThrowFault(error);
  } catch (const std::system_error& failure) {  // the received text could not be read back
    throw ServerFault::StoreError("Could not store " + Quoted(name) + ": " +
                                  failure.code().message());
  }
}

std::string PgRepository::UsersText() const {
  try {
    return InTransaction(pool_, "BEGIN READ ONLY", [&](PgConnection& c) {
      const PgResult rows = c.Run("users", {});
      std::string text;
      for (int i = 0; i < PQntuples(rows.get()); ++i) {
        // One "name:hash" line per user, in name order.
        text += Value(rows, i, 0) + ":" + Value(rows, i, 1) + "\n";
      }
      return text;
    });
  } catch (const PgError& error) {
    throw std::runtime_error(std::string("cannot read the users from the database: ") +
                             error.what());
  }
}

}  // namespace tavrel
