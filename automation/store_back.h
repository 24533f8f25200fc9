// Save of a document that came from a Tavrel server: it goes back to the same server, folder
// and name, after a check that nobody replaced the server's copy since.
#pragma once

#include <string>

#include "support/doc_types.h"

namespace norvane {

enum class StoreBackOutcome {
  kStored,     // the server holds the document; the office shows it saved
  kFailed,     // nothing stored (or not all): the user was told why; the document stays modified
  kCancelled,  // the user cancelled; nothing stored, the document stays modified
};

// The question when the server's copy changed since it was opened or last stored, and its
// answers in order.
inline constexpr const char* kReplaceTheirs = "&Replace Theirs";
inline constexpr const char* kSaveAsAnswer = "Save &As...";
inline constexpr const char* kCancelAnswer = "Cancel";

// Stores the active document of type's program, which the office holds as the work copy at
// workCopy, on the server, in the folder and under the name its origin record gives, as Save to
// Tavrel Server does. Credentials come from the history or the keyring; without a password the
// dialog asks at its Connection page (closing it cancels). When the server's content no longer
// has the recorded digest the user chooses: replace it, save under another name (the Save
// dialog, starting in that folder), or cancel. Session().office.hosts must reach the office;
// every failure is told to the user, never thrown.
StoreBackOutcome StoreBack(DocTypeCode type, const std::string& work_copy);

}  // namespace norvane
