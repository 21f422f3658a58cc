// A folder no layer names.
#pragma once

#include "state/record.h"
