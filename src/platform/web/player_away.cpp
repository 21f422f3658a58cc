// The player taken away in the browser: the page's script notes every time
// the page is hidden or loses the focus, and this frame asks whether it was.
#include "platform/player_away.h"

#include "platform/web_page.h"

bool playerAway() { return bramblebeatPageWasAway() != 0; }
