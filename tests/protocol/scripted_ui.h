// A user interface for tests: records message boxes and answers progress through a script.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "automation/shared_state.h"
#include "platform/user_interface.h"

namespace norvane::testing {

struct ShownMessage {
  std::string text;
  int style;
  bool operator==(const ShownMessage&) const = default;
};

class ScriptedUI : public UserInterface {
 public:
  std::vector<ShownMessage> messages;
  std::vector<TransferProgress> progress;
  // Decides each Progress call from the calls so far (the new one included); default: go on.
  std::function<bool(const std::vector<TransferProgress>&)> on_progress;

  MessageAnswer MessageBox(const std::string& text, int style, const std::string&) override {
    messages.push_back({text, style});
    return MessageAnswer::Ok;
  }
  std::optional<std::string> InputBox(const std::string&, const std::string&,
                                      const std::string& = "") override {
    return std::nullopt;
  }
  std::optional<int> PopupMenu(const std::vector<MenuItem>&, int, int) override {
    return std::nullopt;
  }
  void SetBusyPointer(bool) override {}
  int ShowCursor(int delta) override { return delta; }
  bool OpenWithDesktop(const std::string&) override { return false; }
  void ShowModal(OpenDialog&) override {}
  void DialogClosed(OpenDialog&) override {}
  void ShowAbout(AboutBox&) override {}
  bool Progress(const TransferProgress& p) override {
    progress.push_back(p);
    return on_progress ? on_progress(progress) : true;
  }
};

// Stands in for the dialog's domain box and folder chain.
class FakeConnection : public ConnectionSource {
 public:
  std::string domain;
  int folder_chain_clears = 0;
  std::string DomainText() const override { return domain; }
  void ClearFolderChain() override { ++folder_chain_clears; }
};

}  // namespace norvane::testing
