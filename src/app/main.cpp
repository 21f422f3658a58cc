// The program's entry: everything else lives in the game's library.
#include <cstdio>
#include <exception>
#include <new>

#include "app/game_loop.h"

int main() {
  // The last resort: an exception nothing below caught ends the game with an
  // error line and status 1, as a refused start-up does, never with an abort.
  try {
    return runGame();
  } catch (const std::bad_alloc&) {
    std::fputs("error: OutOfMemory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
  } catch (...) {
    std::fputs("error: an unknown exception\n", stderr);
  }
  return 1;
}
