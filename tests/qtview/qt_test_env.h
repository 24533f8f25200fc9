// Common set-up of the view tests: one QApplication on the offscreen platform, a private
// install folder, and a user interface whose boxes answer from queues.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qtview/qt_user_interface.h"

namespace norvane::qttest {

// The application every test shares; created on first use, offscreen.
QApplication& App();

// The real Qt interface, except that message, input and popup boxes are recorded and answered
// from queues instead of waiting for a person.
class AnsweringUI : public qtview::QtUserInterface {
 public:
  struct Box {
    std::string text;
    int style;
  };
  struct Popup {
    std::vector<MenuItem> items;
    int x, y;
  };
  std::vector<Box> boxes;
  std::vector<Popup> popups;
  std::deque<MessageAnswer> answers;
  std::deque<std::optional<std::string>> inputs;
  std::deque<std::optional<int>> popup_choices;
  std::vector<std::string> opened;  // paths given to the desktop, never really opened
  std::function<void()> on_box;     // runs as each message box would show

  MessageAnswer MessageBox(const std::string& text, int style, const std::string&) override;
  std::optional<std::string> InputBox(const std::string&, const std::string&,
                                      const std::string& = "") override;
  std::optional<int> PopupMenu(const std::vector<MenuItem>& items, int x, int y) override;
  bool OpenWithDesktop(const std::string& path) override {
    opened.push_back(path);
    return true;
  }
};

// A fresh shared state using ui, and a settings file that puts the install folder (and so the
// connection history) in a private temporary folder.
class QtViewTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path root_;
};

}  // namespace norvane::qttest
