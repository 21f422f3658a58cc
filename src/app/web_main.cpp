// The browser build's entry: the game exactly as on the desktop, then word to
// the page. The frame loop waits for the browser between frames (ASYNCIFY),
// so main returns long after the browser called it, when nothing is left to
// hear its status: the page is told directly.
#include "app/game_loop.h"
#include "platform/web_page.h"

int main() {
  const int status = runGame();
  bramblebeatGameEnded(status);
  return status;
}
