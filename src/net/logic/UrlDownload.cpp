#include "net/logic/UrlDownload.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "engine/io/Log.h"

namespace net {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<std::uint8_t, 3> kJpegSignature = {0xFF, 0xD8, 0xFF};

template <std::size_t N>
bool startsWith(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& sig) {
  return bytes.size() >= N && std::equal(sig.begin(), sig.end(), bytes.begin());
}

// curl_easy_init relies on this global setup; call_once keeps it to one run even when two threads
// download at once.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The loopback never goes through a proxy; the user's own no_proxy list is kept.
std::string noProxyList() {
  const char* env = std::getenv("no_proxy");
  if (env == nullptr || *env == '\0') env = std::getenv("NO_PROXY");
  std::string list = env != nullptr ? env : "";
  if (list == "*") return list;
  if (!list.empty()) list += ',';
  return list + "127.0.0.1,localhost,::1";
}

// The temporary file a download writes into. Removed on destruction unless committed.
class PartFile {
 public:
  // mkstemp overwrites the six X in place, so name_ then holds the real file name. Lying beside
  // finalPath keeps both in one directory, so the later rename does not have to cross filesystems.
  explicit PartFile(const std::string& finalPath) : name_(finalPath + ".XXXXXX") {
    const int fd = ::mkstemp(name_.data());
    if (fd < 0) {
      name_.clear();
      return;
    }
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
      ::close(fd);
      std::remove(name_.c_str());
      name_.clear();
    }
  }
  ~PartFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (!name_.empty()) std::remove(name_.c_str());
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  std::FILE* stream() const { return file_; }

  // Flushes and closes the file; true when every byte reached it.
  bool close() {
    // Needs an open stream. fsync puts the data on disk before commit renames the file; without it
    // a crash could leave the final name on incomplete content.
    bool ok = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    // fclose stands first so that it runs even after a failed flush.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
  }

  // Puts the closed file in place of `finalPath`.
  bool commit(const std::string& finalPath) {
    if (std::rename(name_.c_str(), finalPath.c_str()) != 0) return false;
    name_.clear();
    return true;
  }

  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::FILE* file_ = nullptr;
};

struct Sink {
  std::FILE* file = nullptr;
  std::size_t written = 0;
  std::size_t limit = 0;
  bool overLimit = false;
  std::array<std::uint8_t, 8> head{};
  std::size_t headBytes = 0;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * count;
  // written never exceeds limit, so the subtraction cannot wrap, whereas written + bytes could.
  // With limit 100 and 90 written, 10 bytes pass and 11 abort.
  if (bytes > sink->limit - sink->written) {
    sink->overLimit = true;
    return 0;  // anything but `bytes` aborts the transfer
  }
  // The signature may arrive split: pieces of 3 and 10 bytes add 3 and then 5 to head, and later
  // ones add 0.
  const std::size_t toHead = std::min(bytes, sink->head.size() - sink->headBytes);
  std::copy_n(reinterpret_cast<const std::uint8_t*>(data), toHead,
              sink->head.begin() + static_cast<std::ptrdiff_t>(sink->headBytes));
  sink->headBytes += toHead;
  const std::size_t put = std::fwrite(data, 1, bytes, sink->file);
  sink->written += put;
  return put;
}

class Easy {
 public:
  Easy() : handle_(curl_easy_init()) {}
  ~Easy() {
    if (handle_ != nullptr) curl_easy_cleanup(handle_);
  }
  Easy(const Easy&) = delete;
  Easy& operator=(const Easy&) = delete;
  CURL* get() const { return handle_; }

 private:
  CURL* handle_;
};

// libcurl reads 0 as its default connect timeout or as no total limit, so 0 and negative values
// become 1 ms.
long clampMs(std::chrono::milliseconds ms) {
  return static_cast<long>(std::max<long long>(1, ms.count()));
}

}  // namespace

bool looksLikePicture(std::span<const std::uint8_t> head) {
  return startsWith(head, kPngSignature) || startsWith(head, kJpegSignature);
}

bool downloadToFile(const std::string& url, const std::string& path,
                    const DownloadOptions& options) {
  if (url.size() > kMaxDownloadUrlBytes) {
    engine::logWarning("download: address of %zu bytes refused (at most %zu)", url.size(),
                       kMaxDownloadUrlBytes);
    return false;
  }
  PartFile part(path);
  if (!part.isOpen()) {
    engine::logWarning("download: cannot create a file beside %s; nothing downloaded",
                       path.c_str());
    return false;
  }
  initCurlOnce();
  Easy easy;
  if (easy.get() == nullptr) {
    engine::logWarning("download: cannot start a transfer for %s", url.c_str());
    return false;
  }

  Sink sink;
  sink.file = part.stream();
  sink.limit = options.maxBytes;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  const std::string noProxy = noProxyList();
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, options.maxRedirects);
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
  curl_easy_setopt(e, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
  curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, clampMs(options.connectTimeout));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, clampMs(options.totalTimeout));
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);

  const CURLcode result = curl_easy_perform(e);
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);

  if (result != CURLE_OK) {
    const char* why = sink.overLimit || result == CURLE_FILESIZE_EXCEEDED ? "picture too large"
                      : errorBuffer[0] != '\0'                            ? errorBuffer
                                               : curl_easy_strerror(result);
    engine::logWarning("download: %s failed: %s; previous picture kept", url.c_str(), why);
    return false;
  }
  if (status < 200 || status > 299) {
    engine::logWarning("download: %s answered status %ld; previous picture kept", url.c_str(),
                       status);
    return false;
  }
  if (!looksLikePicture(std::span(sink.head.data(), sink.headBytes))) {
    engine::logWarning("download: %s is not a PNG or JPEG picture; previous picture kept",
                       url.c_str());
    return false;
  }
  if (!part.close() || !part.commit(path)) {
    engine::logWarning("download: cannot store the picture as %s; previous picture kept",
                       path.c_str());
    return false;
  }
  return true;
}

}  // namespace net
