// Counts the file-system calls a thread makes while counting is on for it:
// the C library's calls that open, list, look at, read, write, move or remove
// files and folders, as the game or the C++ library could make them. The
// program that links this replaces them with counting versions that forward
// to the C library's own; a read or write counts when its descriptor is a
// file or folder (not a pipe, a terminal or an event).
#pragma once

#include <cstdint>
#include <string>

namespace file_calls {

// Counts the calls the thread that made it makes during its lifetime, and
// keeps the first few with their function and path.
class Counting {
 public:
  Counting();
  ~Counting();
  Counting(const Counting&) = delete;
  Counting& operator=(const Counting&) = delete;
  Counting(Counting&&) = delete;
  Counting& operator=(Counting&&) = delete;

  // The calls counted so far.
  [[nodiscard]] std::uint64_t calls() const;
  // The first calls counted, as "stat /path, open /path/chart.txt": for a
  // failure's message (it allocates, so ask it after the counted work).
  [[nodiscard]] std::string described() const;

 private:
  std::uint64_t start_;
};

// Whether the replacements see calls at all: a test made with ::open, ::stat,
// std::filesystem's listing and a std::ifstream (the C++ library's calls reach
// the C library from another shared object).
[[nodiscard]] bool counterWorks();

}  // namespace file_calls
