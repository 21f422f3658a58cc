// The counting malloc family. glibc lets a program define malloc, calloc,
// realloc and free (and the aligned forms) itself; these forward to glibc's
// allocator under its internal names, so memory is shared with every library.
#include "allocation_counter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>

// glibc's allocator under its internal names.
extern "C" {
void* __libc_malloc(std::size_t size);                           // NOLINT(bugprone-reserved-identifier)
void* __libc_calloc(std::size_t count, std::size_t size);        // NOLINT(bugprone-reserved-identifier)
void* __libc_realloc(void* block, std::size_t size);             // NOLINT(bugprone-reserved-identifier)
void* __libc_memalign(std::size_t alignment, std::size_t size);  // NOLINT(bugprone-reserved-identifier)
void __libc_free(void* block);                                   // NOLINT(bugprone-reserved-identifier)
}

namespace {

// Per thread: a frame's allocations are counted, not those a worker thread
// makes meanwhile (the GIF recording's encoder).
thread_local bool counting = false;
std::atomic<std::uint64_t> allocationCount{0};

void note() {
  if (counting) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
  }
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
  note();
  return __libc_malloc(size);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc names them reserved
void* calloc(std::size_t count, std::size_t size) noexcept {
  note();
  return __libc_calloc(count, size);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc names them reserved
void* realloc(void* block, std::size_t size) noexcept {
  note();
  return __libc_realloc(block, size);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc names it reserved
void free(void* block) noexcept { __libc_free(block); }

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  note();
  return __libc_memalign(alignment, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
  note();
  return __libc_memalign(alignment, size);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc names them reserved
int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept {
  note();
  // Powers of two that are multiples of sizeof(void*), as posix_memalign requires.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
    return EINVAL;
  }
  void* block = __libc_memalign(alignment, size);
  if (block == nullptr) {
    return ENOMEM;
  }
  *result = block;
  return 0;
}

}  // extern "C"

namespace allocations {

Counting::Counting() { counting = true; }
Counting::~Counting() { counting = false; }

std::uint64_t counted() { return allocationCount.load(std::memory_order_relaxed); }

bool counterWorks() {
  const std::uint64_t before = counted();
  {
    const Counting scope;
    // Kept from being optimised away: the compiler may drop unused allocations.
    auto number = std::make_unique<int>(1);
    benchmark::DoNotOptimize(number);
    std::string text(100, 'x');
    benchmark::DoNotOptimize(text);
    void* block = std::malloc(16);  // NOLINT(cppcoreguidelines-no-malloc)
    benchmark::DoNotOptimize(block);
    std::free(block);  // NOLINT(cppcoreguidelines-no-malloc)
  }
  return counted() - before >= 3;
}

}  // namespace allocations
