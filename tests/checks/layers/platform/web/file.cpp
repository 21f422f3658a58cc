// One platform reaching into another.
#include "platform/posix/file.h"
#include "platform/seam.h"
