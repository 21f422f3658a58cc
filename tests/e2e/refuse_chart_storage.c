/* Loaded into the game with LD_PRELOAD: refuses the chart's storage, the one
 * calloc of 150 notes of 16 bytes, and passes every other calloc on to the C
 * library. dlsym may itself call calloc while it looks the real one up; that
 * first request is served from a small zeroed static buffer, which free()
 * below knows to leave alone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

static void *(*realCalloc)(size_t, size_t);
static void (*realFree)(void *);
static _Alignas(16) unsigned char bootstrap[4096];
static size_t bootstrapUsed;
static int resolving;

static int inBootstrap(const void *p) {
  return (const unsigned char *)p >= bootstrap && (const unsigned char *)p < bootstrap + sizeof bootstrap;
}

void *calloc(size_t count, size_t size) {
  if (count == 150 && size == 16) return NULL;
  if (realCalloc == NULL) {
    if (resolving) {
      const size_t bytes = (count * size + 15) & ~(size_t)15;
      if (size != 0 && count > SIZE_MAX / size) return NULL;
      if (bytes > sizeof bootstrap - bootstrapUsed) return NULL;
      void *p = bootstrap + bootstrapUsed;
      bootstrapUsed += bytes;
      return p;
    }
    resolving = 1;
    /* Copied, not cast: ISO C has no cast from an object pointer to a function pointer. */
    void *symbol = dlsym(RTLD_NEXT, "calloc");
    memcpy(&realCalloc, &symbol, sizeof realCalloc);
    resolving = 0;
    if (realCalloc == NULL) return NULL;
  }
  return realCalloc(count, size);
}

void free(void *p) {
  if (p == NULL || inBootstrap(p)) return;
  if (realFree == NULL) {
    void *symbol = dlsym(RTLD_NEXT, "free");
    memcpy(&realFree, &symbol, sizeof realFree);
  }
  realFree(p);
}
