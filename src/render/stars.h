#pragma once
// The distant sky: 30 stars in a flat plane centred on the view. They never
// come nearer; they slide and wheel with the ship's pitch and roll.
#include <array>
#include <cstdint>

#include "state/battle_state.h"

namespace kestrane {

// Inside the window that maps onto the view buffer.
constexpr bool IsVisibleStar(const Star& s) {
  return s.x >= -16384 && s.x <= 16383 && s.y >= -8192 && s.y <= 8191;
}

// The mask of a vertical shift by d: one bit per halving of d that leaves
// neither 0 nor -1.
constexpr std::uint16_t ShiftMask(int d) {
  int n = 0;
  for (d >>= 1; d != 0 && d != -1; d >>= 1) ++n;
  return static_cast<std::uint16_t>((1u << n) - 1);
}

// Once a frame: moves the stars by this frame's turn (StarMotion, in the
// view's direction) and plots the visible ones.
void DrawStars(Battle& b);

}  // namespace kestrane
