// Names the system gives: the effective user's account and the host.
#pragma once

#include <string>

namespace norvane {

// Account name of the effective user; "" when it has none.
std::string EffectiveUserName();
// The host name; "" when it cannot be read.
std::string HostName();

}  // namespace norvane
