// What the transport keeps between calls on this thread: its connector and the last folder
// listing.
#pragma once

#include "protocol/connector.h"
#include "protocol/listing.h"

namespace norvane {

struct TransportState {
  Connector ServerConnector;  // what every server call goes through
  Listing LastListing;        // the last listing the dialog or a command read
};

// This thread's transport state.
TransportState& Transport();
// Replaces this thread's transport state by a fresh, empty one.
void ResetTransport();

}  // namespace norvane
