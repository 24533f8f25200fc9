// What a window system gives the library: message boxes, input box, popup menu, pointer,
// desktop open and transfer progress. The Qt view, the command-line tool and the tests each
// implement it (the dialog's windows: dialog/dialog_ui.h); the caller's context holds the one in
// use (dialog/context.h), and the layers below the dialog are handed it.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace norvane {

// Message box styles, as the system's callers pass them; kDefaultButton2 makes the second
// button (No) the one Enter presses. kFromServer marks a text the server wrote (a fault): a
// window shows it as it is, a terminal escapes its line breaks, which could forge lines.
enum MessageStyle : int {
  kOkOnly = 0,
  kYesNo = 4,
  kExclamation = 48,
  kDefaultButton2 = 256,
  kFromServer = 1 << 24,
};
// A question whose Yes destroys something: the warning icon, and No unless the user moves.
inline constexpr int kDestructiveQuestion = kYesNo | kExclamation | kDefaultButton2;
// Message box answers.
enum class MessageAnswer { kOk, kYes, kNo };

// One item of a popup menu.
struct MenuItem {
  std::string caption;  // with "&" before the access key
  bool checked = false;
};

// The step of a long open or save that a progress report is about. kTransfer: one HTTP
// exchange, sending or receiving as its counts say.
enum class ProgressStep { kTransfer, kPreparing, kWriting };

// Progress of one step; totals are 0 when unknown.
struct TransferProgress {
  std::uint64_t sent = 0, send_total = 0;
  std::uint64_t received = 0, receive_total = 0;
  ProgressStep step = ProgressStep::kTransfer;
  // The document's own size when the exchange carries one (its wire form is larger); 0 unknown.
  std::uint64_t document_size = 0;
  bool can_cancel = true;  // false in a step that cannot stop safely
  // True while the reply carries a document (see DocumentForm): document_received is
  // then how much of it has come, in its own size. False: replies count in wire bytes only.
  bool receiving_document = false;
  std::uint64_t document_received = 0;
};

// How a document travels inside a reply, so that what has arrived can be counted in the
// document's own size: kText, its text (one byte a character, XML escapes undone); kBase64, the
// bytes that text decodes to; kNone, not counted.
enum class DocumentForm { kNone, kText, kBase64 };

// A failure that carries technical detail (a program's own text, an internal address) apart from
// its message in plain words; views show the detail in a Details part, never in its place.
class WithDetails {
 public:
  explicit WithDetails(std::string details = {}) : details_(std::move(details)) {}
  const std::string& Details() const { return details_; }

 private:
  std::string details_;
};
// The technical detail of a failure; "" when it carries none.
std::string DetailsOf(const std::exception& failure);

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // Shows text (UTF-8) with a style; title "" means the box has no title of its own.
  virtual MessageAnswer MessageBox(const std::string& text, int style,
                                   const std::string& title = "") = 0;
  // As MessageBox, with technical detail ("" none) shown apart from the text. Default: the box
  // without it, the detail on standard error.
  virtual MessageAnswer MessageBoxWithDetails(const std::string& text, int style,
                                              const std::string& details,
                                              const std::string& title = "");
  // Asks a question with answers of its own (captions with "&" before the access key); the
  // index of the answer chosen, or nullopt when the user cancels or cannot be asked (default).
  virtual std::optional<int> AskChoice(const std::string& text,
                                       const std::vector<std::string>& answers,
                                       const std::string& title = "") {
    (void)text, (void)answers, (void)title;
    return std::nullopt;
  }
  // Asks for a line of text, starting from text; nullopt when the user cancels.
  virtual std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                              const std::string& text = "") = 0;
  // Pops up a menu at (x, y) in the owner's coordinates; the chosen index, or nullopt.
  virtual std::optional<int> PopupMenu(const std::vector<MenuItem>& items, int x, int y) = 0;
  // Application-wide pointer: busy (hourglass) or default.
  virtual void SetBusyPointer(bool busy) = 0;
  // Adds delta (+1 show, -1 hide) to the show-cursor counter; returns the new count.
  virtual int ShowCursor(int delta) = 0;
  // Opens a file with the desktop's default application; false when it could not be started.
  virtual bool OpenWithDesktop(const std::string& path) = 0;
  // The model changed; a view redraws. Default: nothing.
  virtual void ModelChanged() {}
  // Called during a transfer; return false to cancel it. Default: go on.
  virtual bool Progress(const TransferProgress&) { return true; }
};

// The busy pointer of ui from construction to destruction, failures included.
class BusyPointer {
 public:
  explicit BusyPointer(UserInterface& ui);
  ~BusyPointer();
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;

 private:
  UserInterface& ui_;
};

}  // namespace norvane
