/*
 * Gives each thread its own TransportState, made on first use and replaced by ResetTransport.
 */
#include "protocol/transport.h"

namespace norvane {

TransportState& Transport() {
  thread_local TransportState state;
  return state;
}

void ResetTransport() {
  Transport() = TransportState();
}

}  // namespace norvane
