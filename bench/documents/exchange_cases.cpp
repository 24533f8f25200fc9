/*
 * Supplies what both exchange benchmarks share: a scratch settings file with work folders, an
 * ExchangeBench that puts in-memory office programs into the process-wide session, generators for
 * the three kinds of document, the fixed list of cases, and the two steps of every measurement.
 * Prepare must run before RunRoutine: it closes every open document and, for a save, creates the
 * one to be saved. RunRoutine then fills a fresh dialog, runs the routine that matches the case,
 * and throws if the routine showed a message or left the dialog loaded.
 */
#include "bench/documents/exchange_cases.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "bench/transform/sample_documents.h"
#include "dialog/context.h"
#include "dialog/open_dialog.h"
#include "documents/routines.h"
#include "hosts/memory_presentation.h"
#include "hosts/memory_spreadsheet.h"

namespace norvane::bench {
namespace fs = std::filesystem;

// Writes an install path for the product and for each of three add-ins, creates each add-in's work
// folder and a history folder, and points NORVANE_SETTINGS at the file, overwriting any earlier
// value.
void UseWorkFolders(const fs::path& root) {
  const fs::path install = root / "install";
  std::ofstream settings(root / "settings.ini");
  settings << "[Software\\Belvano\\Norvane]\nInstallPath=" << install.string() << "\n";
  for (const char* addin : {"Quenta", "Ledra", "Vistan"}) {
    fs::create_directories(install / addin / "work");
    settings << "[Software\\Belvano\\Norvane\\" << addin
             << "]\nInstallPath=" << (install / addin).string() << "\n";
  }
  fs::create_directories(install / "history");
  ::setenv("NORVANE_SETTINGS", (root / "settings.ini").c_str(), 1);
}

ExchangeBench::ExchangeBench(const fs::path& root, std::string domain, std::string user,
                             std::string password)
    : root_(root),
      domain_(std::move(domain)),
      user_(std::move(user)),
      password_(std::move(password)) {
  // Folders and the settings variable are in place before the context is reset and the in-memory
  // programs' factories go into the session.
  UseWorkFolders(root_);
  ResetContext();
  SetUserInterface(&ui);
  Session().office.hosts = office.Factories();
}

ExchangeBench::~ExchangeBench() {
  ResetContext();
}

// Drops any dialog a previous run left, loads a new one and fills it as a user would; the document
// name and the root server folder go into the session.
void ExchangeBench::FreshDialog(const std::string& doc_name) {
  DocumentSession& s = Session();
  Dialogs().dialog.reset();
  OpenDialog& d = LoadDialog();
  d.UrlDomainCombo.text = domain_;
  d.UsernameText.text = user_;
  d.PasswordText.text = password_;
  s.CurDocName = doc_name;
  s.CurServerDir = "/";
}

fs::path ExchangeBench::WorkFolder(DocTypeCode type) const {
  // Any type that is not a spreadsheet or presentation takes the word add-in's folder, matching
  // ProgramOf and World::Document.
  const char* addin = type == doctype::kSpreadsheet    ? "Ledra"
                      : type == doctype::kPresentation ? "Vistan"
                                                       : "Quenta";
  return root_ / "install" / addin / "work";
}

void ExchangeBench::CloseAllDocuments() {
  // Closes the last document until none remain, calling Documents() again on each pass because
  // Close changes that list.
  for (const auto& program : {office.word, office.spreadsheet, office.presentation})
    while (!program->Documents().empty()) program->Close(*program->Documents().back());
}

std::string WordDocument(std::size_t size) {
  return PictureRichRtf(size);
}

std::string WorkbookDocument(std::size_t size) {
  std::string book =
      "<?xml version=\"1.0\"?>\r\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:"
      "spreadsheet\">\r\n<Worksheet ss:Name=\"Sheet1\"><Table>\r\n";
  book.reserve(size + 4096);
  WordSource words;
  // Rows of six string cells are added until the size is reached, so the last row may go past it,
  // which the extra 4096 reserved bytes cover. Each cell holds a word, UTF-8 é and € and the row
  // number, giving the Windows-1252 conversion non-ASCII work.
  for (unsigned row = 0; book.size() < size; ++row) {
    book += "<Row>";
    for (int cell = 0; cell < 6; ++cell) {
      book += "<Cell><Data ss:Type=\"String\">";
      book += words.Word();
      book += " Caf\xC3\xA9 \xE2\x82\xAC";
      book += std::to_string(row);
      book += "</Data></Cell>";
    }
    book += "</Row>\r\n";
  }
  book += "</Table></Worksheet></Workbook>\r\n";
  return book;
}

std::string PresentationDocument(std::size_t size) {
  std::string deck(size, '\0');
  // Fixed seed, so every run and every child process gets identical bytes.
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (std::size_t i = 0; i < size; i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Writes the state's eight bytes low byte first; the bound on i + b stops at size when it is
    // not a multiple of 8.
    for (std::size_t b = 0; b < 8 && i + b < size; ++b)
      deck[i + b] = static_cast<char>(state >> (8 * b));
  }
  return deck;
}

const std::vector<Case>& Cases() {
  // Each open case uses the same document name as its save, so BM_Exchange can store the document
  // first by running the save.
  static const std::vector<Case> kCases = {
      {"save-word", doctype::kWord, true, "big.rtf"},
      {"open-word", doctype::kWord, false, "big.rtf"},
      {"save-workbook", doctype::kSpreadsheet, true, "big.xml"},
      {"open-workbook", doctype::kSpreadsheet, false, "big.xml"},
      {"save-presentation", doctype::kPresentation, true, "big.ppt"},
      {"open-presentation", doctype::kPresentation, false, "big.ppt"},
  };
  return kCases;
}

namespace {

std::shared_ptr<MemoryProgram> ProgramOf(ExchangeBench& bench, DocTypeCode type) {
  return type == doctype::kSpreadsheet    ? bench.office.spreadsheet
         : type == doctype::kPresentation ? bench.office.presentation
                                          : bench.office.word;
}

}  // namespace

// Takes the document by value so a caller can move it in, leaving the office program with the only
// copy.
void Prepare(ExchangeBench& bench, const Case& c, std::string document) {
  bench.CloseAllDocuments();
  if (!c.save) return;
  ProgramOf(bench, c.type)->Create("Untitled", std::move(document));
  OfficePrograms& s = Session().office;
  // Spreadsheet and presentation routines reach their program through the session's caller
  // application, so it points at the in-memory one.
  if (c.type == doctype::kSpreadsheet)
    s.CallerXLApp = MakeMemorySpreadsheetApplication(bench.office.spreadsheet);
  if (c.type == doctype::kPresentation)
    s.CallerPPTApp = MakeMemoryPresentationApplication(bench.office.presentation);
}

void RunRoutine(ExchangeBench& bench, const Case& c) {
  bench.FreshDialog(c.doc_name);
  // Counts messages before the routine, so any message it shows counts as a failure.
  const int before = bench.ui.messages;
  OpenDialog& d = *Dialogs().dialog;
  switch (c.type) {
    case doctype::kSpreadsheet:
      d.RunRoutine(c.save ? SaveExcelFile : OpenExcelFile, d.XLWORKDIR);
      break;
    case doctype::kPresentation:
      d.RunRoutine(c.save ? SavePPTFile : OpenPPTFile, d.PPTWORKDIR);
      break;
    default:
      d.RunRoutine(c.save ? SaveWordFile : OpenWordFile, d.WORDWORKDIR);
      break;
  }
  if (bench.ui.messages != before)
    throw std::runtime_error(std::string(c.name) + ": the routine reported a failure");
  if (d.IsLoaded()) throw std::runtime_error(std::string(c.name) + ": the dialog stayed open");
}

}  // namespace norvane::bench
