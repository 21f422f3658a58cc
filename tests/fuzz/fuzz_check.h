// What the fuzz targets share: a promise of a reader that the input broke is
// said on standard output (the runs close standard error, where the settings'
// reader warns) and ends the run as a crash, so libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void fuzzCheck(bool holds, const char* promise) {
  if (!holds) {
    std::printf("fuzz: broken: %s\n", promise);
    std::fflush(stdout);
    std::abort();
  }
}
