// The pause of a running song: opened by the Pause action, a touch on the
// pause mark, or by itself when the player is taken away; its panel (Resume,
// Retry, Quit), drawn like the About panel over the frozen playfield; and the
// count before the song goes on. While paused the song time stands still,
// nothing on the canvas moves, the music is paused and no press is read.
#pragma once

#include <raylib.h>

// The count before the song goes on: 3, 2, 1, a third each.
inline constexpr double leadInDuration = 1.5;
// The pause mark's corner, top right of the canvas: a touch there pauses and
// is no lane press. Drawn only where the device has a touch screen.
inline constexpr Rectangle pauseMarkArea{208.0F, 0.0F, 32.0F, 24.0F};

// One frame of a running song, dt after the last: the play, or while it is
// paused the frozen playfield with the panel or the count.
void songStep(double dt, double now);
