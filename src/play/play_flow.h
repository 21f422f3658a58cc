// The play's flow: one Play frame, step by step, and the end of the song.
#pragma once

// The song time at which play ends and the results come; the song file lasts
// at least this long.
inline constexpr double songEndTime = 101.2425625;

// One frame of a running song at `now`, dt after the last: the music kept on
// the clock, the press read and judged, due notes taken in, misses swept, the
// character driven, then the character, the notes and the pop-up drawn, and
// last the end of the song. Each step reads what the steps before it wrote.
void playFrame(double dt, double now);

// Past songEndTime: the song stops and LeavePlay begins in this same frame.
void endOfSong(double now, double t);
