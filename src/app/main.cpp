// The program's entry: everything else lives in the game's library.
#include "app/game_loop.h"

int main() { return runGame(); }
