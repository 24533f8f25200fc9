// The six document exchanges the benchmarks time and measure: a save and an open of a 32 MB
// word-processor document with pictures, workbook text and presentation, through the routines
// against a Tavrel server, with the in-memory office programs.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hosts/memory_office.h"
#include "platform/console_ui.h"
#include "support/doc_types.h"

namespace norvane::bench {

inline constexpr std::size_t kDocumentSize = std::size_t{32} << 20;

// Messages go to standard error and are counted; no progress bars.
class BenchUI : public ConsoleUI {
 public:
  int messages = 0;
  MessageAnswer MessageBox(const std::string& text, int style, const std::string& title) override {
    ++messages;
    return ConsoleUI::MessageBox(text, style, title);
  }
  bool Progress(const TransferProgress&) override { return true; }
};

// The exchange set-up in one process: work folders below root (named by a settings file in
// NORVANE_SETTINGS), the shared state pointed at the server domain with its credentials.
class ExchangeBench {
 public:
  ExchangeBench(const std::filesystem::path& root, std::string domain, std::string user,
                std::string password);
  ~ExchangeBench();

  // A fresh, loaded dialog for the next routine (the routines close it).
  void FreshDialog(const std::string& doc_name);
  // The work folder of type.
  std::filesystem::path WorkFolder(DocTypeCode type) const;
  // Closes every document the in-memory programs hold (so an open is not "already open").
  void CloseAllDocuments();

  MemoryOffice office;
  BenchUI ui;

 private:
  std::filesystem::path root_;
  std::string domain_, user_, password_;
};

// Writes the settings file naming the three work folders below root and points
// NORVANE_SETTINGS at it.
void UseWorkFolders(const std::filesystem::path& root);

// The benchmark documents (deterministic).
std::string WordDocument(std::size_t size);          // RTF rich in pictures
std::string WorkbookDocument(std::size_t size);      // XML Spreadsheet text with bytes above 127
std::string PresentationDocument(std::size_t size);  // incompressible binary

struct Case {
  const char* name;  // "save-word", ...
  DocTypeCode type;
  bool save;
  const char* doc_name;
};
const std::vector<Case>& Cases();

// Puts the case's document into its program as the active one (save) or makes sure the
// server holds it (open: run the save case first); then runs the routine once.
void Prepare(ExchangeBench& bench, const Case& c, std::string document);
void RunRoutine(ExchangeBench& bench, const Case& c);

}  // namespace norvane::bench
