// Two screens that include each other.
#include "play/playfield.h"

#include "state/record.h"
#include "title/menu.h"
