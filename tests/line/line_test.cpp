// The line transports on loopback: TCP pairs, pseudo-terminals, a real
// telnet client.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "platform/line.h"
#include "support/net.h"
#include "support/scratch.h"

namespace kestrane {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes AllByteValues() {
  Bytes bytes(256);
  // The counter is an int because a std::uint8_t would wrap from 255 back to 0 and the loop would
  // never end.
  for (int i = 0; i < 256; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  return bytes;
}

// Sends `bytes` on `from` and collects them from `to`, both polled.
Bytes Carry(Line& from, Line& to, const Bytes& bytes) {
  Bytes got;
  std::size_t sent = 0;
  // The result is not checked here: on a timeout `got` comes back short and the caller's
  // comparison fails. Each round sends only while CanSend() allows and then drains `to`, so a
  // sender with no room carries on after the next Poll.
  PumpUntil({&from, &to}, [&] {
    while (sent < bytes.size() && from.CanSend()) from.Send(bytes[sent++]);
    while (auto b = to.Receive()) got.push_back(*b);
    // At least, not exactly, the expected count: surplus bytes end the wait at once and show up in
    // the caller's comparison.
    return got.size() >= bytes.size();
  });
  return got;
}

// Creating the socket is not proof enough, since IPv6 support may exist without ::1 being
// configured, so this also binds to it. The port stays 0, which lets the kernel pick a free one.
bool Ipv6Loopback() {
  const int fd = socket(AF_INET6, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

struct PairCase {
  const char* name;
  const char* listenHost;  // "" for the wildcard
  const char* connectHost;
  const char* option;
};

class TcpPairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(TcpPairTest, EveryByteValueBothWays) {
  const PairCase c = GetParam();
  // Only an IPv6 address is written in brackets, so the '[' picks out the cases that need ::1.
  if (std::strchr(c.connectHost, '[') && !Ipv6Loopback()) GTEST_SKIP() << "no IPv6 loopback";
  const test::ReservedPort reserved;
  const std::string port = reserved.str();
  auto server = Make(std::string("listen:") + c.listenHost + port + c.option);
  auto client = Make(std::string("tcp:") + c.connectHost + ":" + port + c.option);
  ASSERT_TRUE(server && client);
  // Neither line has been polled yet. The kernel completes the connection from the listener's
  // queue, so the client can have its carrier before the server accepts; the server needs polling
  // to see the caller.
  EXPECT_TRUE(client->Carrier()) << "connected before the first look at the carrier";
  ASSERT_TRUE(PumpUntil({server.get(), client.get()}, [&] { return server->Carrier(); }));

  EXPECT_EQ(Carry(*client, *server, AllByteValues()), AllByteValues());
  EXPECT_EQ(Carry(*server, *client, AllByteValues()), AllByteValues());
}

INSTANTIATE_TEST_SUITE_P(Lines, TcpPairTest,
                         ::testing::Values(PairCase{"Ipv4", "127.0.0.1:", "127.0.0.1", ""},
                                           PairCase{"Ipv4Telnet", "127.0.0.1:", "127.0.0.1",
                                                    ",telnet"},
                                           PairCase{"AnyToIpv4", "", "127.0.0.1", ""},
                                           PairCase{"AnyToIpv6Telnet", "", "[::1]", ",telnet"},
                                           PairCase{"Ipv6", "[::1]:", "[::1]", ""}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ListenLine, TakesANewCallerAfterAHangUpAndRefusesASecondOne) {
  const test::ReservedPort reserved;
  const int port = reserved.port();
  auto server = Make("listen:127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(server);
  EXPECT_FALSE(server->Carrier());
  // The second round proves that the line goes on listening after its first caller has gone.
  for (int caller = 0; caller < 2; ++caller) {
    SCOPED_TRACE(caller);
    auto client = Make("tcp:127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(PumpUntil({server.get()}, [&] { return server->Carrier(); }));

    // A second caller meanwhile is turned away, not queued.
    const int second = ConnectRaw(port);
    // The connect above succeeds even for a caller who will be refused, because the kernel
    // finishes the handshake. The refusal shows only later as a readable socket, and the zero
    // timeout keeps this thread free to poll the server meanwhile.
    ASSERT_TRUE(PumpUntil({server.get()}, [&] {
      pollfd p{second, POLLIN, 0};
      return poll(&p, 1, 0) > 0;
    }));
    char byte = 0;
    // 0 is an orderly close and -1 a reset; either counts as turned away, while 1 would mean the
    // line had sent this caller data.
    EXPECT_LE(read(second, &byte, 1), 0);
    close(second);

    EXPECT_EQ(Carry(*client, *server, Bytes{'h', 'i'}), (Bytes{'h', 'i'}));
    // Destroying the client line is the hang-up; the server notices it while being polled.
    client.reset();
    EXPECT_TRUE(PumpUntil({server.get()}, [&] { return !server->Carrier(); }));
  }
}

// A door's listening line serves one caller: once it has hung up, the port
// is closed and a later caller is refused.
TEST(ListenLine, ServingOneCallerRefusesEveryCallerAfterTheHangUp) {
  const test::ReservedPort reserved;
  const int port = reserved.port();
  auto server = Make("listen:127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(server);
  server->ServeOneCaller();
  // CallerLeft() is not just the lack of a carrier: it must stay false until a caller has come and
  // gone.
  EXPECT_FALSE(server->CallerLeft());
  auto client = Make("tcp:127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(PumpUntil({server.get()}, [&] { return server->Carrier(); }));
  EXPECT_FALSE(server->CallerLeft());
  client.reset();
  ASSERT_TRUE(PumpUntil({server.get()}, [&] { return server->CallerLeft(); }));
  EXPECT_FALSE(server->Carrier());
  EXPECT_EQ(server->AwaitedCallerOn(), "");
  EXPECT_EQ(server->WaitHandle(), -1);

  // A plain socket tells a closed port from a silent one: while the listening socket was open, the
  // kernel would complete this connect even if nobody accepted it.
  const int later = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in a = test::Loopback(port);
  EXPECT_NE(connect(later, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(errno, ECONNREFUSED);
  close(later);
  // One more Poll must not open the port again.
  server->Poll();
  EXPECT_FALSE(server->Carrier());
}

TEST(TcpLine, KeepsRetryingUntilThePeerListensAgain) {
  const test::ReservedPort reserved;
  const int port = reserved.port();
  auto client = Make("tcp:127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(client);
  EXPECT_FALSE(client->Carrier());
  client->Send('x');  // no cable yet: the byte vanishes
  // Round 0 covers a peer that starts late, round 1 one that went away and came back on the same
  // port; the client line is the same object throughout.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto server = Make("listen:127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(PumpUntil({server.get(), client.get()},
                          [&] { return client->Carrier() && server->Carrier(); }));
    EXPECT_EQ(Carry(*server, *client, Bytes{'o', 'k'}), (Bytes{'o', 'k'}));
    server.reset();
    EXPECT_TRUE(PumpUntil({client.get()}, [&] { return !client->Carrier(); }));
  }
}

TEST(TcpLine, BytesReceivedBeforeAHangUpAreStillDelivered) {
  const test::ReservedPort reserved;
  const int port = reserved.port();
  auto server = Make("listen:127.0.0.1:" + std::to_string(port));
  const int peer = ConnectRaw(port);
  ASSERT_TRUE(PumpUntil({server.get()}, [&] { return server->Carrier(); }));
  const std::uint8_t ctrlX = 24;
  ASSERT_EQ(write(peer, &ctrlX, 1), 1);
  close(peer);
  // Nothing is read while waiting for the carrier to drop, so the byte has to outlive the
  // connection inside the line.
  ASSERT_TRUE(PumpUntil({server.get()}, [&] { return !server->Carrier(); }));
  EXPECT_EQ(server->Receive(), std::optional<std::uint8_t>(24));
}

// A peer that sends faster than the UART takes bytes fills the line's queue
// and is then held back by TCP: nothing is lost, memory stays bounded, and a
// full queue does not keep waking the PC (it could read nothing).
TEST(ListenLine, AFloodFillsABoundedQueueAndStopsWakingThePc) {
  const test::ReservedPort reserved;
  const int port = reserved.port();
  auto server = Make("listen:127.0.0.1:" + std::to_string(port));
  const int peer = ConnectRaw(port);
  ASSERT_TRUE(PumpUntil({server.get()}, [&] { return server->Carrier(); }));
  Bytes flood(256 * 1024);
  // Since 7 is odd, the pattern runs through all 256 values before it repeats, so neighbouring
  // bytes differ and a lost or swapped one shows. For example i = 37 gives 259, stored as 3.
  for (std::size_t i = 0; i < flood.size(); ++i) flood[i] = static_cast<std::uint8_t>(i * 7);
  std::size_t written = 0;
  ASSERT_TRUE(PumpUntil({server.get()}, [&] {
    // MSG_DONTWAIT is essential: this thread also polls the server, so a send that blocked on full
    // kernel buffers would stop the reader it waits for. A failed send leaves `written` as it was
    // and is tried again next round.
    const ssize_t n = send(peer, flood.data() + written, flood.size() - written, MSG_DONTWAIT);
    if (n > 0) written += static_cast<std::size_t>(n);
    // A negative handle is how the line says that its queue is full and that arriving data should
    // not wake anyone.
    return server->WaitHandle() < 0;
  }));

  Bytes got;
  // The queue is full here, so there is a byte to dereference. Taking that one byte must bring the
  // handle back without a Poll in between.
  got.push_back(*server->Receive());
  EXPECT_GE(server->WaitHandle(), 0) << "room again";
  while (auto b = server->Receive()) got.push_back(*b);
  // No Poll has run since the queue filled, so `got` now holds just what the line itself had
  // stored: at most 16384 of the 262144 bytes.
  EXPECT_LE(got.size(), 16384u) << "the line queues a little, the rest waits in the kernel";
  ASSERT_TRUE(PumpUntil({server.get()}, [&] {
    const ssize_t n = send(peer, flood.data() + written, flood.size() - written, MSG_DONTWAIT);
    if (n > 0) written += static_cast<std::size_t>(n);
    while (auto b = server->Receive()) got.push_back(*b);
    return got.size() == flood.size();
  }));
  EXPECT_EQ(got, flood);
  close(peer);
}

// The socket in this process whose far end is `peer`'s near end.
int FindPeerSocket(int peer) {
  // Both ends of the connection live in this process, so the wanted descriptor is the one whose
  // peer address equals the local address of `peer`. The structures are zeroed so that memcmp does
  // not meet stray padding.
  sockaddr_storage want{};
  socklen_t wantLen = sizeof want;
  getsockname(peer, reinterpret_cast<sockaddr*>(&want), &wantLen);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    sockaddr_storage got{};
    socklen_t gotLen = sizeof got;
    // getpeername fails for files, directories and listening sockets, which drops the other
    // entries, including the descriptor used for reading the directory itself.
    if (fd != peer && getpeername(fd, reinterpret_cast<sockaddr*>(&got), &gotLen) == 0 &&
        gotLen == wantLen && std::memcmp(&got, &want, gotLen) == 0) {
      return fd;
    }
  }
  return -1;
}

int NoDelay(int fd) {
  // If getsockopt fails the value stays 0, so an error reads as the option being off and the test
  // fails.
  int value = 0;
  socklen_t len = sizeof value;
  getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &len);
  return value;
}

TEST(TcpLines, SetNoDelay) {
  const test::ReservedPort reserved;
  const int port = reserved.port();
  auto server = Make("listen:127.0.0.1:" + std::to_string(port));
  const int caller = ConnectRaw(port);
  ASSERT_TRUE(PumpUntil({server.get()}, [&] { return server->Carrier(); }));
  const int accepted = FindPeerSocket(caller);
  ASSERT_GE(accepted, 0);
  EXPECT_NE(NoDelay(accepted), 0);

  // The first half looked at the socket the server accepted; this half swaps the roles to look at
  // the one a tcp line opens itself.
  int port2 = 0;
  const int listener = ListenRaw(port2);
  auto client = Make("tcp:127.0.0.1:" + std::to_string(port2));
  const int far = accept(listener, nullptr, nullptr);
  const int connected = FindPeerSocket(far);
  ASSERT_GE(connected, 0);
  EXPECT_NE(NoDelay(connected), 0);
  close(far);
  close(listener);
  close(caller);
}

TEST(MakeLine, RefusesWhatCannotBeUsed) {
  const test::ReservedPort reserved;
  const int port = reserved.port();
  // Holds the port for the whole loop, so that the listen and modem cases naming it fail because
  // the address is in use.
  auto holder = Make("listen:127.0.0.1:" + std::to_string(port));
  // The cases mix bad syntax with well-formed requests that fail on opening: /dev/null opens but
  // is no terminal, 99999 is above the highest port, 65535, and descriptor 987 is expected not to
  // be open.
  for (const std::string& what : std::vector<std::string>{
           "bogus",
           "tcp:",
           "tcp:localhost",
           "tcp:127.0.0.1:99999",
           "tcp:127.0.0.1:x",
           "listen:127.0.0.1:" + std::to_string(port),
           "tty:/nonexistent/ttyS0",
           "tty:/dev/null",
           "fd:987",
           "fd:x",
           "pty,telnet",
           "none,telnet",
           "tcp:127.0.0.1:1,zmodem",
           "none:1",
           "modem:99999",
           "modem:127.0.0.1:" + std::to_string(port),
           "exchange:127.0.0.1:5000",
           "exchange:127.0.0.1:5000/",
           "exchange:127.0.0.1:5000/12a",
           "exchange:127.0.0.1:5000/123456789012345678901",
           "exchange:127.0.0.1/4711",
           "exchange:127.0.0.1:5000/4711,telnet",
           "exchange:127.0.0.1:5000/4711,exchange=127.0.0.1:5000",
           "tcp:127.0.0.1:1,number=4711",
           "modem,number=4711",
           "modem,exchange=",
           "modem,exchange=127.0.0.1",
           "modem,exchange=127.0.0.1:5000,number=47x1",
       }) {
    SCOPED_TRACE(what);
    // Declared inside the loop so that a message left by one case cannot satisfy the check of the
    // next.
    std::string error;
    EXPECT_FALSE(MakeLine(what, error));
    EXPECT_FALSE(error.empty());
  }
}

// Runs `argv` with its standard input and output on pipes.
struct Child {
  // Stays -1 when fork fails, and the destructor relies on that: kill(-1, SIGTERM) would signal
  // every process this user may signal.
  pid_t pid = -1;
  int in = -1, out = -1;  // our ends: its stdin, its stdout

  explicit Child(const std::vector<std::string>& argv) {
    int toChild[2], fromChild[2];
    EXPECT_EQ(pipe(toChild), 0);
    EXPECT_EQ(pipe(fromChild), 0);
    pid = fork();
    if (pid == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      // Standard error joins standard output, so ReadInto also collects the program's messages.
      dup2(fromChild[1], 2);
      std::vector<char*> args;
      // The pointers borrow the strings in `argv`, which live until execvp replaces the process;
      // the list must end in a null pointer.
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      // Reached only when execvp fails. _exit skips the exit handlers and stream buffers copied
      // from the test process, which must not run or be flushed twice; 127 is the shell's code for
      // a command not found.
      _exit(127);
    }
    // The child keeps its own copies of these ends. If the parent held on to the write end of
    // `fromChild`, reading `out` would never reach end of file.
    close(toChild[0]);
    close(fromChild[1]);
    in = toChild[1];
    out = fromChild[0];
    // Without this ReadInto would block on an empty pipe and the lines would go unpolled.
    fcntl(out, F_SETFL, O_NONBLOCK);
  }
  ~Child() {
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    // The signal ends a program that ignores its closed input, and waitpid then collects it so
    // that no zombie remains.
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  void ReadInto(std::string& text) const {
    char buffer[4096];
    ssize_t n;
    // Stops at end of file and equally when nothing is waiting, so callers call it again from
    // their polling loop.
    while ((n = read(out, buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<std::size_t>(n));
  }
};

bool Have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(TelnetLine, ATelnetClientReceivesEveryByteValue) {
  if (!Have("telnet")) GTEST_SKIP() << "telnet is not installed";
  const test::ReservedPort reserved;
  const std::string port = reserved.str();
  auto server = Make("listen:127.0.0.1:" + port + ",telnet");
  Child telnet({"telnet", "-8", "127.0.0.1", port});
  ASSERT_TRUE(PumpUntil({server.get()}, [&] { return server->Carrier(); }));
  // Let the negotiation settle (binary mode both ways) before the data.
  std::string text;
  PumpUntil({server.get()}, [&] {
    telnet.ReadInto(text);
    return text.find("Escape character") != std::string::npos;
  });
  // The client's banner does not show that the option exchange is over, so the server is polled
  // for another 100 ms (20 times 5 ms).
  for (int i = 0; i < 20; ++i) {
    server->Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  const Bytes all = AllByteValues();
  // The markers cannot occur inside the data, where '<' and '>' appear once each. Telnet doubles a
  // data byte of 0xFF on the wire; with the last of the 256 values, three stand in a row here, and
  // exactly three must arrive.
  const std::string want = "<<" + std::string(all.begin(), all.end()) + "\xFF\xFF>>";
  const Bytes framed(want.begin(), want.end());
  std::size_t sent = 0;
  EXPECT_TRUE(PumpUntil({server.get()}, [&] {
    while (sent < framed.size() && server->CanSend()) server->Send(framed[sent++]);
    telnet.ReadInto(text);
    return text.find(">>") != std::string::npos;
  }));
  // The client prints its own messages first, so the comparison starts at the opening marker and
  // covers 262 bytes: 256 values, two extra 0xFF and four marker characters.
  const std::size_t start = text.find("<<");
  ASSERT_NE(start, std::string::npos) << text;
  EXPECT_EQ(text.substr(start, want.size()), want);

  const std::string typed = "hello\n";
  ASSERT_EQ(write(telnet.in, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  std::string got;
  EXPECT_TRUE(PumpUntil({server.get()}, [&] {
    while (auto b = server->Receive()) got.push_back(static_cast<char>(*b));
    // Only the word is awaited, so the form in which the line ending arrives does not matter.
    return got.find("hello") != std::string::npos;
  })) << got;
}

TEST(PtyLine, CarrierFollowsTheOtherEnd) {
  std::string error;
  ::testing::internal::CaptureStderr();
  // The capture has to be running before this call, because the line announces its device path on
  // standard error while it is being made.
  auto line = MakeLine("pty", error);
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(line) << error;
  const std::size_t at = said.find("/dev/");
  ASSERT_NE(at, std::string::npos) << said;
  // Takes the text from "/dev/" up to the end of that line; if no newline follows, substr simply
  // stops at the end of the string.
  const std::string path = said.substr(at, said.find('\n', at) - at);
  line->Poll();
  EXPECT_FALSE(line->Carrier());

  // The second round checks that the line survives its other end closing and can be opened again
  // by the same path.
  for (int round = 0; round < 2; ++round) {
    // O_NOCTTY keeps the device from becoming the test's controlling terminal, and O_NONBLOCK lets
    // the read below return at once while nothing has arrived.
    const int other = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0) << path;
    line->Poll();
    EXPECT_TRUE(line->Carrier());
    line->Send('A');
    line->Send(0xFF);
    line->Send('\n');
    // The pty may hand the three bytes over in more than one read.
    Bytes got;
    ASSERT_TRUE(PumpUntil({line.get()}, [&] {
      std::uint8_t byte[3];
      // Asks only for the bytes still missing, so `got` can never grow past three.
      const ssize_t n = read(other, byte, 3 - got.size());
      if (n > 0) got.insert(got.end(), byte, byte + n);
      return got.size() == 3;
    }));
    EXPECT_EQ(got, (Bytes{'A', 0xFF, '\n'})) << "raw: no translation";
    close(other);
    EXPECT_TRUE(PumpUntil({line.get()}, [&] { return !line->Carrier(); }));
  }
}

// socat's two linked pseudo-terminals, standing for a null-modem cable.
class SocatPair : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("socat")) GTEST_SKIP() << "socat is not installed";
    a_ = scratch_.File("a");
    b_ = scratch_.File("b");
    socat_ = std::make_unique<Child>(std::vector<std::string>{"socat", "pty,raw,echo=0,link=" + a_,
                                                              "pty,raw,echo=0,link=" + b_});
    // socat creates the links some time after it starts, so this waits for both, at most 5 seconds
    // (500 times 10 ms).
    for (int i = 0; i < 500 && !(std::filesystem::exists(a_) && std::filesystem::exists(b_)); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(b_));
  }
  // Ends socat while the scratch directory holding its links still exists.
  void TearDown() override { socat_.reset(); }
  test::ScratchDir scratch_;
  std::string a_, b_;
  std::unique_ptr<Child> socat_;
};

TEST_F(SocatPair, TtyLinesCarryEveryByteValue) {
  auto a = Make("tty:" + a_);
  auto b = Make("tty:" + b_);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->Carrier()) << "a pty has no DCD: the open device counts";
  EXPECT_EQ(Carry(*a, *b, AllByteValues()), AllByteValues());
  EXPECT_EQ(Carry(*b, *a, AllByteValues()), AllByteValues());
}

TEST_F(SocatPair, TtySpeedAndStopBitsFollowTheUart) {
  auto a = Make("tty:" + a_);
  ASSERT_TRUE(a);
  // Terminal settings belong to the device, not to a descriptor, so this second descriptor sees
  // what the line sets through its own.
  const int view = open(a_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(view, 0);
  // A pty keeps eight bits without parity whatever it is told, so only the
  // speed and the stop bits show here.
  struct Case {
    std::uint16_t divisor;
    std::uint8_t lcr;
    speed_t speed;
    bool twoStopBits;
  };
  // The speed is 115200 divided by the divisor: 12 gives 9600 and 384 gives 300. Bit 2 of `lcr`
  // (0x04) asks for two stop bits, so 0x1E and 0x07 have them while 0x0A and 0x03 do not. The
  // cases alternate, so the flag must be cleared as well as set.
  for (const Case c :
       {Case{12, 0x03, B9600, false}, Case{384, 0x1E, B300, true}, Case{96, 0x0A, B1200, false},
        Case{6, 0x07, B19200, true}, Case{3, 0x03, B38400, false}}) {
    SCOPED_TRACE(c.divisor);
    // No Poll follows, so the new settings have to reach the device within this call.
    a->Configure(c.divisor, c.lcr);
    termios t{};
    ASSERT_EQ(tcgetattr(view, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits);
  }
  close(view);
}

}  // namespace
}  // namespace kestrane
