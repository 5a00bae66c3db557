// Battle figures: one whole frame of the engine with a busy world, with and
// without a recording of the run (--record), and a long Single battle on the
// virtual clock.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "battle/battle.h"
#include "link/com.h"
#include "platform/pc.h"
#include "platform/recorder.h"
#include "platform/recording_line.h"
#include "platform/script.h"
#include "render/panel.h"
#include "render/screen.h"
#include "rules/keyboard.h"
#include "state/battle_state.h"
#include "state/world.h"

namespace {

using namespace kestrane;

struct Rig {
  Rig() : pc(Clock::Kind::Virtual, 12 * 3600) {
    ComOpen(pc, com, 1, 400, 100);
    SetGraphicsMode(pc);
    DrawCockpitPanel(pc);
    InstallKeyboard(pc, battle);
  }
  ~Rig() {
    RemoveKeyboard(pc, battle);
    ComClose(pc, com);
  }
  Pc pc;
  Com com;
  Battle battle;
};

constexpr std::uint8_t kName[] = {3, 'B', 'o', 'b'};

// Ten objects spread out ahead of the pilot: ships and rocks near enough to
// be drawn as models, the rest as dots or off to the sides.
ObjectTableType BusyWorld() {
  ObjectTableType table{};
  const std::uint8_t templates[] = {kShipTemplateA, kShipTemplateB, 1, 2, 3, 4, 5, 3, 2, 6};
  for (int i = 0; i < 10; ++i) {
    WorldObject& o = table[static_cast<std::size_t>(i)];
    CopyTemplate(o, kTemplates[templates[i]]);
    o.Behaviour = kDrifterBehaviour;
    o.PosX = (i - 5) * 300;
    o.PosY = (i % 3 - 1) * 150;
    o.PosZ = 900 + 500 * i;
    o.Yaw = static_cast<std::uint16_t>(i * 200);
    o.Pitch = static_cast<std::uint16_t>(i * 90);
  }
  return table;
}

// A recording of the rig's run, its COM1 seen through it, in a file that
// goes when it does.
struct Recording {
  explicit Recording(Pc& pc)
      : name((std::filesystem::temp_directory_path() / "kestrane-bench-recording.txt").string()) {
    std::string error;
    recorder = Recorder::Create(name, error);
    pc.com(0).Attach(MakeRecordingLine(std::make_unique<NoLine>(), 0, pc, *recorder));
    pc.SetRecorder(recorder.get());
  }
  ~Recording() { std::filesystem::remove(name); }
  std::string name;
  std::unique_ptr<Recorder> recorder;
};

void BM_BattleFrame(benchmark::State& state) {
  Rig rig;
  std::unique_ptr<Recording> recording;
  if (state.range(0)) recording = std::make_unique<Recording>(rig.pc);
  Battle& b = rig.battle;
  BattleEntry(rig.pc, rig.com, b, kName, kModeNoLinkStart);  // Fast
  const ObjectTableType world = BusyWorld();
  for (auto _ : state) {
    b.ObjectTable = world;
    b.BattleState.PlayerVelocity = {0, 0, 0};
    BattleFrame(rig.pc, rig.com, b);
    benchmark::DoNotOptimize(EndCheck(rig.pc, rig.com, b));
  }
  int models = 0;
  for (const WorldObject& o : b.ObjectTable) {
    if ((o.Flags & kInView) && o.DistClass <= o.DetailRange) ++models;
  }
  state.counters["models_in_view"] = models;
  BattleFinish(rig.pc, b);
  rig.pc.SetRecorder(nullptr);
}
BENCHMARK(BM_BattleFrame)->ArgName("recorded")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The retrace wait and copy alone, to take out of the frame's figure.
void BM_PresentView(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) PresentView(rig.pc, rig.battle.Drawing);
}
BENCHMARK(BM_PresentView)->Unit(benchmark::kMicrosecond);

// Ten minutes of a Single battle at Fast, flying about, then ESC.
void BM_TenMinuteBattle(benchmark::State& state) {
  const std::string script =
      "press F10\nwait 2000\nrelease F10\n"
      "press Right\nwait 3000\nrelease Right\n"
      "press Down\nwait 1500\nrelease Down\n"
      "wait 593500\npress Esc\n";
  for (auto _ : state) {
    Rig rig;
    std::string error;
    rig.pc.SetScript(Script::Parse(script, "bench", error));
    const std::uint32_t start = rig.pc.BiosTicks();
    benchmark::DoNotOptimize(RunBattle(rig.pc, rig.com, rig.battle, kName, 0));
    state.counters["battle_s"] = (rig.pc.BiosTicks() - start) / 18.2065;
  }
}
BENCHMARK(BM_TenMinuteBattle)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
