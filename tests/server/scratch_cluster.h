// A throw-away PostgreSQL cluster for tests: initdb and pg_ctl from postgresql-15 in a temporary
// folder, listening only on a unix socket there, run as the postgres system user when the tests
// run as root (PostgreSQL refuses root).
#pragma once

#include <filesystem>
#include <string>

namespace tavrel::testing {

class ScratchCluster {
 public:
  // Creates and starts the cluster; throws std::runtime_error when PostgreSQL is not installed
  // or does not start.
  ScratchCluster();
  // Stops the cluster and removes its folder.
  ~ScratchCluster();
  ScratchCluster(const ScratchCluster&) = delete;
  ScratchCluster& operator=(const ScratchCluster&) = delete;

  // A new empty database with the schema in place; returns its connection URI.
  std::string NewDatabase();
  // Stops (fast shutdown: sessions are ended) and starts the server again.
  void Stop();
  void Start();
  // Runs sql on the maintenance database (or on the database of uri); returns the first value
  // of the first row, "" when there is none. Throws on failure.
  std::string Query(const std::string& sql, const std::string& uri = "");

 private:
  std::string Uri(const std::string& database) const;
  void RunAsOwner(const std::string& command) const;

  std::filesystem::path folder_;
  std::filesystem::path bin_;
  int databases_ = 0;
};

// The one cluster of this test program, started on first use and removed at exit.
ScratchCluster& SharedCluster();

}  // namespace tavrel::testing
