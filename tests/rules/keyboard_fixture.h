#pragma once
// The engine fixture with the battle's keyboard handler installed, keys
// pressed and released through it, and the chat queue read back.
#include <cstdint>
#include <vector>

#include "platform/keyboard.h"
#include "rules/keyboard.h"
#include "state/keys.h"
#include "support/engine_fixture.h"

namespace kestrane::test {

class KeyboardTest : public EngineTest {
 protected:
  KeyboardTest() { InstallKeyboard(pc, b); }
  ~KeyboardTest() override { RemoveKeyboard(pc, b); }
  void Down(KeyCode key) {
    pc.KeyDown(key);
    for (int i = 0; i < 4; ++i) pc.Poll();
  }
  void Up(KeyCode key) {
    pc.KeyUp(key);
    for (int i = 0; i < 4; ++i) pc.Poll();
  }
  std::vector<std::uint8_t> Queued() {
    std::vector<std::uint8_t> out;
    for (std::uint8_t i = b.TypedKeys.Read; i != b.TypedKeys.Write; i = (i + 1) % kTypedKeysSize) {
      out.push_back(b.TypedKeys.Bytes[i]);
    }
    return out;
  }
};

}  // namespace kestrane::test
