// The one GameState record.
#include "state/game_state.h"

GameState game{};
