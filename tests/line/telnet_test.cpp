// The telnet codec on its own: what it makes of the peer's bytes and what it
// answers, one byte at a time as reads deliver them.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/line/telnet.h"

namespace kestrane {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                       kGa = 249, kSe = 240, kNop = 241;
constexpr std::uint8_t kBinary = 0, kEcho = 1, kSga = 3, kTerminalType = 24, kNaws = 31,
                       kTerminalSpeed = 32, kLinemode = 34, kNewEnviron = 39;

class Replies final : public Telnet::Sink {
 public:
  explicit Replies(std::size_t capacity = 1 << 16) : capacity_(capacity) {}
  void Put(std::span<const std::uint8_t> command) override {
    if (bytes.size() + command.size() > capacity_) return;
    bytes.insert(bytes.end(), command.begin(), command.end());
  }
  Bytes Take() { return std::exchange(bytes, {}); }
  Bytes bytes;

 private:
  std::size_t capacity_;
};

class TelnetCodec : public ::testing::Test {
 protected:
  void SetUp() override { Restart(Telnet::Side::Calling); }
  void Restart(Telnet::Side side) {
    codec.Start(side, replies);
    replies.Take();
  }
  // Decodes `in` one byte per call and returns the data bytes it carried.
  Bytes Decode(const Bytes& in) {
    Bytes data;
    for (std::uint8_t b : in) {
      std::uint8_t d = 0;
      if (codec.Decode(b, d, replies)) data.push_back(d);
    }
    return data;
  }

  Telnet codec;
  Replies replies;
};

// Both sides offer and ask for binary mode and suppress-go-ahead; the
// answering side also offers to echo.
TEST(TelnetStart, OffersAndAsksForBinaryAndSuppressGoAhead) {
  const Bytes both = {kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kSga, kIac, kDo, kSga};
  Bytes answering = both;
  answering.insert(answering.end(), {kIac, kWill, kEcho});
  for (const auto& [side, offers] :
       {std::pair{Telnet::Side::Calling, both}, std::pair{Telnet::Side::Answering, answering}}) {
    Telnet codec;
    Replies replies;
    codec.Start(side, replies);
    EXPECT_EQ(replies.bytes, offers) << static_cast<int>(side);
  }
}

// In binary mode (the peer has agreed to send in it) every byte passes.
TEST_F(TelnetCodec, DataPassesAndADoubledIacIsOneByte) {
  EXPECT_EQ(Decode({kIac, kWill, kBinary}), Bytes{});
  EXPECT_EQ(Decode({'a', 0, 13, 10, 0xFE, kIac, kIac, 'b', kIac, kIac, kIac, kIac, 13, 0, 13}),
            (Bytes{'a', 0, 13, 10, 0xFE, kIac, 'b', kIac, kIac, 13, 0, 13}));
  EXPECT_TRUE(replies.bytes.empty());
}

// A peer that refuses binary mode (or has not agreed yet) ends a line with
// CR LF and sends a bare CR as CR NUL: one CR each. A CR followed by anything
// else keeps what follows, commands included; a pair split across reads is
// still one.
TEST_F(TelnetCodec, WithoutBinaryModeCrLfAndCrNulAreOneCr) {
  struct Case {
    Bytes in;
    Bytes data;
  };
  const Case cases[] = {
      {{'h', 'i', 13, 10, 'x', 13, 10}, {'h', 'i', 13, 'x', 13}},
      {{13, 0, 13, 0}, {13, 13}},
      {{13, 13, 10}, {13, 13}},
      {{10, 0, 'a'}, {10, 0, 'a'}},  // only after a CR
      {{13, 'a', 13, kIac, kIac, 10}, {13, 'a', 13, kIac, 10}},
      {{13, kIac, kNop, 10}, {13, 10}},
  };
  for (const Telnet::Side side : {Telnet::Side::Calling, Telnet::Side::Answering}) {
    for (const bool refused : {false, true}) {
      for (const Case& c : cases) {
        Restart(side);
        if (refused) {
          EXPECT_EQ(Decode({kIac, kWont, kBinary}), Bytes{});
        }
        EXPECT_EQ(Decode(c.in), c.data) << static_cast<int>(side) << refused << int(c.in[1]);
      }
    }
  }
  Restart(Telnet::Side::Answering);
  EXPECT_EQ(Decode({'a', 13}), (Bytes{'a', 13}));
  EXPECT_EQ(Decode({10, 'b'}), Bytes{'b'});
}

TEST_F(TelnetCodec, CommandsAndSubnegotiationsCarryNoData) {
  EXPECT_EQ(Decode({'x', kIac, kNop, kIac, kGa, kIac, kSb, kNaws, 0, 80, kIac, kIac, 0, 24, kIac,
                    kSe, 'y'}),
            (Bytes{'x', 'y'}));
  EXPECT_TRUE(replies.bytes.empty());
}

// A subnegotiation that never ends is dropped after a few kilobytes (4096
// bytes after IAC SB, and the one that goes past them): what follows is data
// again.
TEST_F(TelnetCodec, AnEndlessSubnegotiationIsDropped) {
  Bytes in = {kIac, kSb, kTerminalType};
  in.resize(2 + 4097, 'x');
  EXPECT_TRUE(Decode(in).empty());
  EXPECT_EQ(Decode({'y', 'z'}), (Bytes{'y', 'z'}));
  EXPECT_TRUE(replies.bytes.empty());
}

TEST_F(TelnetCodec, RefusesOtherOptionsAndAgreesWithoutLooping) {
  struct Case {
    Bytes in;
    Bytes reply;
  };
  const Case cases[] = {
      // The answers to our own offers: nothing more to say.
      {{kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kDo, kSga, kIac, kWill, kSga}, {}},
      {{kIac, kDo, kEcho}, {kIac, kWont, kEcho}},
      {{kIac, kWill, kNaws}, {kIac, kDont, kNaws}},
      // Switching an agreed option off is acknowledged once, on again too.
      {{kIac, kDont, kBinary}, {kIac, kWont, kBinary}},
      {{kIac, kDont, kBinary}, {}},
      {{kIac, kDo, kBinary}, {kIac, kWill, kBinary}},
      {{kIac, kWont, kSga}, {kIac, kDont, kSga}},
      {{kIac, kWill, kSga}, {kIac, kDo, kSga}},
      // Refusing what is off already needs no answer.
      {{kIac, kWont, kEcho, kIac, kDont, kEcho}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Decode(c.in).empty());
    EXPECT_EQ(replies.Take(), c.reply) << int(c.in[1]) << " " << int(c.in[2]);
  }
}

// The answering side echoes (the program's own echo, which a server's chat
// sends) and lets no peer echo; the calling side lets its peer echo, as a
// terminal calling a server wants, and echoes nothing itself.
TEST_F(TelnetCodec, EchoIsTheAnsweringSides) {
  struct Case {
    Telnet::Side side;
    Bytes in;
    Bytes reply;
  };
  const Case cases[] = {
      {Telnet::Side::Answering, {kIac, kDo, kEcho}, {}},  // the answer to our offer
      {Telnet::Side::Answering, {kIac, kWill, kEcho}, {kIac, kDont, kEcho}},
      {Telnet::Side::Calling, {kIac, kWill, kEcho}, {kIac, kDo, kEcho}},
      {Telnet::Side::Calling, {kIac, kDo, kEcho}, {kIac, kWont, kEcho}},
  };
  for (const Case& c : cases) {
    Restart(c.side);
    EXPECT_TRUE(Decode(c.in).empty());
    EXPECT_EQ(replies.Take(), c.reply) << static_cast<int>(c.side) << " " << int(c.in[1]);
  }
  // A client that stops and starts the echo again is answered each time.
  Restart(Telnet::Side::Answering);
  EXPECT_TRUE(Decode({kIac, kDo, kEcho, kIac, kDont, kEcho, kIac, kDo, kEcho}).empty());
  EXPECT_EQ(replies.Take(), (Bytes{kIac, kWont, kEcho, kIac, kWill, kEcho}));
}

// What telnet clients send when they call an answering side: the answers to
// its offers, and their own offers, which it refuses (no line mode, no window
// size or terminal type: a character at a time, every byte as it is).
TEST_F(TelnetCodec, AnsweringSideMeetsStandardClients) {
  struct Case {
    const char* client;
    Bytes in;
    Bytes reply;
  };
  const Case cases[] = {
      // Debian's telnet.
      {"telnet",
       {kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kDo, kSga, kIac, kWill, kSga, kIac, kDo,
        kEcho},
       {}},
      // A client that offers its own options first, then answers ours.
      {"offering",
       {kIac, kWill, kNaws,       kIac, kWill, kTerminalSpeed, kIac, kWill, kTerminalType,
        kIac, kWill, kNewEnviron, kIac, kDo,   kEcho,          kIac, kWill, kLinemode,
        kIac, kDo,   kSga,        kIac, kWill, kSga,           kIac, kDo,   kBinary,
        kIac, kWill, kBinary},
       {kIac, kDont, kNaws, kIac, kDont, kTerminalSpeed, kIac, kDont, kTerminalType, kIac, kDont,
        kNewEnviron, kIac, kDont, kLinemode}},
  };
  for (const Case& c : cases) {
    Restart(Telnet::Side::Answering);
    EXPECT_EQ(Decode(c.in), Bytes{}) << c.client;
    EXPECT_EQ(replies.Take(), c.reply) << c.client;
    // Agreed: data passes unchanged from then on.
    EXPECT_EQ(Decode({'a', 13, 0, kIac, kIac}), (Bytes{'a', 13, 0, kIac})) << c.client;
    EXPECT_TRUE(replies.bytes.empty()) << c.client;
  }
}

// A read may end anywhere inside a command; the codec keeps its place.
TEST_F(TelnetCodec, ACommandSplitAcrossReadsIsStillOneCommand) {
  EXPECT_EQ(Decode({'a', kIac}), Bytes{'a'});
  EXPECT_EQ(Decode({kDo}), Bytes{});
  EXPECT_TRUE(replies.bytes.empty());
  EXPECT_EQ(Decode({kEcho, 'b', kIac}), Bytes{'b'});
  EXPECT_EQ(replies.Take(), (Bytes{kIac, kWont, kEcho}));
  EXPECT_EQ(Decode({kIac, kIac, kSb}), (Bytes{kIac}));
  EXPECT_EQ(Decode({1, 2, kIac}), Bytes{});
  EXPECT_EQ(Decode({kSe, 'c'}), Bytes{'c'});
}

// A peer that sends requests and never reads fills our queue: a reply is then
// left out whole, never cut short, or the peer would read a broken command.
TEST(TelnetReplies, AreNeverCutShortWhenTheQueueIsFull) {
  for (std::size_t capacity = 0; capacity <= 7; ++capacity) {
    Telnet codec;
    Replies start;
    codec.Start(Telnet::Side::Calling, start);
    Replies replies(capacity);
    for (std::uint8_t option : {kEcho, kNaws, kEcho}) {
      std::uint8_t d = 0;
      for (std::uint8_t b : {kIac, kDo, option}) codec.Decode(b, d, replies);
    }
    EXPECT_EQ(replies.bytes.size() % 3, 0u) << capacity;
  }
}

}  // namespace
}  // namespace kestrane
