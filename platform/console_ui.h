// A user interface for the command line: messages on standard error, no questions asked.
#pragma once

#include <cstdio>

#include "platform/user_interface.h"

namespace norvane {

// Virtual base: a console can also stand in for the dialog's windows (dialog/dialog_ui.h).
class ConsoleUI : public virtual UserInterface {
 public:
  // Yes/No boxes get yes_answer; input boxes get nothing (cancel).
  explicit ConsoleUI(MessageAnswer yes_answer = MessageAnswer::kNo, std::FILE* out = stderr)
      : yes_answer_(yes_answer), out_(out) {}

  // Prints "title: text" (or text) on its own line, control characters escaped visibly (LF and
  // CR LF kept as line breaks, but for a kFromServer style); returns Ok, or the fixed Yes/No
  // answer.
  MessageAnswer MessageBox(const std::string& text, int style, const std::string& title) override;
  // The message as MessageBox prints it, then details ("" none) on standard error, escaped
  // the same way.
  MessageAnswer MessageBoxWithDetails(const std::string& text, int style,
                                      const std::string& details,
                                      const std::string& title) override;
  // Prints the question and its answers; asks nothing: nullopt (cancel).
  std::optional<int> AskChoice(const std::string& text, const std::vector<std::string>& answers,
                               const std::string& title) override;
  std::optional<std::string> InputBox(const std::string&, const std::string&,
                                      const std::string& = "") override {
    return std::nullopt;
  }
  std::optional<int> PopupMenu(const std::vector<MenuItem>&, int, int) override {
    return std::nullopt;
  }
  void SetBusyPointer(bool) override {}
  int ShowCursor(int delta) override { return cursor_count_ += delta; }
  bool OpenWithDesktop(const std::string& path) override;
  // Draws a progress bar for transfers over 1 MB when the stream is a terminal.
  bool Progress(const TransferProgress& progress) override;

 private:
  MessageAnswer yes_answer_;
  std::FILE* out_;
  int cursor_count_ = 0;
  bool bar_shown_ = false;
};

}  // namespace norvane
