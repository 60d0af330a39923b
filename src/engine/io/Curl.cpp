/*
 * Sets up libcurl once even when threads race, and adds the loopback hosts to the user's proxy
 * exclusions.
 */
#include "engine/io/Curl.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

namespace engine {

void curlInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string curlNoProxyList() {
  const char* env = std::getenv("no_proxy");
  if (env == nullptr || *env == '\0') env = std::getenv("NO_PROXY");
  std::string list = env != nullptr ? env : "";
  // Curl takes the star only when it stands alone.
  if (list == "*") return list;
  if (!list.empty()) list += ',';
  return list + "127.0.0.1,localhost,::1";
}

}  // namespace engine
