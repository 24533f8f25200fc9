// What the transport keeps between calls on this thread: its connector, the last folder listing
// and where requests go.
#pragma once

#include <memory>
#include <string>

#include "protocol/listing.h"

namespace norvane {

class Connector;

// What the request builders read from and do to the dialog (or a stand-in such as the CLI).
class ConnectionSource {
 public:
  virtual ~ConnectionSource() = default;
  virtual std::string DomainText() const = 0;  // current text of UrlDomainCombo
  virtual void ClearFolderChain() = 0;         // the builders' failure path empties ImageCombo
};

struct TransportState {
  TransportState();
  ~TransportState();
  TransportState& operator=(TransportState&&) noexcept;
  std::unique_ptr<Connector> ServerConnector;  // created on first use
  Listing LastListing;                         // the last listing SendGetFiles read
  ConnectionSource* Connection = nullptr;      // not owned; null: the domain is ""
};

// This thread's transport state.
TransportState& Transport();
// Replaces this thread's transport state by a fresh, empty one.
void ResetTransport();

}  // namespace norvane
