/*
 * Tidies a work folder before an open. HeldDocuments asks each program that has a factory for the
 * full names of what it holds. IsCandidate filters the folder's entries by name, type, lock file
 * and age. Normal puts both sides into one path form so they compare equal. A program that throws
 * while listing stops the pass before any removal, and the catch turns this into a line on
 * standard error.
 */
#include "documents/work_copies.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include "documents/host_interfaces.h"
#include "documents/server_origin.h"

namespace norvane {
namespace {
namespace fs = std::filesystem;

// Canonical form where it can be resolved, else the lexical form, so "/w/./a.rtf" and "/w/a.rtf"
// match.
std::string Normal(const std::string& path) {
  std::error_code error;
  const fs::path canonical = fs::weakly_canonical(path, error);
  return error ? fs::path(path).lexically_normal().string() : canonical.string();
}

// The full names of the documents every program holds; throws when one cannot say.
std::set<std::string> HeldDocuments(OfficePrograms& office) {
  std::set<std::string> held;
  if (office.hosts.word) {
    // A program not yet made is made here only to ask; WordGlobal is not set from it.
    auto app = office.WordGlobal ? office.WordGlobal : office.hosts.word();
    for (int i = 1, n = app ? app->DocumentsCount() : 0; i <= n; ++i) {
      auto doc = app->Document(i);
      held.insert(Normal(doc->Path() + "/" + doc->Name()));
    }
  }
  if (office.hosts.spreadsheet) {
    auto app = office.ExcelGlobal ? office.ExcelGlobal : office.hosts.spreadsheet();
    for (int i = 1, n = app ? app->WorkbooksCount() : 0; i <= n; ++i)
      held.insert(Normal(app->WorkbookAt(i)->FullName()));
  }
  if (office.hosts.presentation) {
    auto app = office.PPTGlobal ? office.PPTGlobal : office.hosts.presentation();
    for (int i = 1, n = app ? app->PresentationsCount() : 0; i <= n; ++i)
      held.insert(Normal(app->PresentationAt(i)->FullName()));
  }
  return held;
}

bool IsCandidate(const fs::directory_entry& entry, fs::file_time_type before) {
  const std::string name = entry.path().filename().string();
  std::error_code error;
  if (name.empty() || name[0] == '.' || name.find(".tmp-") != std::string::npos) return false;
  // When the type cannot be read, these checks give false, so the entry is kept.
  if (!entry.is_regular_file(error) || entry.is_symlink(error)) return false;
  if (fs::exists(entry.path().parent_path() / (".~lock." + name + "#"), error)) return false;
  const fs::file_time_type written = entry.last_write_time(error);
  return !error && written < before;
}

}  // namespace

void RemoveUnheldWorkCopies(const ExchangeContext& context) {
  const std::string folder = context.work_folder;
  if (folder.empty()) return;
  try {
    std::error_code error;
    if (!fs::is_directory(folder, error)) return;
    const std::set<std::string> held = HeldDocuments(context.office);
    // With 60 quiet seconds, a copy written 30 s ago is not older than before and stays.
    const fs::file_time_type before =
        fs::file_time_type::clock::now() - std::chrono::seconds(kWorkCopyQuietSeconds);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      if (!IsCandidate(entry, before) || held.contains(Normal(entry.path().string()))) continue;
      fs::remove(entry.path(), error);
      RemoveOrigin(entry.path().string());
    }
    // Records whose copy another way removed (the office closing it, a user) go too.
    const fs::path records = fs::path(folder) / kOriginFolder;
    for (const fs::directory_entry& entry : fs::directory_iterator(records, error)) {
      const fs::path copy = fs::path(folder) / entry.path().filename();
      // symlink_status counts a dangling link as present, so its record is kept.
      if (entry.is_regular_file(error) && !fs::exists(fs::symlink_status(copy, error)))
        fs::remove(entry.path(), error);
    }
  } catch (const std::exception& e) {
    // Housekeeping never stands in the way of an open; the copies wait for the next one.
    std::cerr << "The work folder " << folder << " was not tidied: " << e.what() << '\n';
  }
}

}  // namespace norvane
