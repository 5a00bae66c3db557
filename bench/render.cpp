// Costs of the renderer's hot paths: triangle filling, model drawing, the
// scene pass and presenting the view.
#include <benchmark/benchmark.h>

#include "maths/trig.h"
#include "platform/pc.h"
#include "render/models.h"
#include "render/scene.h"
#include "render/screen.h"
#include "rules/sighting.h"
#include "state/battle_state.h"
#include "state/drawing.h"
#include "state/world.h"

namespace kestrane {
namespace {

// Times the renderer from the smallest piece upwards: one filled triangle, one model, a full
// object table sighted and drawn, and the copy of the view to the screen. Each benchmark builds
// its own drawing state before the timed loop and draws over the previous turn's pixels, since no
// loop clears the view buffer.
void Triangle(benchmark::State& state, std::int16_t x1, std::int16_t y1, std::int16_t x2,
              std::int16_t y2, std::int16_t x3, std::int16_t y3) {
  DrawingRecord d;
  d.FillPattern = 0x55;
  for (auto _ : state) {
    FillTriangle(d, x1, y1, x2, y2, x3, y3);
    benchmark::DoNotOptimize(d.ViewBuffer.data());
  }
}
BENCHMARK_CAPTURE(Triangle, Small, 200, 60, 212, 64, 204, 72);
BENCHMARK_CAPTURE(Triangle, Large, 10, 2, 500, 40, 120, 125);
BENCHMARK_CAPTURE(Triangle, Clipped, -300, -80, 900, 30, 100, 400);

// Loads the sine and cosine of angle 0 for all three camera axes, so the view is unrotated. Zeroed
// registers would not do, as the cosine of 0 is not 0.
void SetFrontCamera(RotationRegisters& rot) {
  SinCos(0, rot.RotCamPitch);
  SinCos(0, rot.RotCamYaw);
  SinCos(0, rot.RotCamRoll);
}

void Model(benchmark::State& state) {
  // Indexes kModelShapes unchecked, so the registered kinds must stay within the table.
  const auto kind = static_cast<std::size_t>(state.range(0));
  const auto distance = static_cast<std::uint16_t>(state.range(1));
  DrawingRecord d;
  RotationRegisters rot{};
  SetFrontCamera(rot);
  std::uint16_t yaw = 0;
  for (auto _ : state) {
    DrawModel(d, rot, kModelShapes[kind], 200, yaw, 100, 0, 0, distance, 0, 0);
    yaw = static_cast<std::uint16_t>(yaw + 37);  // a different view each turn
    benchmark::DoNotOptimize(d.ViewBuffer.data());
  }
}
BENCHMARK(Model)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {300, 2000}})
    ->ArgNames({"kind", "distance"});

void Scene(benchmark::State& state) {
  Pc pc(Clock::Kind::Virtual, 12 * 3600);
  Battle b;
  // Slots 0 to 9 run from x -300, z 400 to x 240, z 1750; slots 10 to 14 lie at z -2000 to -2400.
  for (int slot = 0; slot < kTableSize; ++slot) {
    WorldObject& o = b.ObjectTable[static_cast<std::size_t>(slot)];
    o.Flags = kActive;
    o.SetKind(static_cast<std::uint8_t>(slot % 8));
    o.DetailRange = 100;
    o.Yaw = static_cast<std::uint16_t>(slot * 150);
    o.Pitch = static_cast<std::uint16_t>(slot * 70);
    if (slot < 10) {  // in view, spread across the picture
      o.PosX = (slot - 5) * 60;
      o.PosY = (slot % 3 - 1) * 40;
      o.PosZ = 400 + slot * 150;
    } else if (slot < 15) {  // behind the pilot
      o.PosZ = -1000 - slot * 100;
    } else {  // out of range
      o.PosX = 20000;
    }
  }
  for (auto _ : state) {
    // Sighting is timed along with drawing and comes first, as it does the work on the objects'
    // positions that the drawing follows.
    SightObjects(pc, b, 0, 0, 0, 0);
    DrawScene(b, 0, 0);
    benchmark::DoNotOptimize(b.Drawing.ViewBuffer.data());
  }
}
BENCHMARK(Scene);

void Present(benchmark::State& state) {
  Pc pc(Clock::Kind::Virtual, 12 * 3600);
  SetGraphicsMode(pc);
  DrawingRecord d;
  for (auto _ : state) {
    // Stores the same byte each turn, so the view's contents stay constant after the first.
    d.ViewBuffer[100] = 0x55;
    PresentView(pc, d);
    benchmark::DoNotOptimize(d.ViewBuffer.data());
  }
}
BENCHMARK(Present);

}  // namespace
}  // namespace kestrane
