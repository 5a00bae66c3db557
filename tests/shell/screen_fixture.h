#pragma once
// A PC on the virtual clock with the shell's state, fed keys by a script, for
// the tests of the shell's screens.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/pc.h"
#include "platform/script.h"
#include "shell/shell.h"
#include "shell/text.h"

namespace kestrane {

class ScreenTest : public ::testing::Test {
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

  Pc pc{Clock::Kind::Virtual, 12 * 3600};
  ShellState s;
};

}  // namespace kestrane
