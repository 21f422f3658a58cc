// The record reaching up to a screen.
#pragma once

#include "platform/seam.h"
#include "play/playfield.h"
