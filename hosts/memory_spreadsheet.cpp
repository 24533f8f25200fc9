/*
 * Adapts a shared MemoryProgram to the SpreadsheetApplication and Workbook interfaces. Application
 * answers counts, lookups, opening and visibility from the program and wraps each MemoryDocument
 * it gets back in a new Book. Book sends its own calls for that one document back to the same
 * program. Both hold the program by shared pointer, so every wrapper made from one application
 * acts on the same program state. No wrapper is cached: two lookups of the same document give two
 * distinct Book objects over it.
 */
#include "hosts/memory_spreadsheet.h"

namespace norvane {
namespace {

class Book : public Workbook {
 public:
  Book(std::shared_ptr<MemoryProgram> program, std::shared_ptr<MemoryDocument> doc)
      : program_(std::move(program)), doc_(std::move(doc)) {}
  std::string Name() override { return doc_->name; }
  std::string Path() override { return doc_->folder; }
  std::string FullName() override { return doc_->FullName(); }
  void SaveAs(const std::string& file_name, int file_format, int access_mode) override {
    // Only the XML Spreadsheet format is accepted; any other number throws before anything is
    // logged or written, so the program never sees the save.
    if (file_format != kFileFormatXmlSpreadsheet)
      throw HostError("spreadsheet: save format " + std::to_string(file_format) +
                      " is not supported");
    // The access mode is only logged; it is not passed on to the program's SaveAs.
    program_->Log("access mode " + std::to_string(access_mode));
    program_->SaveAs(*doc_, file_name, file_format);
  }
  void Activate() override { program_->Activate(*doc_); }
  void SetTitle(const std::string& title) override { program_->SetTitle(*doc_, title); }
  void SetModified(bool modified) override { program_->SetModified(*doc_, modified); }

 private:
  std::shared_ptr<MemoryProgram> program_;
  std::shared_ptr<MemoryDocument> doc_;
};

class Application : public SpreadsheetApplication {
 public:
  explicit Application(std::shared_ptr<MemoryProgram> program) : program_(std::move(program)) {}
  int WorkbooksCount() override { return static_cast<int>(program_->Documents().size()); }
  std::shared_ptr<Workbook> WorkbookAt(int index) override { return Wrap(program_->At(index)); }
  std::shared_ptr<Workbook> ActiveWorkbook() override { return Wrap(program_->ActiveOrThrow()); }
  std::shared_ptr<Workbook> OpenWorkbook(const std::string& path, bool read_only) override {
    return Wrap(program_->Open(path, read_only));
  }
  void SetVisible(bool visible) override { program_->SetVisible(visible); }

 private:
  std::shared_ptr<Workbook> Wrap(std::shared_ptr<MemoryDocument> doc) {
    return std::make_shared<Book>(program_, std::move(doc));
  }
  std::shared_ptr<MemoryProgram> program_;
};

}  // namespace

std::shared_ptr<SpreadsheetApplication> MakeMemorySpreadsheetApplication(
    std::shared_ptr<MemoryProgram> program) {
  // Counts every application object made from this program, before the object exists.
  ++program->applications_created;
  program->Log("new application object");
  return std::make_shared<Application>(std::move(program));
}

}  // namespace norvane
