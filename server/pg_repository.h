// The PostgreSQL store: folders, documents and users in one database that several server
// instances share. Documents are kept as rows of 1 MiB chunks (tavrel_chunks), so a document is
// written and read one chunk at a time and goes with its entry through ordinary foreign keys.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "server/pg_pool.h"
#include "server/repository.h"
#include "server/user_store.h"

namespace tavrel {

// The schema version that InitDatabase creates and PgRepository expects.
inline constexpr int kSchemaVersion = 1;

// Creates or upgrades the schema of the database at uri; running it again changes nothing.
// Throws PgError when the database cannot be reached, std::runtime_error when it holds a newer
// schema or is not UTF-8.
void InitDatabase(const std::string& uri);

// Adds a user or replaces its password, in the database (see AddUser for the rules).
void AddDatabaseUser(const std::string& uri, std::string_view name, std::string_view password,
                     HashStrength strength = HashStrength::kInteractive);

// Gives an existing user of the database a new password; throws std::runtime_error when there
// is no such user, PgError when the database cannot be reached.
void ChangeDatabaseUserPassword(const std::string& uri, std::string_view name,
                                std::string_view password,
                                HashStrength strength = HashStrength::kInteractive);

// Removes a user of the database; throws as ChangeDatabaseUserPassword does.
void DeleteDatabaseUser(const std::string& uri, std::string_view name);

// The user names in the database, in name order; throws PgError when it cannot be reached.
std::vector<std::string> DatabaseUserNames(const std::string& uri);

// How long one statement may run, and wait for a lock, before the database cancels it; the call
// is then answered with a fault and its transaction rolled back. Zero turns a limit off.
struct PgTimeouts {
  std::chrono::milliseconds statement{std::chrono::seconds(30)};
  std::chrono::milliseconds lock{std::chrono::seconds(10)};
};

class PgRepository final : public Repository {
 public:
  // Connects (throws PgError) and checks the schema version (throws std::runtime_error unless
  // it is kSchemaVersion: run init first). At most connections connections are open at once,
  // each with timeouts set.
  PgRepository(const std::string& uri, std::size_t connections, PgTimeouts timeouts = {});

  void CheckHealth() const override;
  std::vector<StoreEntry> List(std::string_view dir) const override;
  void Delete(std::string_view dir, std::string_view name) override;
  void CreateFolder(std::string_view dir, std::string_view name) override;
  // Copies the document into an unnamed temporary file one chunk at a time, so the reply
  // streams from there without holding a database connection while the client reads.
  StoredDocument Fetch(std::string_view dir, std::string_view name) const override;
  using Repository::Store;
  void Store(std::string_view dir, std::string_view name, int type,
             const DocumentText& text) override;
  // Nothing to clear: an interrupted store is a rolled-back transaction.
  std::size_t RemoveStaleUploads() override { return 0; }

  // The users as "name:hash" lines, for UserStore.
  std::string UsersText() const;

 private:
  mutable PgPool pool_;
};

}  // namespace tavrel
