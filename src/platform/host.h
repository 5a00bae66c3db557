#pragma once
// A host shows the PC's screen, feeds it keys and plays its speaker: the SDL
// window, a browser's page, or nothing at all for headless runs.
#include <span>
#include <string>

#include "platform/clock.h"

namespace kestrane {

class Pc;

class Host {
 public:
  virtual ~Host() = default;

  // Called at poll points: hand input to the PC (keys, a close request) and
  // refresh the picture when it is due.
  virtual void Pump(Pc& pc) = 0;
  // Real clock only: sleep until PC time `deadline`, or until input arrives
  // or one of the descriptors becomes readable.
  virtual void Wait(Pc& pc, Micros deadline, std::span<const int> handles) = 0;

  // The PC has replaced a file of its directory: the host makes it last
  // where its files outlive the program (a browser's storage), and waits for
  // that. False when it failed, so the write fails.
  virtual bool KeepFiles() { return true; }
  // Somebody sees the PC's screen (a window), so a message the program
  // leaves on it as it ends can be read there.
  virtual bool ShowsScreen() const { return false; }
  // The program can be stopped without its orderly exit (a browser tab
  // closed), so what it would write at the exit is written as it changes.
  virtual bool EndsWithoutExit() const { return false; }
  // The program is doing what a stop would lose (a battle, until its result
  // is written): a host that can be stopped without the orderly exit asks
  // the player before it lets that happen and, stopped anyway, asks the PC
  // to quit and lets it run until the work is written.
  virtual void UnsavedWork(bool) {}
};

}  // namespace kestrane
