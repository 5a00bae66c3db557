// The frame's sighting and the scene drawn from it, run as the frame runs
// them: SightObjects, then DrawScene.
#include "rules/sighting.h"

#include <gtest/gtest.h>

#include <random>

#include "maths/trig.h"
#include "platform/pc.h"
#include "render/models.h"
#include "render/projection.h"
#include "render/scene.h"
#include "render/screen.h"
#include "state/world.h"
#include "support/objects.h"

namespace kestrane {
namespace {

// One frame's scene, as the frame runs it.
void Scene(Pc& pc, Battle& b, std::uint16_t pitch, std::uint16_t yaw, std::uint16_t roll,
           std::uint16_t viewDirection) {
  // Sighting must come first: it sets the view flags, depths and distance classes from which the
  // scene is drawn.
  SightObjects(pc, b, pitch, yaw, roll, viewDirection);
  DrawScene(b, pitch, viewDirection);
}

// Places objects around a pilot at the origin, runs one frame and inspects both the table and the
// view buffer. Table and buffer persist between passes, so tests with several cases reuse a slot
// or clear the pixels they have checked.
class ScenePassTest : public ::testing::Test {
 protected:
  WorldObject& Place(int slot, std::int32_t x, std::int32_t y, std::int32_t z, int kind = 3) {
    WorldObject& o =
        test::PlaceObject(b.ObjectTable, slot, static_cast<std::uint8_t>(kind), x, y, z);
    // Above the largest class seen in these tests (46), so objects are drawn as models unless a
    // test lowers it.
    o.DetailRange = 100;
    return o;
  }
  void Pass(std::uint16_t viewDirection = 0, std::uint16_t yaw = 0) {
    Scene(pc, b, 0, yaw, 0, viewDirection);
  }
  static bool InView(const WorldObject& o) { return (o.Flags & kInView) != 0; }
  static bool InRange(const WorldObject& o) { return (o.Flags & kInRange) != 0; }
  bool AnyLit() const {
    for (std::uint8_t byte : b.Drawing.ViewBuffer) {
      if (byte != 0) return true;
    }
    return false;
  }
  Pc pc{Clock::Kind::Virtual, 12 * 3600};
  Battle b;
};

// The limit is a true distance, below 13999: (10000, 0, 10000) is about 14142 away and out. The
// two cases beyond 16 bits would look near if only the low half were compared, as 0x10000 + 500
// would become 500. The classes fit the squared distance divided by 2^22: 9000, 9000 gives
// 162,000,000 / 4,194,304, or 38.
TEST_F(ScenePassTest, RangeTest) {
  const struct {
    std::int32_t x, y, z;
    bool inRange;
    int distClass;
  } cases[] = {
      {0, 0, 13998, true, 46},         {0, 0, 13999, false, 0},  {10000, 0, 10000, false, 0},
      {9000, 9000, 0, true, 38},       {0, -13999, 0, false, 0}, {14000, 0, 0, false, 0},
      {0, 0, 0x10000 + 500, false, 0}, {-32769, 0, 0, false, 0}, {300, -200, 1000, true, 0},
  };
  for (const auto& c : cases) {
    WorldObject& o = Place(2, c.x, c.y, c.z);
    Pass();
    EXPECT_EQ(InRange(o), c.inRange) << c.x << "," << c.y << "," << c.z;
    if (c.inRange) {
      EXPECT_EQ(o.DistClass, c.distClass) << c.x << "," << c.y << "," << c.z;
    }
  }
}

// An object is in view from depth 120 onward while its x and y offsets are at most half the depth.
// At 120 that allows 60 and rejects 61.
TEST_F(ScenePassTest, NearAndPyramidLimits) {
  const struct {
    std::int32_t x, y, z;
    bool inView;
  } cases[] = {{0, 0, 119, false},  {0, 0, 120, true},  {60, 0, 120, true},   {61, 0, 120, false},
               {-60, 0, 120, true}, {0, 60, 120, true}, {0, -61, 120, false}, {0, 0, -500, false}};
  for (const auto& c : cases) {
    WorldObject& o = Place(4, c.x, c.y, c.z);
    o.DetailRange = 0;
    o.DistClass = 99;  // a dot unless the pass sets it (to 0 here)
    Pass();
    EXPECT_EQ(InView(o), c.inView) << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ((o.State & kDrawn) != 0, c.inView) << c.x << "," << c.y << "," << c.z;
    if (c.inView) {
      EXPECT_EQ(o.ViewZ, c.z);
    }
  }
}

// In range but nearer than 120, so the view position is not written. The high depth byte must
// still belong to the real depth: 100 gives 0, while the stale 333 would give 1.
TEST_F(ScenePassTest, TooNearKeepsTheOldViewFields) {
  WorldObject& o = Place(0, 0, 0, 100);
  o.ViewX = 11;
  o.ViewY = 22;
  o.ViewZ = 333;
  Pass();
  EXPECT_TRUE(InRange(o));
  EXPECT_EQ(o.ViewX, 11);
  EXPECT_EQ(o.ViewZ, 333);
  EXPECT_EQ(o.ViewZHigh, 0);
}

TEST_F(ScenePassTest, CameraAxesFollowThePlayersYaw) {
  // Turned a quarter to the right, the world's +x lies straight ahead.
  WorldObject& o = Place(0, 1000, 0, 0);
  Pass(0, 512);
  EXPECT_TRUE(InView(o));
  EXPECT_EQ(o.ViewX, 0);
  EXPECT_EQ(o.ViewZ, 1000);
  // The high byte of the depth: 1000 / 256 = 3.
  EXPECT_EQ(o.ViewZHigh, 3);
}

TEST_F(ScenePassTest, RearViewShowsWhatIsBehindAtTheCentre) {
  WorldObject& o = Place(0, 0, 0, -5000);
  o.DetailRange = 0;  // a dot: DistClass is 5
  Pass(1024);
  EXPECT_TRUE(InView(o));
  EXPECT_EQ(o.ViewZ, 5000);
  // This byte ignores the view direction: -5000 is 0xEC78 in 16 bits. ViewZ follows the rear view
  // and is positive.
  EXPECT_EQ(o.ViewZHigh, 0xEC);  // the front-view depth, -5000
  // A row is 64 bytes, or 512 pixels, so this is row 64, column 32 * 8 = 256. Clearing the pixel
  // and finding nothing else lit proves that exactly one dot was drawn.
  EXPECT_EQ(b.Drawing.ViewBuffer[64 * 64 + 32], 0x80);
  b.Drawing.ViewBuffer[64 * 64 + 32] = 0;
  EXPECT_FALSE(AnyLit());
}

TEST_F(ScenePassTest, DistantObjectsAreDots) {
  WorldObject& o = Place(0, 1000, -500, 10000);  // DistClass 24
  // A class above the detail range makes a dot, so 23 is the highest value that still turns class
  // 24 into one.
  o.DetailRange = 23;
  Pass();
  const ScreenPoint p = ProjectPoint(1000, -500, 10000);
  ASSERT_EQ(p.X, 307);
  ASSERT_EQ(p.Y, 52);
  EXPECT_EQ(b.Drawing.ViewBuffer[64 * 52 + 307 / 8], kPixelMask[307 % 8]);
  b.Drawing.ViewBuffer[64 * 52 + 307 / 8] = 0;
  EXPECT_FALSE(AnyLit());
  // At the edge of the pyramid the dot falls just outside the buffer.
  Place(0, 5000, 0, 10000).DetailRange = 0;
  Pass();
  // An offset of half the depth still counts as in view, but it projects to column 256 + 256 =
  // 512, one past the last column. The dot must be dropped there, not wrapped into the next row.
  EXPECT_TRUE(InView(b.ObjectTable[0]));
  EXPECT_FALSE(AnyLit());
}

TEST_F(ScenePassTest, PaintersOrderFarFirstAndLowerSlotFirstOnTies) {
  // Draws the models by hand in a given order, using the view positions that the pass stored, so
  // it can only be called after Pass(). It overwrites the buffer, which is why the scene is copied
  // out first.
  auto drawDirect = [this](std::initializer_list<const WorldObject*> order) {
    b.Drawing.ViewBuffer.fill(0);
    for (const WorldObject* o : order) {
      DrawModel(b.Drawing, b.Registers, kModelTable[o->Kind()], o->Pitch, o->Yaw, o->Roll, o->ViewX,
                o->ViewY, o->ViewZ, 0, 0);
    }
    return b.Drawing.ViewBuffer;
  };
  WorldObject& a = Place(3, 0, 0, 600, 7);
  WorldObject& twin = Place(5, 0, 0, 600, 3);
  twin.Yaw = 300;
  WorldObject& far = Place(1, 20, 0, 900, 6);
  Pass();
  const ViewBufferType scene = b.Drawing.ViewBuffer;
  ASSERT_EQ(a.ViewZ, twin.ViewZ);
  EXPECT_EQ(scene, drawDirect({&far, &a, &twin}));
  // These two orders must give different pictures; otherwise the models would not overlap and the
  // match above would prove nothing about order.
  EXPECT_NE(scene, drawDirect({&far, &twin, &a}));
  EXPECT_NE(scene, drawDirect({&a, &twin, &far}));
}

// An unseen object counts up and is removed on the frame that finds it at 255, so 254 lasts one
// frame longer. A count of 0 stands outside this and stays 0. The frame in which an object leaves
// the radar only clears its mark: 200 stays 200, then becomes 201.
TEST_F(ScenePassTest, UnseenObjectsExpire) {
  WorldObject& lost = Place(6, 20000, 0, 0);  // out of radar range
  lost.Unseen = 255;
  WorldObject& waiting = Place(7, 20000, 0, 0);
  waiting.Unseen = 254;
  WorldObject& permanent = Place(8, 20000, 0, 0);
  permanent.Unseen = 0;
  WorldObject& shown = Place(9, 20000, 0, 0);
  shown.Unseen = 200;
  shown.State = kOnRadar;  // leaves the radar this frame, counting starts next frame
  WorldObject& opponent = Place(0, 20000, 0, 0);  // a duel opponent never expires
  opponent.Unseen = 255;
  opponent.State = kRemoteOwned;
  Pass();
  EXPECT_TRUE(opponent.IsActive());
  EXPECT_FALSE(lost.IsActive());
  EXPECT_TRUE(waiting.IsActive());
  EXPECT_EQ(waiting.Unseen, 255);
  EXPECT_TRUE(permanent.IsActive());
  EXPECT_EQ(permanent.Unseen, 0);
  EXPECT_EQ(shown.Unseen, 200);
  EXPECT_EQ(shown.State & kOnRadar, 0);
  Pass();
  EXPECT_FALSE(waiting.IsActive());
  EXPECT_EQ(shown.Unseen, 201);
}

TEST_F(ScenePassTest, ObjectsInRangeGetABlip) {
  WorldObject& o = Place(2, 0, 0, -3000);  // behind: in range, not in view
  o.Unseen = 100;
  Pass();
  EXPECT_EQ(o.State & kOnRadar, kOnRadar);
  // Being seen restarts the count at 1, not 0, since 0 would exempt the object from expiry for
  // good.
  EXPECT_EQ(o.Unseen, 1);
  EXPECT_FALSE(InView(o));
}

// A stale in-view flag survives in an empty slot, so drawing cannot rely on that flag alone.
TEST_F(ScenePassTest, InactiveSlotsLoseTheirDrawnMarkAndKeepTheirFlags) {
  WorldObject& o = b.ObjectTable[12];
  o.Flags = kInView;
  o.State = kDrawn;
  Pass();
  EXPECT_EQ(o.State, 0);
  EXPECT_EQ(o.Flags, kInView);
  EXPECT_FALSE(AnyLit());
}

TEST_F(ScenePassTest, KindsWithoutAModelDrawNothing) {
  for (int kind : {8, 9, 31}) {
    WorldObject& o = Place(0, 0, 0, 500, kind);
    Pass();
    EXPECT_TRUE(InView(o)) << kind;
    EXPECT_FALSE(AnyLit()) << kind;
  }
}

}  // namespace
}  // namespace kestrane

namespace kestrane {
namespace {

// Random worlds seen from random attitudes: whatever lands near the eye or
// far off to the side must stay inside the buffer (checked by the sanitizers)
// and leave every drawn object in view.
TEST(ScenePassRandom, AnyWorldFromAnyAttitude) {
  Pc pc{Clock::Kind::Virtual, 12 * 3600};
  Battle b;
  std::mt19937 rng(99);
  // Even slots crowd the eye within 400 units per axis, where projection is at its most extreme.
  // Odd slots spread over 15000, which crosses the range limit.
  std::uniform_int_distribution<int> coordinate(-15000, 15000), near(-400, 400), angle(0, 65535),
      kind(0, 9);
  for (int frame = 0; frame < 300; ++frame) {
    for (int slot = 0; slot < kTableSize; ++slot) {
      WorldObject& o = b.ObjectTable[static_cast<std::size_t>(slot)];
      o = {};
      o.Flags = kActive;
      o.SetKind(static_cast<std::uint8_t>(kind(rng)));
      const bool close = slot % 2 == 0;
      o.PosX = close ? near(rng) : coordinate(rng);
      o.PosY = close ? near(rng) : coordinate(rng);
      o.PosZ = close ? near(rng) : coordinate(rng);
      o.Pitch = static_cast<std::uint16_t>(angle(rng));
      o.Yaw = static_cast<std::uint16_t>(angle(rng));
      o.Roll = static_cast<std::uint16_t>(angle(rng));
      // Rising detail ranges, 0, 3, 6 and so on, give a mix of dots and models within one frame.
      o.DetailRange = static_cast<std::uint8_t>(slot * 3);
    }
    // Steps through the four view directions a quarter turn apart.
    const auto view = static_cast<std::uint16_t>(512 * (frame % 4));
    Scene(pc, b, static_cast<std::uint16_t>(angle(rng)), static_cast<std::uint16_t>(angle(rng)),
          static_cast<std::uint16_t>(angle(rng)), view);
    for (const WorldObject& o : b.ObjectTable) {
      if (o.State & kDrawn) {
        ASSERT_NE(o.Flags & kInView, 0);
        ASSERT_GE(o.ViewZ, kNearLimit);
      }
    }
    b.Drawing.ViewBuffer.fill(0);
  }
}

}  // namespace
}  // namespace kestrane
