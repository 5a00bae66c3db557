// Round trip of one byte between two emulated PCs joined by loopback TCP:
// A sends, B's receive interrupt puts it in B's ring, B reads it and sends it
// back, A's interrupt and ring, A reads it. The duel exchanges one byte per
// frame each way, so this bounds how fast the lock-step can go.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "link/com.h"
#include "platform/line.h"
#include "platform/line/make_line.h"
#include "platform/pc.h"

namespace kestrane {
namespace {

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// The far PC reads its UART by polling (the driver's state is one per
// program, so only the near PC runs the driver).
std::uint16_t PollByte(Pc& pc) {
  for (;;) {
    if (pc.In(0x3FD) & 0x01) return pc.In(0x3F8);
  }
}

void BM_RoundTripOverTcp(benchmark::State& state) {
  const std::string port = std::to_string(FreePort());
  std::string error;
  Pc near(Clock::Kind::Real, 12 * 3600);
  Pc far(Clock::Kind::Real, 12 * 3600);
  far.com(0).Attach(MakeLine("listen:127.0.0.1:" + port, error));
  near.com(0).Attach(MakeLine("tcp:127.0.0.1:" + port, error));
  while (!far.com(0).line().Carrier()) far.Poll();

  std::array<std::uint8_t, 501> ring{};
  std::uint16_t rxRead = 0, rxWrite = 0;
  std::uint8_t rxFlag = 0;
  ComOpen(near, 1, ring.data(), 500, rxRead, rxWrite, 10, 10, rxFlag);
  ComSetLine(near, 19200, 8, 1, 'N');

  std::uint8_t value = 0;
  for (auto _ : state) {
    ComSend(near, ++value);
    far.Out(0x3F8, static_cast<std::uint8_t>(PollByte(far)));
    std::uint16_t got = 0;
    while (rxRead == rxWrite) near.Poll();
    ComReceive(near, got);
    if (got != value) state.SkipWithError("wrong byte came back");
  }
  ComClose(near);
}
BENCHMARK(BM_RoundTripOverTcp)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kestrane
