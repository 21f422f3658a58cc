// Two screens that include each other.
#pragma once

#include "play/playfield.h"
