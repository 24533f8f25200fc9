#include "protocol/transport.h"

#include "protocol/connector.h"

namespace norvane {

TransportState::TransportState() = default;
TransportState::~TransportState() = default;
TransportState& TransportState::operator=(TransportState&&) noexcept = default;

TransportState& Transport() {
  thread_local TransportState state;
  return state;
}

void ResetTransport() {
  Transport() = TransportState();
}

}  // namespace norvane
