// open and save: what the office add-ins do, from the command line. A Tavrel object with the
// chosen DocType runs XMLOpen or XMLSaveAs against an office program chosen by --host. Without
// --answers the dialog's windows are shown on the display; with it the dialog is driven by a
// small file of answers, one step a line:
//
//   domain TEXT | user TEXT | password TEXT | save-password   fill the Connection page
//   login                                                     press Login
//   cd NAME | open NAME | save NAME                           type NAME, press Open/Save
//   answer yes|no                                             the answer to the next question
//   choose ANSWER|cancel                                      the answer to the next choice
//   cancel                                                    press Cancel
//
// Blank lines and lines starting with "#" are skipped. Messages go to standard error.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/store_back.h"
#include "automation/tavrel.h"
#include "cli/command_support.h"
#include "cli/commands.h"
#include "dialog/context.h"
#include "dialog/dialog_ui.h"
#include "dialog/open_dialog.h"
#include "documents/host_interfaces.h"
#include "documents/session.h"
#include "hosts/memory_office.h"
#include "hosts/memory_presentation.h"
#include "hosts/memory_spreadsheet.h"
#include "platform/console_ui.h"
#include "platform/display.h"
#include "platform/user_interface.h"
#include "transform/file_io.h"
#ifdef NORVANE_OFFICE_HOST
#include "hosts/libreoffice/libreoffice.h"
#endif
#ifdef NORVANE_WITH_QT
#include "qtview/qt_session.h"
#endif

namespace norvane::cli {
namespace {

struct Step {
  std::string verb;
  std::string value;
  int line = 0;
};

// Reads the answers file; throws CommandFailed naming the line of an unknown step.
std::vector<Step> ReadAnswers(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw CommandFailed("Unable to read the answers file " + path);
  static const std::vector<std::string> kWithValue = {"domain", "user", "password", "cd",
                                                      "open",   "save", "answer",   "choose"};
  static const std::vector<std::string> kWithout = {"login", "save-password", "cancel"};
  std::vector<Step> steps;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text[start] == '#') continue;
    const auto end = text.find_first_of(" \t", start);
    Step step{text.substr(start, end - start), "", line};
    if (end != std::string::npos) {
      const auto value = text.find_first_not_of(" \t", end);
      if (value != std::string::npos) step.value = text.substr(value);
    }
    const bool takes_value =
        std::find(kWithValue.begin(), kWithValue.end(), step.verb) != kWithValue.end();
    const bool bare = std::find(kWithout.begin(), kWithout.end(), step.verb) != kWithout.end();
    if (!takes_value && !bare)
      throw CommandFailed(path + ":" + std::to_string(line) + ": unknown step \"" + step.verb +
                          "\"");
    if (step.verb == "answer" && step.value != "yes" && step.value != "no")
      throw CommandFailed(path + ":" + std::to_string(line) + ": answer must be yes or no");
    steps.push_back(step);
  }
  return steps;
}

// The console, with the dialog's user played by the answers file.
class AnsweringConsole : public ConsoleUI, public DialogUI {
 public:
  explicit AnsweringConsole(std::vector<Step> steps) {
    for (Step& s : steps) {
      if (s.verb == "answer")
        answers_.push_back(s.value == "yes" ? MessageAnswer::kYes : MessageAnswer::kNo);
      else if (s.verb == "choose")
        choices_.push_back(s.value);
      else
        steps_.push_back(std::move(s));
    }
  }

  MessageAnswer MessageBox(const std::string& text, int style, const std::string& title) override {
    ConsoleUI::MessageBox(text, style, title);
    if ((style & kYesNo) != kYesNo) return MessageAnswer::kOk;
    if (answers_.empty()) {
      std::cerr << "(no answer left in the answers file: No)\n";
      return MessageAnswer::kNo;
    }
    const MessageAnswer a = answers_.front();
    answers_.pop_front();
    std::cerr << (a == MessageAnswer::kYes ? "(Yes)\n" : "(No)\n");
    return a;
  }

  // The answer the next "choose" step names (its caption without "&"); none left, "cancel" or
  // a caption the question does not offer: nullopt.
  std::optional<int> AskChoice(const std::string& text, const std::vector<std::string>& answers,
                               const std::string& title) override {
    ConsoleUI::AskChoice(text, answers, title);
    if (choices_.empty()) {
      std::cerr << "(no choice left in the answers file: cancel)\n";
      return std::nullopt;
    }
    const std::string wanted = choices_.front();
    choices_.pop_front();
    for (std::size_t i = 0; i < answers.size(); ++i) {
      std::string caption;
      for (const char c : answers[i])
        if (c != '&') caption += c;
      if (caption == wanted) {
        std::cerr << "(" << caption << ")\n";
        return static_cast<int>(i);
      }
    }
    std::cerr << "(cancel)\n";
    return std::nullopt;
  }

  void DialogClosed(OpenDialog&) override {}
  void ShowAbout(AboutBox&) override {}
  void ShowModal(OpenDialog& d) override {
    while (!steps_.empty() && d.IsLoaded()) {
      const Step step = steps_.front();
      steps_.pop_front();
      if (step.verb == "domain")
        d.UrlDomainCombo.text = step.value;
      else if (step.verb == "user")
        d.UsernameText.text = step.value;
      else if (step.verb == "password")
        d.PasswordText.text = step.value;
      else if (step.verb == "save-password")
        d.SavePwdCheck.value = 1;
      else if (step.verb == "login")
        d.LogInButton_Click();
      else if (step.verb == "cancel")
        d.Cancel_Click();
      else {  // cd, open, save: the name typed, the button pressed
        d.FilenameText.text = step.value;
        d.OpenButton_Click();
      }
    }
    if (d.IsLoaded()) std::cerr << "The dialog was left open at the end of the answers.\n";
    if (!steps_.empty())
      std::cerr << "The dialog closed before line " << steps_.front().line
                << " of the answers; the rest was not used.\n";
  }

 private:
  std::deque<Step> steps_;
  std::deque<MessageAnswer> answers_;
  std::deque<std::string> choices_;
};

// The office programs open and save use unless --host says otherwise: the installed office,
// else the in-memory programs.
std::string DefaultHost() {
#ifdef NORVANE_OFFICE_HOST
  if (!OfficeProgram().empty()) return "libreoffice";
#endif
  return "memory";
}

struct DocumentOptions {
  int type = doctype::kWord;
  std::string parent_window;  // X11 window id the dialog belongs to; "" none
  std::string host = DefaultHost();
  std::string answers;
  std::string document;     // save: the file the office program holds as its active document
  bool store_back = false;  // save: back to where the document's record says it came from
};

constexpr const char* kAnswersFormat =
    "The answers file plays the dialog's user, one step a line:\n"
    "  domain TEXT | user TEXT | password TEXT | save-password   fill the Connection page\n"
    "  login                                                     press Login\n"
    "  cd NAME | open NAME | save NAME                           type NAME, press Open/Save\n"
    "  answer yes|no                                             answer the next question\n"
    "  choose ANSWER|cancel                                      answer the next choice\n"
    "  cancel                                                    press Cancel\n"
    "Blank lines and lines starting with # are skipped.";

void AddShared(CLI::App* command, DocumentOptions& o) {
  command->footer(kAnswersFormat);
  command
      ->add_option("--type", o.type,
                   "document type: 100 word, 200 workbook, 300 presentation, 400 PDF")
      ->check(CLI::IsMember({100, 200, 300, 400}));
  command
      ->add_option("--host", o.host,
                   "office programs: libreoffice (Writer, Calc, Impress of the office at "
                   "$NORVANE_OFFICE, started when none answers) or memory (prints what it is "
                   "asked to do)")
      ->check(CLI::IsMember({"memory", "libreoffice"}))
      ->capture_default_str();
  command
      ->add_option("--parent-window", o.parent_window,
                   "X11 window id (decimal or 0x hex) of the window the dialog belongs to: it "
                   "stays above that window and opens centred on it; SIGUSR1 brings it to the "
                   "front")
      ->check([](const std::string& id) {
        return ParseWindowId(id) ? std::string() : std::string("not an X11 window id: ") + id;
      });
  command->add_option("--answers", o.answers,
                      "file of answers that plays the dialog's user ($NORVANE_ANSWERS when not "
                      "given); without either the dialog is shown on the display");
}

// Ends the command as the dialog closed: done, failed (the user was told why) or cancelled
// (Cancel, Escape, the window closed without a choice).
void EndAsTheDialogDid(DialogOutcome outcome) {
  switch (outcome) {
    case DialogOutcome::kDone:
      return;
    case DialogOutcome::kFailed:
      throw CommandEnded(kFailed);
    case DialogOutcome::kCancelled:
    case DialogOutcome::kNone:
      throw CommandEnded(kCancelled);
  }
}

#ifdef NORVANE_WITH_LIBREOFFICE
// A failure of an office program as the command's reason: its plain words, then the program's
// own text on a line of its own.
[[noreturn]] void FailWith(const std::string& message, const std::exception& e) {
  const std::string details = DetailsOf(e);
  throw CommandFailed(details.empty() ? message : message + "\n" + details);
}
#endif

// The file of --document: a path, or a file URL ("file:///..." with %XX escapes).
std::string DocumentPath(const std::string& document) {
  constexpr std::string_view kScheme = "file://";
  if (document.compare(0, kScheme.size(), kScheme) != 0) return document;
  const std::string encoded = document.substr(kScheme.size());
  if (encoded.empty() || encoded[0] != '/')
    throw CommandFailed("Only a local file can be stored back: " + document);
  const auto hex = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isxdigit(u)) return -1;
    return std::isdigit(u) ? u - '0' : std::tolower(u) - 'a' + 10;
  };
  std::string path;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      path += encoded[i];
      continue;
    }
    const int high = i + 2 < encoded.size() ? hex(encoded[i + 1]) : -1;
    const int low = i + 2 < encoded.size() ? hex(encoded[i + 2]) : -1;
    if (high < 0 || low < 0 || (high == 0 && low == 0))
      throw CommandFailed("Not a file URL: " + document);
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return path;
}

// save --store-back: the document comes to the front in its program, then goes back to its
// server. Ends the command with kFailed or kCancelled when it did not get there.
void RunStoreBack(const DocumentOptions& o) {
  if (o.document.empty()) throw CommandEnded(kUsage, "--store-back needs --document");
  const std::string path = DocumentPath(o.document);
  const HostFactories& hosts = Session().office.hosts;
  const auto type = static_cast<DocTypeCode>(o.type);
  try {
    if (type == doctype::kSpreadsheet)
      hosts.spreadsheet()->OpenWorkbook(path, false)->Activate();
    else if (type == doctype::kPresentation)
      hosts.presentation()->OpenPresentation(path, false, false, true);
    else
      hosts.word()->OpenDocument(path, false)->Activate();
  } catch (const std::exception& e) {
    throw CommandFailed("The document " + path + " is not open in the office: " + e.what());
  }
  switch (StoreBack(type, path)) {
    case StoreBackOutcome::kStored:
      return;
    case StoreBackOutcome::kCancelled:
      throw CommandEnded(kCancelled);
    case StoreBackOutcome::kFailed:
      throw CommandEnded(kFailed);
  }
}

// What open and save do the same in every office: a store-back, or an open through a Tavrel
// object. False for a save that shows the dialog, which each office prepares its own way.
bool StoredBackOrOpened(const DocumentOptions& o, bool save) {
  if (save && o.store_back) {
    RunStoreBack(o);
    return true;
  }
  if (save) return false;
  Tavrel tavrel;
  tavrel.DocType = static_cast<DocTypeCode>(o.type);
  tavrel.XMLOpen();
  return true;
}

#ifdef NORVANE_WITH_LIBREOFFICE
// open and save with Writer, Calc or Impress; save --document first opens the file there and
// brings it to the front, so that it is the document saved.
void RunInOffice(const DocumentOptions& o, bool save) {
  std::shared_ptr<OfficeLink> link;
  try {
    link = ReachOffice(OfficeConnectionString());
  } catch (const HostError& e) {
    FailWith(e.what(), e);
  }
  HostFactories& hosts = Session().office.hosts;
  hosts = OfficeFactories(link);
  if (StoredBackOrOpened(o, save)) return;
  try {
    if (!o.document.empty() && o.type == doctype::kWord)
      hosts.word()->OpenDocument(o.document, false)->Activate();
    if (!o.document.empty() && o.type == doctype::kSpreadsheet)
      hosts.spreadsheet()->OpenWorkbook(o.document, false)->Activate();
    if (!o.document.empty() && o.type == doctype::kPresentation)
      hosts.presentation()->OpenPresentation(o.document, false, false, true);
  } catch (const HostError& e) {
    FailWith("LibreOffice could not open " + o.document + ": " + e.what(), e);
  }
  Tavrel tavrel;
  tavrel.DocType = static_cast<DocTypeCode>(o.type);
  tavrel.XMLSaveAs(o.type == doctype::kSpreadsheet ? hosts.spreadsheet() : nullptr,
                   o.type == doctype::kPresentation ? hosts.presentation() : nullptr);
}
#endif

// Runs work in a context of the command's own (ui nullptr: the interface already in place, the
// Qt windows). The context, with its dialog, session and office links, is gone when this
// returns or throws; the outcome is the dialog's last.
DialogOutcome InOwnContext(UserInterface* ui, const std::function<void()>& work) {
  auto context = std::make_shared<Context>();
  context->ui = ui ? ui : InstalledUserInterface();
  {
    const ContextScope command(context);
    work();
  }
  return context->dialogs.last_outcome;
}

// open and save with the in-memory office, which logs its steps on standard output.
void RunInMemoryOffice(const DocumentOptions& o, bool save, MemoryOffice& office) {
  Session().office.hosts = office.Factories();
  if (StoredBackOrOpened(o, save)) return;
  std::shared_ptr<MemoryProgram> program = o.type == doctype::kSpreadsheet    ? office.spreadsheet
                                           : o.type == doctype::kPresentation ? office.presentation
                                                                              : office.word;
  if (!o.document.empty()) {
    const std::filesystem::path file(o.document);
    program->Create(file.filename().string(), std::string(ReadWholeFile(o.document).view()));
  }
  Tavrel tavrel;
  tavrel.DocType = static_cast<DocTypeCode>(o.type);
  tavrel.XMLSaveAs(
      o.type == doctype::kSpreadsheet ? MakeMemorySpreadsheetApplication(office.spreadsheet)
                                      : nullptr,
      o.type == doctype::kPresentation ? MakeMemoryPresentationApplication(office.presentation)
                                       : nullptr);
}

void RunTavrel(const DocumentOptions& o, bool save, UserInterface* ui) {
#ifdef NORVANE_WITH_LIBREOFFICE
  if (o.host == "libreoffice") {
    DialogOutcome outcome = DialogOutcome::kNone;
    try {
      outcome = InOwnContext(ui, [&] { RunInOffice(o, save); });
    } catch (const HostError& e) {
      FailWith(e.what(), e);
    }
    EndAsTheDialogDid(outcome);
    return;
  }
#else
  if (o.host == "libreoffice") throw CommandFailed("This norvane was built without LibreOffice");
#endif
  MemoryOffice office;
  office.SetLog(&std::cout);
  DialogOutcome outcome = DialogOutcome::kNone;
  try {
    outcome = InOwnContext(ui, [&] { RunInMemoryOffice(o, save, office); });
  } catch (...) {
    std::cout.flush();
    throw;
  }
  std::cout.flush();
  // A store-back ends by its own outcome, thrown when it did not store.
  if (!(save && o.store_back)) EndAsTheDialogDid(outcome);
}

#ifdef NORVANE_DESKTOP_PROGRAM
// norvane-desktop: next to this program (the build tree), else where the install puts it.
std::filesystem::path DesktopProgram() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw CommandFailed("Unable to find where norvane is: " + error.message());
  const std::filesystem::path candidates[] = {
      self.parent_path() / NORVANE_DESKTOP_PROGRAM,
      (self.parent_path() / NORVANE_DESKTOP_INSTALLED).lexically_normal()};
  for (const std::filesystem::path& program : candidates)
    if (::access(program.c_str(), X_OK) == 0) return program;
  throw CommandFailed("The dialog's windows and the office need " + candidates[1].string() +
                      ", which is not installed");
}

// The same command line, run by norvane-desktop in place of this process.
[[noreturn]] void RunDesktopProgram() {
  const std::filesystem::path program = DesktopProgram();
  std::vector<char*> argv(CommandLine().begin(), CommandLine().end());
  argv.front() = const_cast<char*>(program.c_str());
  argv.push_back(nullptr);
  std::cout.flush();
  std::fflush(nullptr);
  ::execv(program.c_str(), argv.data());
  throw CommandFailed("Unable to start " + program.string() + ": " + std::strerror(errno));
}

// Whether this open or save needs what only norvane-desktop has.
bool NeedsDesktop(const DocumentOptions& o) {
#ifdef NORVANE_OFFICE_HOST
  if (o.host == "libreoffice") return true;
#endif
#ifdef NORVANE_DESKTOP_WINDOWS
  if (o.answers.empty() && DisplayAvailable()) return true;
#endif
  return false;
}
#endif

void Run(DocumentOptions o, bool save) {
  // SIGUSR1 asks the dialog to come forward; one that comes before the dialog's windows are up
  // (also across the exec of the program with the windows) must not end the command.
  std::signal(SIGUSR1, SIG_IGN);
  if (const char* env = std::getenv("NORVANE_ANSWERS"); o.answers.empty() && env && *env)
    o.answers = env;
#ifdef NORVANE_DESKTOP_PROGRAM
  if (NeedsDesktop(o)) RunDesktopProgram();
#endif
  if (o.answers.empty()) {
#ifdef NORVANE_WITH_QT
    const WindowId parent =
        o.parent_window.empty() ? 0 : ParseWindowId(o.parent_window).value_or(0);
    if (qtview::RunWithQtIfDisplay([&] { RunTavrel(o, save, nullptr); }, parent)) return;
#endif
    if (save && o.store_back) {
      // With the credentials at hand a store back needs no dialog; a question is cancelled.
      ConsoleUI console;
      RunTavrel(o, save, &console);
      return;
    }
    throw CommandFailed("No display to show the dialog on: give its steps with --answers FILE");
  }
  AnsweringConsole console(ReadAnswers(o.answers));
  RunTavrel(o, save, &console);
}

}  // namespace

void AddDocumentCommands(CLI::App& app) {
  auto open = std::make_shared<DocumentOptions>();
  CLI::App* open_cmd = app.add_subcommand(
      "open", "Open a document from the Tavrel server into the office program, as XMLOpen does");
  AddShared(open_cmd, *open);
  open_cmd->callback([open] { Run(*open, false); });

  auto save = std::make_shared<DocumentOptions>();
  CLI::App* save_cmd = app.add_subcommand(
      "save", "Save the office program's active document on the Tavrel server, as XMLSaveAs does");
  AddShared(save_cmd, *save);
  save_cmd->add_option("--document", save->document,
                       "file to save: with --host libreoffice it is opened in the office "
                       "first; with memory the in-memory program holds it as its active "
                       "document");
  save_cmd->add_flag("--store-back", save->store_back,
                     "store --document (a work copy, as a path or file URL) back to the server, "
                     "folder and name it was opened from, after checking that nobody replaced "
                     "the server's copy meanwhile; exit status 3 when the user cancels");
  save_cmd->callback([save] { Run(*save, true); });
}

}  // namespace norvane::cli
