// The exchange under load: N calls joined through the built kestrane-exchange
// on loopback, each side sending one byte every 1/60 s (a duel's lock-step)
// for a while. Reports the server's share of one core, its resident memory
// per call, and how long a byte takes from one caller to the other (p50 and
// p99): from just before its write to the kernel's stamp of its arrival at
// the receiving socket, so the load program's own scheduling is left out.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPeriod = std::chrono::microseconds(16'667);  // 60 bytes a second
constexpr auto kTick = std::chrono::microseconds(500);
constexpr auto kWarmUp = std::chrono::seconds(2);
constexpr auto kMeasured = std::chrono::seconds(8);
// Each worker's two threads, sender and receiver, keep up with this many
// calls with room to spare, so that the load program never sets the pace.
constexpr std::size_t kCallsPerWorker = 500;

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  return a;
}

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(0);
  // Port 0 taken for a free port would measure nothing.
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
  socklen_t length = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  close(fd);
  return ntohs(a.sin_port);
}

// The server's resident KiB.
long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  long kb = -1;
  while (status >> word) {
    if (word == "VmRSS:") status >> kb;
  }
  return kb;
}

// The server's CPU seconds so far: user and kernel.
struct Cpu {
  double user = 0;
  double kernel = 0;
};

Cpu CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks[2] = {};
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks[i - 14] = std::stol(field);  // utime, stime
  }
  const auto hz = static_cast<double>(sysconf(_SC_CLK_TCK));
  return {static_cast<double>(ticks[0]) / hz, static_cast<double>(ticks[1]) / hz};
}

class Server {
 public:
  explicit Server(std::size_t calls) : port_(FreePort()) {
    const std::string limit = std::to_string(2 * calls + 16);
    std::vector<std::string> args = {
        KESTRANE_EXCHANGE_EXE, "--tcp=127.0.0.1:" + std::to_string(port_), "--connections=" + limit,
        "--per-address=" + limit, "--dials=" + limit};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Server() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

  // A caller of `number`, once the exchange has answered `expect`.
  int Dial(std::size_t number, const char* expect) const {
    int fd = -1;
    for (int tries = 0; tries < 2000; ++tries) {
      fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const sockaddr_in a = Loopback(port_);
      if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) break;
      close(fd);
      fd = -1;
      usleep(5000);
    }
    if (fd < 0) return -1;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const std::string request = "CALL " + std::to_string(number) + "\n";
    if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
      return -1;
    return ExpectLine(fd, expect) ? fd : -1;
  }

  static bool ExpectLine(int fd, const char* expect) {
    const std::string wanted = std::string(expect) + "\r\n";
    std::string got;
    char c;
    while (got.size() < wanted.size() && read(fd, &c, 1) == 1) got += c;
    return got == wanted;
  }

 private:
  int port_;
  pid_t pid_ = -1;
};

// CLOCK_REALTIME in nanoseconds: the clock of the kernel's arrival stamps.
std::int64_t Now() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// One direction of a call. The sending thread notes each byte's time
// before it writes it; the receiving thread takes the times oldest first.
struct Direction {
  int from = -1;
  int to = -1;
  std::array<std::int64_t, 16> sent{};
  std::atomic<unsigned> head{0};
  std::atomic<unsigned> tail{0};
};

// A share of the calls: one thread sends their bytes on time, another
// receives them.
struct Worker {
  explicit Worker(std::size_t count) : directions(count) {}
  std::vector<Direction> directions;
  std::vector<std::int64_t> latencies_ns;
  std::size_t behind = 0;     // bytes not sent because too many were on the way
  std::size_t lost = 0;       // bytes that arrived with no time noted
  std::size_t unstamped = 0;  // bytes read without the kernel's arrival stamp

  void Send(Clock::time_point start, Clock::time_point end) {
    // Directions take turns spread evenly over the period; the turns due
    // are taken each tick of kTick.
    const auto count = static_cast<std::int64_t>(directions.size());
    std::int64_t turn = 0;
    for (Clock::time_point now = start; now < end; now = Clock::now()) {
      for (const std::int64_t due = (now - start) * count / kPeriod; turn <= due; ++turn) {
        Direction& d = directions[static_cast<std::size_t>(turn % count)];
        const unsigned head = d.head.load(std::memory_order_relaxed);
        if (head - d.tail.load(std::memory_order_acquire) >= d.sent.size()) {
          ++behind;
          continue;
        }
        d.sent[head % d.sent.size()] = Now();
        d.head.store(head + 1, std::memory_order_release);
        const char byte = static_cast<char>(turn);
        if (write(d.from, &byte, 1) != 1) ++behind;
      }
      std::this_thread::sleep_for(kTick);
    }
  }

  // Looks for arrivals each tick instead of sleeping in epoll_wait: on
  // loopback the exchange's write would pay for waking this thread, and the
  // kernel's arrival stamp keeps the tick out of the latency.
  void Receive(std::int64_t measureFrom, Clock::time_point end) {
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    for (std::size_t i = 0; i < directions.size(); ++i) {
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.u64 = i;  // the direction that arrives on this descriptor
      epoll_ctl(epoll, EPOLL_CTL_ADD, directions[i].to, &event);
    }
    std::array<epoll_event, 256> events;
    while (Clock::now() < end) {
      int n = 0;
      do {
        n = epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 0);
        for (int i = 0; i < n; ++i) {
          Arrived(directions[events[static_cast<std::size_t>(i)].data.u64], measureFrom);
        }
      } while (n == static_cast<int>(events.size()));
      std::this_thread::sleep_for(kTick);
    }
    close(epoll);
  }

  void Arrived(Direction& d, std::int64_t measureFrom) {
    char bytes[64];
    iovec data{bytes, sizeof bytes};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(d.to, &message, 0);
    if (got <= 0) return;
    // The stamp is the last byte's; any before it count as late as it.
    std::int64_t arrived = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
        timespec t{};
        std::memcpy(&t, CMSG_DATA(c), sizeof t);
        arrived = std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
      }
    }
    if (arrived == 0) {
      unstamped += static_cast<std::size_t>(got);
      arrived = Now();
    }
    for (ssize_t b = 0; b < got; ++b) {
      const unsigned tail = d.tail.load(std::memory_order_relaxed);
      if (tail == d.head.load(std::memory_order_acquire)) {
        ++lost;
        continue;
      }
      const std::int64_t sent = d.sent[tail % d.sent.size()];
      d.tail.store(tail + 1, std::memory_order_release);
      if (sent >= measureFrom) latencies_ns.push_back(arrived - sent);
    }
  }
};

void RaiseDescriptorLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

void BM_JoinedCalls(benchmark::State& state) {
  RaiseDescriptorLimit();
  const auto calls = static_cast<std::size_t>(state.range(0));
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < 2 * calls + 64) {
    state.SkipWithError("too few file descriptors: raise the hard RLIMIT_NOFILE");
    return;
  }
  for (auto _ : state) {
    Server server(calls);
    std::vector<std::unique_ptr<Worker>> workers;
    const std::size_t count = (calls + kCallsPerWorker - 1) / kCallsPerWorker;
    for (std::size_t w = 0; w < count; ++w) {
      workers.push_back(std::make_unique<Worker>(2 * ((calls - w + count - 1) / count)));
    }
    std::vector<int> fds;
    usleep(100'000);
    const long idleKb = ResidentKb(server.pid());
    for (std::size_t call = 0; call < calls; ++call) {
      const int first = server.Dial(call + 1, "WAITING");
      const int second = server.Dial(call + 1, "CONNECT");
      if (first < 0 || second < 0 || !Server::ExpectLine(first, "CONNECT")) {
        state.SkipWithError("a call was not joined");
        return;
      }
      for (const int fd : {first, second}) {
        fcntl(fd, F_SETFL, O_NONBLOCK);
        const int one = 1;
        if (setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one) != 0) {
          state.SkipWithError("no arrival stamps (SO_TIMESTAMPNS) on this system");
          return;
        }
      }
      Worker& worker = *workers[call % count];
      const std::size_t slot = 2 * (call / count);
      worker.directions[slot].from = worker.directions[slot + 1].to = first;
      worker.directions[slot].to = worker.directions[slot + 1].from = second;
      fds.push_back(first);
      fds.push_back(second);
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point measureFrom = start + kWarmUp;
    const std::int64_t measureFromNs =
        Now() + std::chrono::duration_cast<std::chrono::nanoseconds>(kWarmUp).count();
    const Clock::time_point end = measureFrom + kMeasured;
    std::vector<std::thread> threads;
    for (auto& worker : workers) {
      threads.emplace_back([&worker, start, end] { worker->Send(start, end); });
      threads.emplace_back([&worker, measureFromNs, end] { worker->Receive(measureFromNs, end); });
    }
    std::this_thread::sleep_until(measureFrom);
    const Cpu before = CpuSeconds(server.pid());
    std::this_thread::sleep_until(end);
    const Cpu after = CpuSeconds(server.pid());
    const double seconds = std::chrono::duration<double>(kMeasured).count();
    const double cpu = (after.user + after.kernel - before.user - before.kernel) / seconds;
    const double kernel = (after.kernel - before.kernel) / seconds;
    const long busyKb = ResidentKb(server.pid());
    for (auto& thread : threads) thread.join();

    std::vector<std::int64_t> latencies;
    std::size_t lost = 0;
    std::size_t behind = 0;
    std::size_t unstamped = 0;
    for (const auto& worker : workers) {
      latencies.insert(latencies.end(), worker->latencies_ns.begin(), worker->latencies_ns.end());
      lost += worker->lost;
      behind += worker->behind;
      unstamped += worker->unstamped;
    }
    std::sort(latencies.begin(), latencies.end());
    const auto percentile = [&](double p) {
      return latencies.empty() ? 0.0
                               : static_cast<double>(latencies[static_cast<std::size_t>(
                                     p * static_cast<double>(latencies.size() - 1))]) /
                                     1000.0;
    };
    state.counters["cpu_%_of_a_core"] = cpu * 100.0;
    // Most of it: on loopback the kernel's TCP work for both ends of a
    // byte the exchange writes is done in its write.
    state.counters["kernel_%_of_a_core"] = kernel * 100.0;
    state.counters["kb_per_call"] =
        static_cast<double>(busyKb - idleKb) / static_cast<double>(calls);
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
    state.counters["bytes_per_s"] = static_cast<double>(latencies.size()) / seconds;
    // The server's cost of one byte passed, whatever else the machine does.
    state.counters["cpu_us_per_byte"] =
        latencies.empty() ? 0.0 : cpu * 1e6 * seconds / static_cast<double>(latencies.size());
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["behind"] = static_cast<double>(behind);
    state.counters["unstamped"] = static_cast<double>(unstamped);
    for (int fd : fds) close(fd);
  }
}
BENCHMARK(BM_JoinedCalls)->Arg(100)->Arg(1000)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
