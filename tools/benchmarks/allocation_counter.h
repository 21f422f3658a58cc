// Counts the heap allocations a thread makes while counting is on for it. Every
// allocation passes through malloc and its companions (C++'s operator new
// included), which this program replaces with counting versions of glibc's own.
#pragma once

#include <cstdint>

namespace allocations {

// Counts the allocations the thread that made it makes during its lifetime.
class Counting {
 public:
  Counting();
  ~Counting();
  Counting(const Counting&) = delete;
  Counting& operator=(const Counting&) = delete;
  Counting(Counting&&) = delete;
  Counting& operator=(Counting&&) = delete;
};

// Allocations counted since the program started.
[[nodiscard]] std::uint64_t counted();

// Whether the replacement sees allocations at all: a test made at start-up with
// one operator new, one std::string growth and one malloc.
[[nodiscard]] bool counterWorks();

}  // namespace allocations
