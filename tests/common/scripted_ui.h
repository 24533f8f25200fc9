// The user interface of the tests: records every message box, pointer change and transfer
// progress, answers questions, input boxes and popup menus from queues, and fails the test on a
// prompt nobody scripted. It also stands in for the dialog's windows.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialog/dialog_ui.h"
#include "platform/user_interface.h"

namespace norvane::testing {

struct Shown {
  // The title is often left out: most tests check only the text and the style.
  Shown(std::string text_shown, int style_shown, std::string title_shown = {})
      : text(std::move(text_shown)), style(style_shown), title(std::move(title_shown)) {}
  std::string text;
  int style = 0;
  std::string title;
  bool operator==(const Shown&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << "{\"" << s.text << "\", " << s.style << ", \"" << s.title << "\"}";
}

using ShownMessage = Shown;

struct Popup {
  std::vector<MenuItem> items;
  int x, y;
  const Control* below = nullptr;  // the control a menu popped up under
};

class ScriptedUI : public DialogUI {
 public:
  // What happened, in order.
  std::vector<Shown> messages;
  std::vector<std::string> input_prompts;  // "prompt|title"
  std::vector<Popup> popups;
  std::vector<std::vector<std::string>> choice_answers;  // the answers of each AskChoice
  std::vector<bool> pointer;                             // every SetBusyPointer call
  std::vector<std::string> opened;
  std::vector<TransferProgress> progress;
  int cursor_count = 0;
  int closed = 0;
  int abouts = 0;
  int changes = 0;
  // Scripted answers.
  std::deque<MessageAnswer> answers;               // for Yes/No boxes
  std::deque<std::optional<std::string>> inputs;   // for input boxes
  std::deque<std::optional<int>> popup_choices;    // for popup menus
  std::deque<std::optional<int>> choices;          // for AskChoice questions
  std::function<void(OpenDialog&)> on_show_modal;  // what the "user" does while it is shown
  bool desktop_opens = true;                       // whether OpenWithDesktop finds a program
  bool defers_startup = false;                     // as a window system's interface does
  // Decides each Progress call from the calls so far (the new one included); default: go on.
  std::function<bool(const std::vector<TransferProgress>&)> on_progress;

  MessageAnswer MessageBox(const std::string& text, int style, const std::string& title) override {
    messages.push_back({text, style, title});
    if ((style & kYesNo) != kYesNo) return MessageAnswer::kOk;
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return MessageAnswer::kNo;
    }
    const MessageAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  // Recorded in messages (style kYesNo | kExclamation) and choice_answers.
  std::optional<int> AskChoice(const std::string& text, const std::vector<std::string>& offered,
                               const std::string& title = "") override {
    messages.push_back({text, kYesNo | kExclamation, title});
    choice_answers.push_back(offered);
    if (choices.empty()) {
      ADD_FAILURE() << "unexpected choice: " << text;
      return std::nullopt;
    }
    const std::optional<int> a = choices.front();
    choices.pop_front();
    return a;
  }
  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& text = "") override {
    input_prompts.push_back(prompt + "|" + title + (text.empty() ? "" : "|" + text));
    if (inputs.empty()) {
      ADD_FAILURE() << "unexpected input box: " << prompt;
      return std::nullopt;
    }
    auto a = inputs.front();
    inputs.pop_front();
    return a;
  }
  std::optional<int> PopupMenu(const std::vector<MenuItem>& items, int x, int y) override {
    popups.push_back({items, x, y});
    if (popup_choices.empty()) {
      ADD_FAILURE() << "unexpected popup menu";
      return std::nullopt;
    }
    auto a = popup_choices.front();
    popup_choices.pop_front();
    return a;
  }
  std::optional<int> PopupMenuBelow(const Control& control,
                                    const std::vector<MenuItem>& items) override {
    const std::optional<int> a = PopupMenu(items, 0, 0);
    popups.back().below = &control;
    return a;
  }
  void SetBusyPointer(bool busy) override { pointer.push_back(busy); }
  int ShowCursor(int delta) override { return cursor_count += delta; }
  bool OpenWithDesktop(const std::string& path) override {
    opened.push_back(path);
    return desktop_opens;
  }
  void ShowModal(OpenDialog& dialog) override {
    if (on_show_modal) on_show_modal(dialog);
  }
  bool DefersStartup() const override { return defers_startup; }
  void DialogClosed(OpenDialog&) override { ++closed; }
  void ShowAbout(AboutBox&) override { ++abouts; }
  void ModelChanged() override { ++changes; }
  bool Progress(const TransferProgress& p) override {
    progress.push_back(p);
    return on_progress ? on_progress(progress) : true;
  }

  // Every scripted answer was used.
  void ExpectScriptUsed() const {
    EXPECT_TRUE(answers.empty()) << answers.size() << " answers left";
    EXPECT_TRUE(inputs.empty()) << inputs.size() << " inputs left";
    EXPECT_TRUE(popup_choices.empty()) << popup_choices.size() << " popup choices left";
    EXPECT_TRUE(choices.empty()) << choices.size() << " choices left";
  }
};

}  // namespace norvane::testing
