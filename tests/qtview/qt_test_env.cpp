/*
 * Gives the view tests one offscreen QApplication, a user interface that answers from queues, and
 * a private install folder for each test. App builds the application on its first call only.
 * QtViewTest::SetUp calls App first, then makes a temporary root and writes a settings file whose
 * sections all point at an install folder inside it. It then points NORVANE_SETTINGS at that file
 * before resetting the shared context. TearDown resets the context again, drops the variable and
 * removes the root.
 */
#include "qt_test_env.h"

#include <cstdlib>
#include <fstream>

#include "dialog/context.h"

namespace norvane::qttest {

QApplication& App() {
  // The platform is set inside the one-time initialiser, before the QApplication is built, because
  // Qt reads it when the application is constructed.
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because QApplication requires argc and argv to stay valid for its whole
    // life.
    static int argc = 1;
    static char name[] = "qtview_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

MessageAnswer AnsweringUI::MessageBox(const std::string& text, int style, const std::string&) {
  boxes.push_back({text, style});
  if (on_box) on_box();
  // Only a style that has every kYesNo bit counts as a question; any other box is answered Ok and
  // leaves the answers queue untouched.
  if ((style & kYesNo) != kYesNo) return MessageAnswer::kOk;
  // A question with no queued answer fails the test but still returns No, so the code under test
  // can go on.
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected question: " << text;
    return MessageAnswer::kNo;
  }
  const MessageAnswer answer = answers.front();
  answers.pop_front();
  return answer;
}

std::optional<std::string> AnsweringUI::InputBox(const std::string&, const std::string&,
                                                 const std::string&) {
  // An empty queue answers as a cancelled box would.
  if (inputs.empty()) return std::nullopt;
  auto answer = inputs.front();
  inputs.pop_front();
  return answer;
}

std::optional<int> AnsweringUI::PopupMenu(const std::vector<MenuItem>& items, int x, int y) {
  popups.push_back({items, x, y});
  if (popup_choices.empty()) return std::nullopt;
  const auto choice = popup_choices.front();
  popup_choices.pop_front();
  return choice;
}

void QtViewTest::SetUp() {
  App();
  ::setenv("no_proxy", "*", 1);  // the test server is on 127.0.0.1
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "norvane-qtview-XXXXXX");
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  const std::filesystem::path install = root_ / "install";
  std::filesystem::create_directories(install / "history");
  std::ofstream settings(root_ / "settings.ini");
  // Every section gets the same InstallPath, so whichever section is read, the history lands in
  // the private folder.
  for (const char* key : {"", "\\Quenta", "\\Ledra", "\\Vistan"}) {
    settings << "[Software\\Belvano\\Norvane" << key << "]\nInstallPath=" << install.string()
             << "\n";
  }
  settings.close();
  ::setenv("NORVANE_SETTINGS", (root_ / "settings.ini").c_str(), 1);
  // This runs last, so the reset context starts with the settings file and the variable already in
  // place.
  ResetContext();
}

void QtViewTest::TearDown() {
  ResetContext();
  ::unsetenv("NORVANE_SETTINGS");
  std::error_code ignored;
  // Errors are ignored, so a failed removal cannot fail the test.
  std::filesystem::remove_all(root_, ignored);
}

}  // namespace norvane::qttest

// Fontconfig keeps its configuration for the life of the process, by design.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
  return "leak:libfontconfig.so\n";
}
