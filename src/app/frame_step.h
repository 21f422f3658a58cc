// The whole game's frame, drawn into the canvas: the one routine that knows
// every screen, so it sits above them.
#pragma once

// One frame, dt after the last (0 on the first), at `now`, the frame's one
// clock reading.
void frameStep(double dt, double now);
