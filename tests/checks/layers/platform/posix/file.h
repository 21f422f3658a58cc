// One platform.
#pragma once

#include "platform/seam.h"
