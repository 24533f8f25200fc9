/*
 * Provides the presentation program's application and document objects over one MemoryProgram.
 * Application hands out Slides wrappers for documents the program lists, opens or has in front.
 * Each Slides sends saving, title and modified state back to that program, which holds all the
 * shared state. Only kFileFormatPresentation can be saved; the font and window flags are only
 * logged.
 */
#include "hosts/memory_presentation.h"

namespace norvane {
namespace {

class Slides : public Presentation {
 public:
  Slides(std::shared_ptr<MemoryProgram> program, std::shared_ptr<MemoryDocument> doc)
      : program_(std::move(program)), doc_(std::move(doc)) {}
  std::string Name() override { return doc_->name; }
  std::string Path() override { return doc_->folder; }
  std::string FullName() override { return doc_->FullName(); }
  void SaveAs(const std::string& file_name, int file_format, int embed_true_type_fonts) override {
    // The format is checked before anything is logged or saved, so for a wrong format on_save does
    // not run and the document keeps its name and folder.
    if (file_format != kFileFormatPresentation)
      throw HostError("presentation: save format " + std::to_string(file_format) +
                      " is not supported");
    program_->Log("embed fonts " + std::to_string(embed_true_type_fonts));
    program_->SaveAs(*doc_, file_name, file_format);
  }
  void SetTitle(const std::string& title) override { program_->SetTitle(*doc_, title); }
  void SetModified(bool modified) override { program_->SetModified(*doc_, modified); }

 private:
  std::shared_ptr<MemoryProgram> program_;
  std::shared_ptr<MemoryDocument> doc_;
};

class Application : public PresentationApplication {
 public:
  explicit Application(std::shared_ptr<MemoryProgram> program) : program_(std::move(program)) {}
  // Counts whatever the program holds now, including documents created directly on it or opened
  // through another application object.
  int PresentationsCount() override { return static_cast<int>(program_->Documents().size()); }
  std::shared_ptr<Presentation> PresentationAt(int index) override {
    return Wrap(program_->At(index));
  }
  std::shared_ptr<Presentation> ActivePresentation() override {
    return Wrap(program_->ActiveOrThrow());
  }
  // untitled and with_window only appear in the log line, for example "untitled yes, window no";
  // the file is then opened like any other.
  std::shared_ptr<Presentation> OpenPresentation(const std::string& path, bool read_only,
                                                 bool untitled, bool with_window) override {
    program_->Log(std::string("untitled ") + (untitled ? "yes" : "no") + ", window " +
                  (with_window ? "yes" : "no"));
    return Wrap(program_->Open(path, read_only));
  }
  void SetVisible(bool visible) override { program_->SetVisible(visible); }

 private:
  std::shared_ptr<Presentation> Wrap(std::shared_ptr<MemoryDocument> doc) {
    return std::make_shared<Slides>(program_, std::move(doc));
  }
  std::shared_ptr<MemoryProgram> program_;
};

}  // namespace

// applications_created goes up by one on each call, not on each lookup made through an object;
// three ActivePresentation calls on one object leave it at 1.
std::shared_ptr<PresentationApplication> MakeMemoryPresentationApplication(
    std::shared_ptr<MemoryProgram> program) {
  ++program->applications_created;
  program->Log("new application object");
  return std::make_shared<Application>(std::move(program));
}

}  // namespace norvane
