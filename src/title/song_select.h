// The song select: the library on the About panel's paper, opened by Start
// when the songs folder holds songs. The highlighted song's artist, length,
// notes and best show below the list; a refused folder's reason shows instead.
#pragma once

// Start on the title: reads the library and opens the select on the song
// played last in this run. False, with the built-in song chosen, when the
// songs folder holds no song: Start then slides into play as it always has.
bool openSongSelect();

// One frame of the open select; a choice takes effect after the frame is drawn.
void songSelectStep(double now);
