// Whether the player has been taken away from the game: another window took
// the keyboard focus, the window was minimised, the page was hidden (another
// tab, a locked phone, a call) or lost the focus. A play pauses by itself on it.
#pragma once

// Asked once a frame. On the desktop, whether it is so now; in the browser,
// whether it has been so since the last asking, since a hidden page runs no
// frames to see it while it lasts.
bool playerAway();
