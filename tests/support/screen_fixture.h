#pragma once
// A PC on the virtual clock with a text screen's state (the shell's, or just
// the text console's registers), fed keys by a script, for the tests of the
// text screens.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/script.h"
#include "support/scratch.h"
#include "textui/text.h"

namespace kestrane {

template <class State>
class ScreenTestOf : public ::testing::Test {
 protected:
  // Script commands, one a line, run as the screen reads keys.
  void Keys(const std::string& script) {
    std::string error;
    auto parsed = Script::Parse(script, "keys", error);
    ASSERT_TRUE(parsed) << error;
    pc.SetScript(std::move(parsed));
  }

  std::string Text(int column, int row, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(CellChar(pc, column + i, row));
    return text;
  }

  // True when the `length` cells from (column, row) all have `attr`.
  bool AllAttr(int column, int row, int length, std::uint8_t attr) const {
    for (int i = 0; i < length; ++i)
      if (CellAttr(pc, column + i, row) != attr) return false;
    return true;
  }

  // Fills the screen with a pattern, so that a restore can be checked.
  void FillPattern() {
    for (int row = 1; row <= kScreenRows; ++row)
      for (int column = 1; column <= kScreenColumns; ++column)
        WriteCells(pc, column, row, static_cast<char>('a' + (row + column) % 26), 1,
                   static_cast<std::uint8_t>(row + column));
  }

  // A script line that copies video memory while the screen is open; the
  // copy is read by the Snap* calls after the screen has returned.
  std::string Snapshot() const { return "dump-vram " + SnapPath(); }
  std::string SnapText(int column, int row, int length) {
    Load();
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(snap_.at(Offset(column + i, row)));
    return text;
  }
  std::uint8_t SnapAttr(int column, int row) {
    Load();
    return snap_.at(Offset(column, row) + 1);
  }

  Pc pc{Clock::Kind::Virtual, 12 * 3600};
  State s;

 private:
  static std::size_t Offset(int column, int row) {
    return static_cast<std::size_t>(2 * (kScreenColumns * (row - 1) + column - 1));
  }
  std::string SnapPath() const { return scratch_.File("snap.bin"); }
  void Load() {
    if (!snap_.empty()) return;
    std::ifstream in(SnapPath(), std::ios::binary);
    snap_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_GE(snap_.size(), 4000u) << "no snapshot taken";
  }
  test::ScratchDir scratch_;
  std::vector<std::uint8_t> snap_;
};

}  // namespace kestrane
