// The one context of a caller: everything its exchanges, its dialog and its About box share (the
// user interface, the server connector and last listing, the document session, the dialog with
// its history, the next start place, the About box). A Tavrel object holds one (the Tavrel
// objects of one caller share it, see automation/tavrel.h); a command of the tool makes its
// own. The layers below the dialog never reach it: each gets the part it needs as an argument
// (the session's office programs, the connector, the user interface, in an ExchangeContext).
// A dialog holds the context it was made in; the rest of the dialog layer and those above
// reach the context in use through the accessors below.
#pragma once

#include <memory>
#include <optional>

#include "dialog/about_box.h"
#include "dialog/open_dialog.h"
#include "dialog/start_place.h"
#include "documents/session.h"
#include "platform/console_ui.h"
#include "platform/user_interface.h"
#include "protocol/connector.h"
#include "protocol/listing.h"

namespace norvane {

// The server side of a context: what every call goes through and the last listing read.
struct TransportState {
  Connector ServerConnector;
  Listing last_listing;  // the last listing the dialog read
};

struct Context {
  UserInterface* ui = nullptr;  // not owned; nullptr: the console one
  ConsoleUI console;            // messages on standard error, when no interface is set
  TransportState transport;
  DocumentSession session;
  DialogState dialogs;
  std::optional<StartPlace> next_start_place;  // where the next dialog starts (nullopt: history)
  std::unique_ptr<AboutBox> about;             // created on first use, kept
};

// The context in use on this thread: the one a ContextScope put in place, else this thread's
// own (made on first use).
Context& CurrentContext();
// CurrentContext, shared: what a Tavrel object made without one takes.
std::shared_ptr<Context> SharedCurrentContext();

// Puts context in place as the one in use on this thread while the scope lives; scopes nest.
class ContextScope {
 public:
  explicit ContextScope(std::shared_ptr<Context> context);
  ~ContextScope();
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  std::shared_ptr<Context> previous_;
};

// Replaces everything the context in use holds by a fresh, empty state (the dialog destroyed
// without its shutdown, the user interface forgotten), for tests and benchmarks that run many
// exchanges on one thread.
void ResetContext();

// The user interface of the context in use: the one set, or its console one.
UserInterface& UI();
// The user interface set for the context in use; nullptr when none is.
UserInterface* InstalledUserInterface();
// Sets the context's user interface (not owned; nullptr: the console one); returns the former.
UserInterface* SetUserInterface(UserInterface* ui);
// The parts of the context in use.
DocumentSession& Session();
TransportState& Transport();

}  // namespace norvane
