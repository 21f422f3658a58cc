#include "results/figures.h"

const char* formatCount(std::uint64_t /*value*/) { return "0"; }
const char* formatMilliseconds(double /*value*/) { return "0.00 ms"; }
