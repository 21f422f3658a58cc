// The seam reaching into one platform.
#pragma once

#include "platform/posix/file.h"
