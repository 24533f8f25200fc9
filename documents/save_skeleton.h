// The save every document type makes: the type finds its document, has its program save it into
// the work folder, reads what the program wrote and encodes it for the wire; the skeleton does
// the rest the same way for all (the name check, the progress steps and their Cancel, the
// store, the record, the title and every message).
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base64/base64.h"
#include "documents/exchange_steps.h"
#include "documents/progress_steps.h"
#include "documents/session.h"
#include "support/utilities.h"

namespace norvane::exchange {

// What one document type fills into SaveToServer.
template <typename Document>
class SaveSteps {
 public:
  virtual ~SaveSteps() = default;
  // The document to save; nullptr once the user is told why there is none (the save is over).
  virtual std::shared_ptr<Document> Find(const ExchangeContext& context) = 0;
  // The program's own save of document as file; runs beside the user interface.
  virtual void SaveAs(Document& document, const std::string& file) = 0;
  // The path of the file the program wrote (it may have added an extension); nullopt once the
  // user is told why it cannot be used (the save is over).
  virtual std::optional<std::string> SavedFile(const ExchangeContext& context) = 0;
  // Takes in what the program wrote at path; false when it is empty.
  virtual bool Read(const std::string& path) = 0;
  // The document's own size, as Read found it; 0 unknown.
  virtual std::uint64_t Size() const = 0;
  // The text sent to the server, from what Read took in; runs beside the user interface.
  virtual std::string Encode(const std::string& path) = 0;
};

// Steps of a type whose program writes the very bytes it sends, encoded (workbooks,
// presentations): Read takes the whole file, TakeBytes hands it to Encode once.
template <typename Document>
class WholeFileSaveSteps : public SaveSteps<Document> {
 public:
  bool Read(const std::string& path) override {
    bytes_ = LoadBinaryFile(path);
    size_ = bytes_.size();
    return !bytes_.empty();
  }
  std::uint64_t Size() const override { return size_; }

 protected:
  // What Read took in, moved out; "" after the first call.
  std::string TakeBytes() { return std::move(bytes_); }

 private:
  std::string bytes_;
  std::uint64_t size_ = 0;  // kept: Size is asked after Encode took the bytes
};

// The steps of a save after the name check; false when the dialog should stay open (nothing
// was stored: cancelled, or the server did not store it).
template <typename Document>
bool SaveActive(const ExchangeContext& context, DocTypeCode type, SaveSteps<Document>& steps) {
  UserInterface& ui = context.ui;
  const std::shared_ptr<Document> document = steps.Find(context);
  if (!document) return true;
  if (!ReportStep(ui, ProgressStep::kPreparing)) {
    ReportCancelledSave(context);
    return false;
  }
  // The program's own save runs beside the user interface, so a long one shows the progress
  // window; it cannot stop halfway safely, so its Cancel is off.
  RunStep(ui, ProgressStep::kPreparing, nullptr,
          [&steps, &document, file = context.work_folder + context.DocName] {
            steps.SaveAs(*document, file);
          });
  const std::optional<std::string> path = steps.SavedFile(context);
  if (!path) return true;
  const auto empty = [&] {
    Warn(ui, "The saved file " + QuotedName(*path) +
                 " is empty: nothing was sent to the Tavrel server.");
    return true;
  };
  if (!steps.Read(*path)) return empty();
  bool cancelled = false;
  const std::string content = RunStep(ui, ProgressStep::kPreparing, &cancelled,
                                      [&steps, &path] { return steps.Encode(*path); });
  if (cancelled) {
    ReportCancelledSave(context);
    return false;
  }
  if (content.empty()) return empty();
  const std::optional<std::string> digest = StoreWithDigest(context, content, type, steps.Size());
  if (!digest) return false;
  AfterStored(context, std::filesystem::path(*path).filename().string(), *document, type, *digest);
  return true;
}

// Saves the active document of a type to the context's folder and name. noun names it in the
// failure message ("The workbook"). True when the exchange is over (the dialog closes), false
// when the user may choose again; failures are told to the user, never thrown.
template <typename Document>
bool SaveToServer(const ExchangeContext& context, DocTypeCode type, const std::string& noun,
                  SaveSteps<Document>& steps) {
  BusyPointer busy(context.ui);
  const std::string& name = context.DocName;
  if (!CheckLocalName(context.ui, name)) return false;  // the user may type another name
  try {
    if (!SaveActive(context, type, steps)) return false;
  } catch (const std::exception& e) {
    ReportFailure(context.ui, noun + " " + QuotedName(name) + " was not saved on the Tavrel server",
                  e);
  }
  return true;
}

}  // namespace norvane::exchange
