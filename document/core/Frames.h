// Stepping through an image's frames and the animation's timer period.
#pragma once

namespace ravlo {

// Next and previous frame with wrap-around.
inline int nextFrameIndex(int current, int count) { return current + 1 >= count ? 0 : current + 1; }
inline int previousFrameIndex(int current, int count) { return current - 1 < 0 ? count - 1 : current - 1; }
// Animation timer period in milliseconds for a frame delay in 1/100 s (0 counts as 1).
inline int animationPeriodMs(int delay) { return (delay == 0 ? 1 : delay) * 10; }

}  // namespace ravlo
