/*
 * Keeps a one-shot start place in the current context and applies it to a dialog.
 * SetNextStartPlace stores the place, and TakeStartPlace moves it out so that only the next dialog
 * sees it. RestoreStartPlace then fills the Connection page from the history, builds the Look In
 * chain with ChainTo, shows it with ShowFolder and lists it, falling back to the root.
 */
#include "dialog/start_place.h"

#include "dialog/context.h"
#include "dialog/open_dialog.h"
#include "support/history.h"

namespace norvane {
namespace {

std::optional<StartPlace>& Pending() {
  return CurrentContext().next_start_place;
}

// "/", "/a", "/a/b" for "/a/b": the folder chain the Look in box shows down to folder.
std::vector<std::string> ChainTo(const std::string& folder) {
  std::vector<std::string> chain{"/"};
  std::size_t at = 0;
  // "/a/b" gives "/", "/a", "/a/b"; "/a/" stops after "/a"; "/" and "//x" give only "/".
  while (folder.size() > at + 1) {
    const std::size_t next = folder.find('/', at + 1);
    if (next == at + 1) break;  // "//": no folder has an empty name
    chain.push_back(folder.substr(0, next));
    if (next == std::string::npos) break;
    at = next;
  }
  return chain;
}

void ShowFolder(OpenDialog& d, const std::vector<std::string>& chain) {
  d.ImageCombo.items = chain;
  d.ImageCombo.selected_index = static_cast<int>(chain.size()) - 1;
  const bool root = chain.size() == 1;
  // At the root there is nothing above, so Up One Level is disabled.
  d.UpOneLevelImage.picture = root ? changes::kUpDisabled : changes::kUp;
  d.UpOneLevelImage.enabled = !root;
}

}  // namespace

void SetNextStartPlace(std::optional<StartPlace> place) {
  Pending() = std::move(place);
}

std::optional<StartPlace> TakeStartPlace() {
  std::optional<StartPlace> place = std::move(Pending());
  // A moved-from optional stays engaged, so it is reset explicitly.
  Pending().reset();
  return place;
}

void RestoreStartPlace(OpenDialog& d, const StartPlace& place) {
  using namespace ConnectionUtils;
  History& history = Dialogs().history;
  LoadHistory(history, Dialogs().trouble);
  d.TellTrouble();
  std::string password;
  // The first entry that matches both domain and user gives the password.
  for (std::size_t i = 0; i < history.size(); ++i) {
    if (history.HistDomains[i] == place.domain && history.HistUsers[i] == place.user) {
      password = history.HistPasswords[i];
      break;
    }
  }
  d.UrlDomainCombo.items = DomainList(history);
  d.UrlDomainCombo.text = place.domain;
  d.ConnectionText.text = place.domain;
  d.UsernameText.text = place.user;
  d.PasswordText.text = password;
  d.SavePwdCheck.value = password.empty() ? 0 : 1;
  bool listed = false;
  // Without a kept password nothing is sent, so a login that can only fail never reaches the
  // server.
  if (!password.empty()) {
    const std::vector<std::string> chain = ChainTo(place.folder);
    ShowFolder(d, chain);
    listed = d.RedrawFiles(chain.back());
    // The root is tried only when the place was deeper than the root; a failed root listing is not
    // repeated.
    if (!listed && chain.size() > 1) {
      // The folder may have gone since the document was opened: its server is still there.
      ShowFolder(d, {"/"});
      listed = d.RedrawFiles("/");
    }
  }
  if (!listed) {
    d.active_control = &d.PasswordText;
    return;
  }
  d.RedrawTabStrip(true);
  // The name is set last, after the listing and the page switch.
  d.FilenameText.text = place.name;
}

}  // namespace norvane
