// Presentations: saved into the work folder and sent as Base64 inside a ppt envelope; fetched in
// that envelope, decoded into the work folder and opened in the presentation program.
#include <filesystem>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string_view>

#include "base64/base64.h"
#include "documents/exchange_steps.h"
#include "documents/host_interfaces.h"
#include "documents/presentation_envelope.h"
#include "documents/progress_steps.h"
#include "documents/routines.h"
#include "documents/save_skeleton.h"
#include "documents/work_copies.h"
#include "platform/user_interface.h"
#include "support/utilities.h"

namespace norvane {
namespace {
using namespace exchange;

constexpr int kEmbedFontsMixed = -2;

// PPTGlobal, created on first use; nullptr when no presentation program can be reached.
std::shared_ptr<PresentationApplication> PptApp(OfficePrograms& office) {
  if (!office.PPTGlobal && office.hosts.presentation)
    office.PPTGlobal = office.hosts.presentation();
  return office.PPTGlobal;
}

// The envelope around the Base64 text of a presentation file's bytes (which it releases).
std::string Envelope(std::string&& data) {
  // Encoded straight after the start tag, into room made once for the whole envelope.
  std::string content;
  content.reserve(kPresentationEnvelopeStart.size() + (data.size() + 2) / 3 * 4 +
                  kPresentationEnvelopeEnd.size());
  content.append(kPresentationEnvelopeStart);
  AppendToBase64(content, data);
  std::string().swap(data);
  content.append(kPresentationEnvelopeEnd);
  return content;
}

// Appends the texts below root, in document order, to out. Walked without recursion: the
// answer comes from outside and may nest as deep as it likes.
void AppendTexts(const pugi::xml_node& root, std::string& out) {
  pugi::xml_node node = root.first_child();
  while (node) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) out += node.value();
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != root && !node.next_sibling()) node = node.parent();
    node = node == root ? pugi::xml_node() : node.next_sibling();
  }
}

// Text content of an element: its one text child as it lies in the parsed buffer (no copy), or
// all texts below it joined in joined.
std::string_view TextOf(pugi::xml_node root, std::string& joined) {
  const pugi::xml_node first = root.first_child();
  if (first && !first.next_sibling() &&
      (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata))
    return first.value();
  AppendTexts(root, joined);
  return joined;
}

// The caller's active presentation, saved into the work folder and sent as Base64 in the
// envelope.
class PresentationSave : public WholeFileSaveSteps<Presentation> {
 public:
  std::shared_ptr<Presentation> Find(const ExchangeContext& context) override {
    app_ = context.office.CallerPPTApp;
    if (!app_) {
      Warn(context.ui, "No presentation program was handed over: nothing was saved.");
      return nullptr;
    }
    try {
      return app_->ActivePresentation();
    } catch (const HostError&) {
      Warn(context.ui, "There is no open presentation to save.");
      return nullptr;
    }
  }
  void SaveAs(Presentation& presentation, const std::string& file) override {
    presentation.SaveAs(file, kFileFormatPresentation, kEmbedFontsMixed);
  }
  std::optional<std::string> SavedFile(const ExchangeContext&) override {
    return app_->ActivePresentation()->FullName();
  }
  std::string Encode(const std::string&) override { return Envelope(TakeBytes()); }

 private:
  std::shared_ptr<PresentationApplication> app_;
};

// Decodes the envelope into the file at path. "" when written; else, with nothing written, the
// message that tells the user why the answer is not a presentation. Touches neither the user
// interface nor shared state, so it runs beside the user interface.
// The document's name as listed (for the messages), then the local path it is written to.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::string WriteFromEnvelope(std::string&& answer, const std::string& name,
                              const std::string& path) {
  try {
    // The envelope as this program and the server write it: decoded straight from the answer,
    // as the parse below would find its text, without parsing it.
    // Not flushed to the disk before the rename: the server keeps the document.
    if (const std::optional<std::string_view> text = PlainPresentationText(answer)) {
      SaveBinaryFileFromBase64(path, *text, {.sync = false});
      return "";
    }
  } catch (const Base64Error& e) {
    return "The presentation " + QuotedName(name) +
           " could not be decoded; nothing was written: " + e.what();
  }
  pugi::xml_document doc;
  // Parsed in place: the answer's own buffer holds the Base64 text the decoder reads.
  const pugi::xml_parse_result parsed = doc.load_buffer_inplace(
      answer.data(), answer.size(), pugi::parse_default, pugi::encoding_utf8);
  const pugi::xml_node root = doc.document_element();
  if (!parsed || !root) {
    // The exchange itself went well, so nobody has told the user yet why Open did nothing.
    return "The server's answer for " + QuotedName(name) +
           " is not a presentation (it is not well-formed XML): nothing was written.";
  }
  if (std::string_view(root.name()) != "ppt") {
    return "The server's answer for " + QuotedName(name) +
           " is not a presentation (its root element is " + root.name() + "): nothing was written.";
  }
  std::string joined;
  try {
    // Decoded piece by piece into the new file beside the old copy, then renamed over it.
    // Not flushed to the disk before the rename: the server keeps the document.
    SaveBinaryFileFromBase64(path, TextOf(root, joined), {.sync = false});
  } catch (const Base64Error& e) {
    return "The presentation " + QuotedName(name) +
           " could not be decoded; nothing was written: " + e.what();
  }
  return "";
}

}  // namespace

bool SavePPTFile(const ExchangeContext& context) {
  PresentationSave steps;
  return SaveToServer(context, doctype::kPresentation, "The presentation", steps);
}

bool OpenPPTFile(const ExchangeContext& context) {
  BusyPointer busy(context.ui);
  const std::string& name = context.DocName;
  if (!CheckLocalName(context.ui, name)) return false;
  try {
    const std::string path = context.work_folder + name;
    if (IsPPTOpen(context, name)) {
      context.ui.MessageBox(
          "The PowerPoint Presentation " + QuotedName(name) + "is already opened.", kExclamation);
      return false;
    }
    RemoveUnheldWorkCopies(context);
    // The Base64 decodes into the work copy while it arrives. Not flushed to the disk before
    // the rename: the server keeps the document.
    ArrivingPresentation arriving(path, ArrivingPresentation::Want::kFileAndDigest,
                                  {.sync = false});
    CallResult result = FetchFromServer(context, DocumentForm::kBase64, {.run = &arriving});
    if (!result.Answer().empty()) {
      const bool arrived = arriving.Commit(result);
      const std::string digest = arrived ? arriving.Digest() : Sha256Hex(result.Answer());
      // An answer that is no presentation leaves the dialog open for another choice.
      // Decoding and writing cannot stop halfway safely: its Cancel is off.
      const std::string problem =
          arrived ? std::string() : RunStep(context.ui, ProgressStep::kWriting, nullptr, [&] {
            return WriteFromEnvelope(std::move(result).TakeAnswer(), name, path);
          });
      if (!problem.empty()) {
        Warn(context.ui, problem);
        return false;
      }
      // The presentation program is one running instance: every new object reaches it.
      std::shared_ptr<Presentation> opened;
      const auto open = [&] {
        const HostFactories& hosts = context.office.hosts;
        if (!hosts.presentation) throw HostError("no presentation program is available");
        auto app = hosts.presentation();
        app->SetVisible(true);
        opened = app->OpenPresentation(path, false, false, true);
      };
      if (!OpenWithOneRetry(context.ui, name, open, [] {})) {
        DiscardWorkCopy(path);
        return true;
      }
      const ServerOrigin origin = OriginOf(context, doctype::kPresentation, digest);
      if (RecordOrigin(context.ui, path, origin)) ShowServerTitle(*opened, origin);
    }
  } catch (const std::exception& e) {
    ReportFailure(context.ui, "The presentation " + QuotedName(name) + " could not be opened", e);
  }
  return true;
}

bool IsPPTOpen(const ExchangeContext& context, const std::string& DocName) {
  try {
    auto app = PptApp(context.office);
    if (!app) return false;
    const std::string& workdir = context.work_folder;
    const int n = app->PresentationsCount();
    for (int i = 1; i <= n; ++i) {
      auto presentation = app->PresentationAt(i);
      if (presentation->Path() + "/" == workdir && presentation->Name() == DocName) return true;
    }
  } catch (const std::exception&) {
    // A program that cannot answer has nothing open.
  }
  return false;
}

}  // namespace norvane
