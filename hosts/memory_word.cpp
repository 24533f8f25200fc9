/*
 * Adapts a shared MemoryProgram to the WordApplication and WordDocument interfaces. Application
 * answers counts and lookups from the program and wraps each MemoryDocument it returns in a new
 * Document forwarder. Document sends activation, closing, title, modified flag and saves of its
 * one document back to the same program. A document here can close itself, and its save takes no
 * access mode.
 */
#include "hosts/memory_word.h"

namespace norvane {
namespace {

class Document : public WordDocument {
 public:
  Document(std::shared_ptr<MemoryProgram> program, std::shared_ptr<MemoryDocument> doc)
      : program_(std::move(program)), doc_(std::move(doc)) {}
  std::string Name() override { return doc_->name; }
  std::string Path() override { return doc_->folder; }
  void SaveAs(const std::string& file_name, int file_format) override {
    // Only RTF is accepted; any other format throws before the program is reached.
    if (file_format != kFileFormatRtf)
      throw HostError("word: save format " + std::to_string(file_format) + " is not supported");
    program_->SaveAs(*doc_, file_name, file_format);
  }
  void Activate() override { program_->Activate(*doc_); }
  void Close() override { program_->Close(*doc_); }
  void SetTitle(const std::string& title) override { program_->SetTitle(*doc_, title); }
  void SetModified(bool modified) override { program_->SetModified(*doc_, modified); }

 private:
  std::shared_ptr<MemoryProgram> program_;
  std::shared_ptr<MemoryDocument> doc_;
};

class Application : public WordApplication {
 public:
  explicit Application(std::shared_ptr<MemoryProgram> program) : program_(std::move(program)) {}
  int DocumentsCount() override { return static_cast<int>(program_->Documents().size()); }
  std::shared_ptr<WordDocument> Document(int index) override { return Wrap(program_->At(index)); }
  std::shared_ptr<WordDocument> ActiveDocument() override {
    return Wrap(program_->ActiveOrThrow());
  }
  std::shared_ptr<WordDocument> OpenDocument(const std::string& path, bool read_only) override {
    return Wrap(program_->Open(path, read_only));
  }
  void SetVisible(bool visible) override { program_->SetVisible(visible); }

 private:
  std::shared_ptr<WordDocument> Wrap(std::shared_ptr<MemoryDocument> doc) {
    // The elaborated "class Document" is needed because the member function Document above hides
    // the class name inside Application.
    return std::make_shared<class Document>(program_, std::move(doc));
  }
  std::shared_ptr<MemoryProgram> program_;
};

}  // namespace

std::shared_ptr<WordApplication> MakeMemoryWordApplication(std::shared_ptr<MemoryProgram> program) {
  // Counts every application object made from this program, before the object exists.
  ++program->applications_created;
  program->Log("new application object");
  return std::make_shared<Application>(std::move(program));
}

}  // namespace norvane
