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
constexpr std::uint8_t kBinary = 0, kEcho = 1, kSga = 3, kNaws = 31;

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
  void SetUp() override {
    codec.Start(replies);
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

TEST(TelnetStart, OffersAndAsksForBinaryAndSuppressGoAhead) {
  Telnet codec;
  Replies replies;
  codec.Start(replies);
  EXPECT_EQ(replies.bytes,
            (Bytes{kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kSga, kIac, kDo, kSga}));
}

TEST_F(TelnetCodec, DataPassesAndADoubledIacIsOneByte) {
  EXPECT_EQ(Decode({'a', 0, 13, 10, 0xFE, kIac, kIac, 'b', kIac, kIac, kIac, kIac}),
            (Bytes{'a', 0, 13, 10, 0xFE, kIac, 'b', kIac, kIac}));
  EXPECT_TRUE(replies.bytes.empty());
}

TEST_F(TelnetCodec, CommandsAndSubnegotiationsCarryNoData) {
  EXPECT_EQ(Decode({'x', kIac, kNop, kIac, kGa, kIac, kSb, kNaws, 0, 80, kIac, kIac, 0, 24, kIac,
                    kSe, 'y'}),
                   (Bytes{'x', 'y'}));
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
    codec.Start(start);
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
