#pragma once
// What every libcurl user of the game shares: the one-time global set-up and
// the proxy rule.

#include <string>

namespace engine {

// curl_global_init, once per process; call before the first transfer.
void curlInitOnce();

// The no-proxy list for a transfer: the user's own (no_proxy, else
// NO_PROXY) plus the loopback, which never goes through a proxy because the
// default servers run on this machine.
std::string curlNoProxyList();

}  // namespace engine
