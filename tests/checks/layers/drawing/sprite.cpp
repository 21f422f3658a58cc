// Drawing, which may include the record and its own headers.
#include "drawing/sprite.h"
#include "sprite_local.h"
#include "state/record.h"
