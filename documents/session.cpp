/*
 * Gives each thread its own DocumentSession; ResetSession returns it to defaults.
 */
#include "documents/session.h"

#include "documents/host_interfaces.h"

namespace norvane {

DocumentSession& Session() {
  thread_local DocumentSession session;
  return session;
}

void ResetSession() {
  Session() = DocumentSession();
}

}  // namespace norvane
