// Common set-up of the dialog tests: the install fixture with the dialog's state reset, and
// helpers to write a history file.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "dialog/call_messages.h"
#include "dialog/context.h"
#include "dialog/open_dialog.h"
#include "documents/session.h"
#include "support/history.h"
#include "support/history_storage.h"
#include "tests/common/install_fixture.h"

namespace norvane::testing {

struct Entry {
  std::string domain, user, password;
  bool operator==(const Entry&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << e.domain << "|" << e.user << "|" << e.password;
}

class DialogTest : public InstallTest {
 protected:
  // The dialog layer and everything below it.
  void ResetState() override { ResetContext(); }

  // Saves the history as closing the dialog does: its trouble shown on ui.
  void SaveHistory(const ConnectionUtils::History& history) {
    ConnectionUtils::SaveHistory(history, Dialogs().trouble);
    TellHistoryTrouble(ui_, Dialogs().trouble);
  }

  std::filesystem::path HistoryPath() const { return ConnectionUtils::HistoryFilePath(); }
  void WriteHistory(const std::vector<Entry>& entries,
                    const std::string& header = ConnectionUtils::HistoryHeader()) {
    std::vector<std::string> d, u, p;
    for (const Entry& e : entries) {
      d.push_back(e.domain);
      u.push_back(e.user);
      p.push_back(e.password);
    }
    std::ofstream(HistoryPath(), std::ios::binary)
        << ConnectionUtils::EncodeHistoryFile(header, "Lantern42", d, u, p);
  }
  std::string ReadHistoryBytes() const {
    std::ifstream in(HistoryPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

}  // namespace norvane::testing
