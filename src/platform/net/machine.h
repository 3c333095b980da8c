// This machine as other players see it: the address to give them and the user's name.
#pragma once

#include <string>

namespace platform::net {

// The first IPv4 address of an interface that is up and is not the loopback, as dotted text;
// "127.0.0.1" when there is none.
std::string local_ipv4_address();
// The user's login name from the password database; empty when it has none.
std::string user_name();

}  // namespace platform::net
