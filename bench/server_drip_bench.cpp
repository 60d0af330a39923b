// The game server answering while slow clients hold connections: a game request (account
// report, a connection of its own) against loopback, with 0 or 50 other clients that sent a
// request line and then drip one header line every 2 s. Time per iteration is the answer time;
// "slowest_ms" the slowest answer of the run. The same under attackers whose requests cannot be
// framed (BM_AnswerUnderAttack).

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Advertising.h"
#include "GameServer.h"
#include "GameStore.h"
#include "ServerLog.h"

namespace {

int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool sendAll(int fd, const std::string& text) {
  return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// One request on a connection of its own, read to its end; false if no answer came.
bool request(int port) {
  const int fd = connectTo(port);
  if (fd < 0) return false;
  const bool sent =
      sendAll(fd,
              "GET /Tindarels/userInfo.php?userID=70000000012&Coin=500&Gold=5000&"
              "BuyMoney=0&status=1 HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n");
  std::string answer;
  char buffer[1024];
  ssize_t n = 0;
  while (sent && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer.rfind("HTTP/1.1 200", 0) == 0;
}

// A game server on an in-memory database, serving on a free loopback port until destroyed;
// `port` is empty when it could not start.
struct LoopbackServer {
  LoopbackServer() {
    gameserver::setLogEnabled(false);
    std::string error;
    store = gameserver::GameStore::open(":memory:", error);
    if (!store) return;
    server = std::make_unique<gameserver::GameServer>(*store, advertising);
    port = server->bind("127.0.0.1", 0);
    if (!port) return;
    serving = std::thread([this] { server->run(); });
    while (!server->isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    if (!serving.joinable()) return;
    server->stop();
    serving.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  const gameserver::Advertising advertising{""};
  std::unique_ptr<gameserver::GameStore> store;
  std::unique_ptr<gameserver::GameServer> server;
  std::optional<int> port;
  std::thread serving;
};

void BM_AnswerWhileClientsDrip(benchmark::State& state) {
  const int drippers = static_cast<int>(state.range(0));
  LoopbackServer loopback;
  if (!loopback.port) {
    state.SkipWithError("no server");
    return;
  }
  const std::optional<int> port = loopback.port;

  std::vector<int> slow;
  for (int i = 0; i < drippers; ++i) {
    const int fd = connectTo(*port);
    if (fd >= 0)
      sendAll(fd, "GET /Tindarels/rankingResult.php?userID=a&uniqueID=b&status=4 HTTP/1.1\r\n");
    slow.push_back(fd);
  }
  std::atomic<bool> dripping{true};
  std::thread drip([&] {
    for (int line = 0; dripping; ++line) {
      for (const int fd : slow) sendAll(fd, "X-Drip-" + std::to_string(line) + ": 1\r\n");
      for (int i = 0; i < 200 && dripping; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  });

  double slowestMs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!request(*port)) state.SkipWithError("no answer");
    slowestMs =
        std::max(slowestMs,
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  state.counters["slowest_ms"] = slowestMs;

  dripping = false;
  drip.join();
  for (const int fd : slow) {
    if (fd >= 0) ::close(fd);
  }
}
BENCHMARK(BM_AnswerWhileClientsDrip)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same request while `count` attackers (range 1) send heads whose end cannot be told (range 0:
// 0 chunked, 1 two Content-Lengths) and then a body line every 100 ms, each connecting again as
// soon as the server has refused and closed it. "p99_ms" is the 99th percentile of the answers.
void BM_AnswerUnderAttack(benchmark::State& state) {
  static const char* const kHeads[] = {
      "POST /Tindarels/userInfo.php HTTP/1.1\r\nHost: bench\r\nTransfer-Encoding: chunked\r\n\r\n",
      "POST /Tindarels/userInfo.php HTTP/1.1\r\nHost: bench\r\nContent-Length: 9\r\n"
      "Content-Length: 99\r\n\r\n",
  };
  const char* head = kHeads[state.range(0)];
  const int attackers = static_cast<int>(state.range(1));
  LoopbackServer loopback;
  if (!loopback.port) {
    state.SkipWithError("no server");
    return;
  }
  const std::optional<int> port = loopback.port;

  std::atomic<bool> attacking{true};
  std::vector<std::thread> attack;
  for (int a = 0; a < attackers; ++a) {
    attack.emplace_back([&] {
      while (attacking) {
        const int fd = connectTo(*port);
        if (fd < 0) continue;
        bool open = sendAll(fd, head);
        while (open && attacking) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          open = sendAll(fd, "1\r\nx\r\n");
        }
        ::close(fd);
      }
    });
  }

  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!request(*port)) state.SkipWithError("no answer");
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  const gameserver::FrontCounters counted = loopback.server->front().counters();
  state.counters["refused"] = static_cast<double>(counted.transferCoding + counted.malformed);

  attacking = false;
  for (std::thread& t : attack) t.join();
}
BENCHMARK(BM_AnswerUnderAttack)
    ->Args({0, 8})
    ->Args({0, 50})
    ->Args({1, 8})
    ->Args({1, 50})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
