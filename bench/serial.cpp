// Round trip of one byte between two emulated PCs joined by loopback TCP:
// A sends, B's receive interrupt puts it in B's ring, B reads it and sends it
// back, A's interrupt and ring, A reads it. The duel exchanges one byte per
// frame each way, so this bounds how fast the lock-step can go. Both UARTs
// run at 19200 baud and receive no faster than that: one byte each 521 us.
//
// And a peer that floods the line: what the receive interrupt delivers to
// the game, and the emulator's share of a core meanwhile.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "flooder.h"
#include "link/com.h"
#include "platform/line.h"
#include "platform/line/make_line.h"
#include "platform/pc.h"
#include "platform/uart.h"

namespace kestrane {
namespace {

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 taken for a free port would measure nothing.
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// The far PC reads its UART by polling (the driver's state is one per
// program, so only the near PC runs the driver).
constexpr std::uint16_t kCom1 = Pc::kComBase[0];

std::uint8_t PollByte(Pc& pc) {
  for (;;) {
    if (pc.In(kCom1 + Uart::kLsr) & Uart::kDataReady) return pc.In(kCom1 + Uart::kData);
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

  Com com;
  ComOpen(near, com, 1, 10, 10);
  ComSetLine(near, com, 19200, 8, 1, 'N');
  far.Out(kCom1 + Uart::kLcr, Uart::kDlab | 0x03);  // divisor 6, 8N1
  far.Out(kCom1 + Uart::kData, 6);
  far.Out(kCom1 + Uart::kIer, 0);
  far.Out(kCom1 + Uart::kLcr, 0x03);

  std::uint8_t value = 0;
  for (auto _ : state) {
    ComSend(near, com, ++value);
    far.Out(kCom1 + Uart::kData, PollByte(far));
    while (com.RxRead == com.RxWrite) near.Poll();
    if (ComReceive(near, com) != value) state.SkipWithError("wrong byte came back");
  }
  ComClose(near, com);
}
BENCHMARK(BM_RoundTripOverTcp)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

double ThreadCpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_THREAD, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The game's main flow takes the flood from its ring for a second per
// iteration, idling when the ring is empty, at the baud rate given.
void BM_FloodIntoTheRing(benchmark::State& state) {
  const Flooder flooder;
  std::string error;
  Pc pc(Clock::Kind::Real, 12 * 3600);
  pc.com(0).Attach(MakeLine(flooder.DialLine(), error));
  while (!pc.com(0).line().Carrier()) pc.Poll();

  Com com;
  ComOpen(pc, com, 1, 10, 10);
  ComSetLine(pc, com, static_cast<std::uint16_t>(state.range(0)), 8, 1, 'N');

  std::uint64_t bytes = 0;
  double wall = 0, cpu = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
      if (ComReceive(pc, com) != 0) {
        ++bytes;
      } else {
        pc.Idle();
      }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += ThreadCpuSeconds() - cpuStart;
    wall += seconds;
    state.SetIterationTime(seconds);
  }
  ComClose(pc, com);
  state.counters["bytes_per_second"] = static_cast<double>(bytes) / wall;
  state.counters["line_bytes_per_second"] = static_cast<double>(state.range(0)) / 10.0;
  state.counters["cpu_percent"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_FloodIntoTheRing)
    ->Arg(2400)
    ->Arg(9600)
    ->Arg(19200)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(3);

}  // namespace
}  // namespace kestrane
