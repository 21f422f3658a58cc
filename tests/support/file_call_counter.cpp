// The counting file calls. A program may define the C library's functions
// itself: its definitions are the ones every call reaches, the game's (linked
// in statically) and the shared libraries' alike. Each one notes the call and
// forwards to the C library's own, found with dlsym(RTLD_NEXT). The C
// library's calls among its own functions (fopen opening its file) do not come
// back through these, so each call the program makes is counted once.
#undef _FORTIFY_SOURCE  // its inline open and read would stand in the way of these
#include "support/file_call_counter.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// The function's name is kept as a pointer, which works because callers pass string literals. The
// path is copied, since the caller's buffer may be gone by the time the list is read; one longer
// than 159 characters is cut to fit.
struct KeptCall {
  const char* function;
  std::array<char, 160> path;
};

// Per thread: a frame's calls are counted, not those another thread makes meanwhile.
thread_local bool counting = false;
// This only grows and is not reset between counts; each Counting remembers where it started and
// takes the difference.
thread_local std::uint64_t callCount = 0;
// Only the first six calls are kept for the description, while callCount goes on past them. The
// array is of fixed size, so noting a call needs no memory from the heap.
thread_local std::array<KeptCall, 6> keptCalls{};
thread_local std::size_t keptCount = 0;

// RTLD_NEXT searches the objects after this one, so it finds the C library's function and not the
// definition here, which would call itself without end. Callers hold the result in a static local,
// so the search is made once for each function.
template <typename Function>
Function* next(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

// The caller must have checked that there is room: at() throws once keptCount has reached the
// array's size. A null path means the call is told by its descriptor, as in "descriptor 5".
void keep(const char* function, const char* path, int fd) {
  KeptCall& call = keptCalls.at(keptCount++);
  call.function = function;
  if (path != nullptr) {
    std::snprintf(call.path.data(), call.path.size(), "%s", path);
  } else {
    std::snprintf(call.path.data(), call.path.size(), "descriptor %d", fd);
  }
}

// The wrappers call this before the real function, so a call that fails is counted too, and the
// errno the caller sees afterwards is the real function's. With neither path nor descriptor given,
// the call is kept as "descriptor -1".
void note(const char* function, const char* path, int fd = -1) {
  if (!counting) {
    return;
  }
  ++callCount;
  if (keptCount < keptCalls.size()) {
    keep(function, path, fd);
  }
}

// A read or write counts when its descriptor is a file or a folder.
void noteOnFile(const char* function, int fd) {
  // Leaving here spares the extra fstat on every read and write made while nothing is counted.
  if (!counting) {
    return;
  }
  // The C library's fstat is called directly; going through the one defined below would count this
  // look as a call of the program's.
  static auto* const realFstat = next<decltype(::fstat)>("fstat");
  struct stat status {};
  // Pipes, sockets and terminals are passed over, and so is a bad descriptor, on which fstat
  // fails. Standard output thus counts only when it is sent to a file.
  if (realFstat(fd, &status) == 0 && (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))) {
    note(function, nullptr, fd);
  }
}

void noteOnFile(const char* function, FILE* stream) {
  if (stream != nullptr) {
    // A stream with no descriptor behind it gives -1 here, on which fstat fails, so it is not
    // counted.
    noteOnFile(function, fileno(stream));
  }
}

// open's third argument is there only when it makes a file.
mode_t modeOf(int flags, va_list args) {
  // O_TMPFILE shares a bit with O_DIRECTORY, so all its bits must be compared. A test for any of
  // them would take a plain folder open, such as the one in counterWorks, for one that makes a
  // file, and read an argument that was not passed.
  const bool makes = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  return makes ? va_arg(args, mode_t) : 0;
}

}  // namespace

extern "C" {

// Opening.

int open(const char* path, int flags, ...) {
  static auto* const real = next<int(const char*, int, ...)>("open");
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeOf(flags, args);
  va_end(args);
  note("open", path);
  // The mode is handed on even when the caller gave none; it is then 0, and the C library does not
  // use it without a flag that makes a file.
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  static auto* const real = next<int(const char*, int, ...)>("open64");
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeOf(flags, args);
  va_end(args);
  note("open64", path);
  return real(path, flags, mode);
}

// The path is kept as the caller gave it. If it is relative, the description does not show which
// folder it starts from.
int openat(int folder, const char* path, int flags, ...) {
  static auto* const real = next<int(int, const char*, int, ...)>("openat");
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeOf(flags, args);
  va_end(args);
  note("openat", path);
  return real(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  static auto* const real = next<int(int, const char*, int, ...)>("openat64");
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeOf(flags, args);
  va_end(args);
  note("openat64", path);
  return real(folder, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  static auto* const real = next<decltype(::creat)>("creat");
  note("creat", path);
  return real(path, mode);
}

FILE* fopen(const char* path, const char* mode) {
  static auto* const real = next<decltype(::fopen)>("fopen");
  note("fopen", path);
  return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  static auto* const real = next<decltype(::fopen64)>("fopen64");
  note("fopen64", path);
  return real(path, mode);
}

// The path may be null here, which asks for a new mode on the same file; the call is then listed
// as "descriptor -1".
FILE* freopen(const char* path, const char* mode, FILE* stream) {
  static auto* const real = next<decltype(::freopen)>("freopen");
  note("freopen", path);
  return real(path, mode, stream);
}

// Listing.

DIR* opendir(const char* path) {
  static auto* const real = next<decltype(::opendir)>("opendir");
  note("opendir", path);
  return real(path);
}

DIR* fdopendir(int fd) {
  static auto* const real = next<decltype(::fdopendir)>("fdopendir");
  note("fdopendir", nullptr, fd);
  return real(fd);
}

// Each step of a listing counts, the last one that returns null included: a folder with 3 files,
// "." and ".." takes 6 calls to read through.
dirent* readdir(DIR* listing) {
  static auto* const real = next<decltype(::readdir)>("readdir");
  note("readdir", nullptr, dirfd(listing));
  return real(listing);
}

dirent64* readdir64(DIR* listing) {
  static auto* const real = next<decltype(::readdir64)>("readdir64");
  note("readdir64", nullptr, dirfd(listing));
  return real(listing);
}

// Looking at a path.

int stat(const char* path, struct stat* status) noexcept {
  static auto* const real = next<decltype(::stat)>("stat");
  note("stat", path);
  return real(path, status);
}

// The noexcept must match the C library's own declaration in its header, or the definition does
// not compile. Functions such as open and read are declared without it, and so are defined without
// it here.
int stat64(const char* path, struct stat64* status) noexcept {
  static auto* const real = next<decltype(::stat64)>("stat64");
  note("stat64", path);
  return real(path, status);
}

int lstat(const char* path, struct stat* status) noexcept {
  static auto* const real = next<decltype(::lstat)>("lstat");
  note("lstat", path);
  return real(path, status);
}

int lstat64(const char* path, struct stat64* status) noexcept {
  static auto* const real = next<decltype(::lstat64)>("lstat64");
  note("lstat64", path);
  return real(path, status);
}

// A look at any descriptor counts, even a pipe's, unlike reads and writes, which go through
// noteOnFile.
int fstat(int fd, struct stat* status) noexcept {
  static auto* const real = next<decltype(::fstat)>("fstat");
  note("fstat", nullptr, fd);
  return real(fd, status);
}

int fstat64(int fd, struct stat64* status) noexcept {
  static auto* const real = next<decltype(::fstat64)>("fstat64");
  note("fstat64", nullptr, fd);
  return real(fd, status);
}

// With AT_EMPTY_PATH the path may be empty and the folder be the file itself; the description then
// shows the function's name with nothing after it.
int fstatat(int folder, const char* path, struct stat* status, int flags) noexcept {
  static auto* const real = next<decltype(::fstatat)>("fstatat");
  note("fstatat", path);
  return real(folder, path, status, flags);
}

int fstatat64(int folder, const char* path, struct stat64* status, int flags) noexcept {
  static auto* const real = next<decltype(::fstatat64)>("fstatat64");
  note("fstatat64", path);
  return real(folder, path, status, flags);
}

int statx(int folder, const char* path, int flags, unsigned mask, struct statx* status) noexcept {
  static auto* const real = next<decltype(::statx)>("statx");
  note("statx", path);
  return real(folder, path, flags, mask, status);
}

int access(const char* path, int mode) noexcept {
  static auto* const real = next<decltype(::access)>("access");
  note("access", path);
  return real(path, mode);
}

int faccessat(int folder, const char* path, int mode, int flags) noexcept {
  static auto* const real = next<decltype(::faccessat)>("faccessat");
  note("faccessat", path);
  return real(folder, path, mode, flags);
}

int euidaccess(const char* path, int mode) noexcept {
  static auto* const real = next<decltype(::euidaccess)>("euidaccess");
  note("euidaccess", path);
  return real(path, mode);
}

ssize_t readlink(const char* path, char* target, size_t size) noexcept {
  static auto* const real = next<decltype(::readlink)>("readlink");
  note("readlink", path);
  return real(path, target, size);
}

// Reading and writing a file.

ssize_t read(int fd, void* bytes, size_t size) {
  static auto* const real = next<decltype(::read)>("read");
  noteOnFile("read", fd);
  return real(fd, bytes, size);
}

ssize_t pread(int fd, void* bytes, size_t size, off_t at) {
  static auto* const real = next<decltype(::pread)>("pread");
  noteOnFile("pread", fd);
  return real(fd, bytes, size, at);
}

ssize_t pread64(int fd, void* bytes, size_t size, off64_t at) {
  static auto* const real = next<decltype(::pread64)>("pread64");
  noteOnFile("pread64", fd);
  return real(fd, bytes, size, at);
}

ssize_t readv(int fd, const iovec* pieces, int count) {
  static auto* const real = next<decltype(::readv)>("readv");
  noteOnFile("readv", fd);
  return real(fd, pieces, count);
}

// What is counted is the program's calls, not trips to the disk: an fread served wholly from the
// stream's buffer counts as one, and so does one that refills it several times.
size_t fread(void* bytes, size_t size, size_t count, FILE* stream) {
  static auto* const real = next<decltype(::fread)>("fread");
  noteOnFile("fread", stream);
  return real(bytes, size, count, stream);
}

char* fgets(char* line, int size, FILE* stream) {
  static auto* const real = next<decltype(::fgets)>("fgets");
  noteOnFile("fgets", stream);
  return real(line, size, stream);
}

ssize_t write(int fd, const void* bytes, size_t size) {
  static auto* const real = next<decltype(::write)>("write");
  noteOnFile("write", fd);
  return real(fd, bytes, size);
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t at) {
  static auto* const real = next<decltype(::pwrite)>("pwrite");
  noteOnFile("pwrite", fd);
  return real(fd, bytes, size, at);
}

// The call is counted when the bytes are handed to the stream; the C library's later flush of them
// does not come through write above.
size_t fwrite(const void* bytes, size_t size, size_t count, FILE* stream) {
  static auto* const real = next<decltype(::fwrite)>("fwrite");
  noteOnFile("fwrite", stream);
  return real(bytes, size, count, stream);
}

int ftruncate(int fd, off_t length) noexcept {
  static auto* const real = next<decltype(::ftruncate)>("ftruncate");
  noteOnFile("ftruncate", fd);
  return real(fd, length);
}

// Making, moving and removing.

int mkdir(const char* path, mode_t mode) noexcept {
  static auto* const real = next<decltype(::mkdir)>("mkdir");
  note("mkdir", path);
  return real(path, mode);
}

// A move is listed under its old name, while the links below are listed under the new name they
// make.
int rename(const char* from, const char* to) noexcept {
  static auto* const real = next<decltype(::rename)>("rename");
  note("rename", from);
  return real(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
  static auto* const real = next<decltype(::renameat)>("renameat");
  note("renameat", from);
  return real(fromFolder, from, toFolder, to);
}

int link(const char* from, const char* to) noexcept {
  static auto* const real = next<decltype(::link)>("link");
  note("link", to);
  return real(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept {
  static auto* const real = next<decltype(::linkat)>("linkat");
  note("linkat", to);
  return real(fromFolder, from, toFolder, to, flags);
}

// The target is only text stored in the link, so the path of the link itself is kept.
int symlink(const char* target, const char* path) noexcept {
  static auto* const real = next<decltype(::symlink)>("symlink");
  note("symlink", path);
  return real(target, path);
}

int unlink(const char* path) noexcept {
  static auto* const real = next<decltype(::unlink)>("unlink");
  note("unlink", path);
  return real(path);
}

int unlinkat(int folder, const char* path, int flags) noexcept {
  static auto* const real = next<decltype(::unlinkat)>("unlinkat");
  note("unlinkat", path);
  return real(folder, path, flags);
}

int rmdir(const char* path) noexcept {
  static auto* const real = next<decltype(::rmdir)>("rmdir");
  note("rmdir", path);
  return real(path);
}

// The C library unlinks or removes the folder within this call, so it counts once, as "remove".
int remove(const char* path) noexcept {
  static auto* const real = next<decltype(::remove)>("remove");
  note("remove", path);
  return real(path);
}

}  // extern "C"

namespace file_calls {

// Emptying the list and setting the flag affect the whole thread, so only one Counting may live on
// a thread at a time: a second would clear the first one's list and, when it ends, stop its
// counting. It must also be read and destroyed on the thread that made it.
Counting::Counting() : start_(callCount) {
  keptCount = 0;
  counting = true;
}

Counting::~Counting() { counting = false; }

// If callCount stood at 40 when this began and is 43 now, the answer is 3.
std::uint64_t Counting::calls() const { return callCount - start_; }

std::string Counting::described() const {
  std::string text;
  for (std::size_t i = 0; i < keptCount; ++i) {
    // Entries are joined in the order of the calls, as in "open /a, read descriptor 5".
    text += (i == 0 ? "" : ", ") + std::string(keptCalls.at(i).function) + " " + keptCalls.at(i).path.data();
  }
  // More calls than entries means the list was full: 7 calls give six entries and then the dots.
  if (calls() > keptCount) {
    text += ", ...";
  }
  return text;
}

// Tries the counter through direct calls and through the C++ library, so a false result tells that
// some route does not reach the definitions above. It makes a Counting of its own, so it must not
// run while another is live on this thread.
bool counterWorks() {
  const Counting counting;
  std::uint64_t seen = 0;
  // True if at least one call was counted since the last time it was asked. It moves the mark
  // forward, so each step below has to bring new calls of its own.
  const auto sees = [&] {
    const bool more = counting.calls() > seen;
    seen = counting.calls();
    return more;
  };
  const int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
  }
  // Asked before the next step, so that the open above cannot stand in for a missed stat.
  const bool opens = sees();
  struct stat status {};
  const bool looks = ::stat("/", &status) == 0 && sees();
  // With an error code given, the filesystem calls do not throw; a folder that cannot be listed
  // gives the end iterator, and the step comes out false.
  std::error_code ignored;
  const bool lists = std::filesystem::directory_iterator("/", ignored) != std::filesystem::directory_iterator() &&
                     std::filesystem::exists("/", ignored) && sees();
  // Opening the stream is enough, as the C++ library opens the file in the constructor; nothing is
  // read from it.
  const std::ifstream file("/proc/self/status");
  const bool reads = file.is_open() && sees();
  return opens && looks && lists && reads;
}

}  // namespace file_calls
