// Where the next dialog starts when it serves a document that came from a Tavrel server: that
// server and user, and that document's folder and name, in place of the history's latest entry.
#pragma once

#include <optional>
#include <string>

namespace norvane {

class OpenDialog;

struct StartPlace {
  std::string domain, user;
  std::string folder;  // server folder, "/" the root
  std::string name;    // the file name the dialog offers
};

// The place the next dialog of the context in use starts from (nullopt: the history's latest
// entry).
void SetNextStartPlace(std::optional<StartPlace> place);
// The place set for the next dialog, which is then forgotten; nullopt when none is set.
std::optional<StartPlace> TakeStartPlace();

// Fills dialog's Connection page with place's domain and user, and the password the history
// (or the keyring) keeps for them. With a password, lists place.folder (the root when that
// folder cannot be listed) and shows the File page there with place.name as the file name;
// without one, or when no listing comes, stays on the Connection page with the focus in
// Password, and sends nothing without a password. Reads the history into Dialogs().history.
void RestoreStartPlace(OpenDialog& dialog, const StartPlace& place);

}  // namespace norvane
