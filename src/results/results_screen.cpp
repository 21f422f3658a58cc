#include "results/results_screen.h"

std::int16_t resultsOffsetAt(double /*elapsed*/) { return 0; }
void resultsStep(double /*now*/) {}
