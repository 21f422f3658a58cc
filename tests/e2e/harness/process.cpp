// Child processes, temporary directories and small waiting helpers.
#include "harness/process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

// Runs child processes with a chosen environment, working directory and redirected standard
// streams, and adds helpers for polling, reading files and temporary directories. The Process
// constructor prepares its strings, forks, and lets execChild become the program; a failure to
// start comes back through a pipe and is thrown. After that waitExit alone collects the child and
// records status_. running, stop and the destructor build on that record, which keeps a collected
// pid from being signalled or waited for again.
extern char** environ;

namespace e2e {

Environment Environment::inherited() {
  Environment env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text(*entry);
    // Splits at the first '=', so "A=b=c" gives the name A and the value "b=c". Entries without
    // '=' are dropped, and a repeated name keeps its last value.
    const auto eq = text.find('=');
    if (eq != std::string::npos) env.values_[text.substr(0, eq)] = text.substr(eq + 1);
  }
  return env;
}

Environment& Environment::set(const std::string& name, const std::string& value) {
  values_[name] = value;
  return *this;
}

Environment& Environment::unset(const std::string& name) {
  values_.erase(name);
  return *this;
}

std::optional<std::string> Environment::get(const std::string& name) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> Environment::entries() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& [name, value] : values_) out.push_back(name + "=" + value);
  return out;
}

std::string ExitStatus::describe() const {
  if (exited) return "exited with status " + std::to_string(code);
  return "ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

// A name containing a slash is returned unchecked, so a missing file shows up later as a failed
// exec. An empty result means that no PATH directory had the program.
std::filesystem::path findProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    const auto candidate = std::filesystem::path(dir) / program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

namespace {

ExitStatus fromWaitStatus(int status) {
  ExitStatus out;
  if (WIFEXITED(status)) {
    out.exited = true;
    out.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    out.signal = WTERMSIG(status);
  }
  return out;
}

// Between fork and exec only async-signal-safe calls: everything is prepared before.
[[noreturn]] void execChild(const char* program, char* const* argv, char* const* envp, const char* workingDirectory,
                            const char* const* redirects, int orphanSignal, pid_t parent, int errorPipe) {
  prctl(PR_SET_PDEATHSIG, orphanSignal);
  // The parent may have died before prctl took effect, and then no death signal would come. Its
  // pid was taken before the fork, so a changed parent reveals this.
  if (getppid() != parent) _exit(127);  // the test process is already gone

  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  // Ignored signals and the signal mask survive exec, so both are reset or the program would
  // inherit the test's settings. The calls for SIGKILL and SIGSTOP fail without effect.
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  const int flags[3] = {O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, O_WRONLY | O_CREAT | O_TRUNC};
  // The streams are opened before chdir, so relative redirect paths are resolved against the
  // parent's directory.
  for (int fd = 0; fd < 3; ++fd) {
    const int opened = open(redirects[fd], flags[fd] | O_CLOEXEC, 0644);
    if (opened < 0 || dup2(opened, fd) < 0) {
      const int err = errno;
      [[maybe_unused]] auto written = write(errorPipe, &err, sizeof err);
      _exit(127);
    }
  }
  if (workingDirectory[0] != '\0' && chdir(workingDirectory) != 0) {
    const int err = errno;
    [[maybe_unused]] auto written = write(errorPipe, &err, sizeof err);
    _exit(127);
  }
  // Returns only on failure. A relative program path is resolved after the chdir, thus against the
  // new working directory.
  execve(program, argv, envp);
  const int err = errno;
  [[maybe_unused]] auto written = write(errorPipe, &err, sizeof err);
  _exit(127);
}

std::string pathOrDevNull(const std::filesystem::path& path) { return path.empty() ? "/dev/null" : path.string(); }

}  // namespace

Process::Process(const ProcessOptions& options) {
  if (options.argv.empty()) throw std::invalid_argument("Process: empty argv");
  const auto program = findProgram(options.argv[0]);
  if (program.empty()) throw std::runtime_error("Process: " + options.argv[0] + " not found in PATH");

  // execve wants writable char pointers, so the arguments are copied. The pointers lead into these
  // strings, which must not be changed or moved before the fork.
  std::vector<std::string> argStrings = options.argv;
  std::vector<char*> argv;
  for (auto& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = options.environment.entries();
  std::vector<char*> envp;
  for (auto& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string programText = program.string();
  const std::string workingDirectory = options.workingDirectory.string();
  const std::string redirectStrings[3] = {pathOrDevNull(options.stdinPath), pathOrDevNull(options.stdoutPath),
                                          pathOrDevNull(options.stderrPath)};
  const char* redirects[3] = {redirectStrings[0].c_str(), redirectStrings[1].c_str(), redirectStrings[2].c_str()};

  // The child reports a failed exec through this pipe; a successful exec closes it.
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) {
    // Saved first, because the close calls may overwrite errno.
    const int err = errno;
    close(pipeFds[0]);
    close(pipeFds[1]);
    throw std::system_error(err, std::generic_category(), "fork");
  }
  if (pid_ == 0) {
    close(pipeFds[0]);
    execChild(programText.c_str(), argv.data(), envp.data(), workingDirectory.c_str(), redirects, options.orphanSignal,
              parent, pipeFds[1]);
  }
  // The parent has to drop its own write end, or the read below would never see the end of the
  // pipe after a successful exec.
  close(pipeFds[1]);
  int childErrno = 0;
  ssize_t got = 0;
  do {
    // Blocks until the child execs or exits: 0 bytes mean that it closed the pipe without
    // reporting an error, and a full int is the errno of the step that failed.
    got = read(pipeFds[0], &childErrno, sizeof childErrno);
  } while (got < 0 && errno == EINTR);
  close(pipeFds[0]);
  if (got > 0) {
    // The destructor does not run for a constructor that throws, so the failed child is collected
    // here and not left a zombie.
    waitExit(milliseconds(1000));
    throw std::system_error(childErrno, std::generic_category(), "starting " + options.argv[0]);
  }
}

Process::~Process() {
  if (pid_ > 0 && !status_) stop();
}

bool Process::running() { return !waitExit(milliseconds(0)).has_value(); }

std::optional<ExitStatus> Process::waitExit(milliseconds timeout) {
  // Once collected, the pid may be given to another process, so the stored status answers from
  // then on.
  if (status_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      status_ = fromWaitStatus(status);
      return status_;
    }
    if (got < 0 && errno != EINTR) {
      // Not our child any more (cannot happen unless someone else reaped it).
      status_ = ExitStatus{};
      return status_;
    }
    // Tested after waitpid, so a zero timeout still makes one check; running() depends on that.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(5));
  }
}

void Process::sendSignal(int signal) {
  if (pid_ > 0 && !status_) kill(pid_, signal);
}

// Asks with `signal`, then kills. It may block for `grace` plus five seconds, and a child that has
// already ended just yields its stored status.
ExitStatus Process::stop(int signal, milliseconds grace) {
  if (status_) return *status_;
  sendSignal(signal);
  sendSignal(SIGCONT);  // a stopped child acts on nothing but SIGKILL until continued
  if (auto status = waitExit(grace)) return *status;
  sendSignal(SIGKILL);
  if (auto status = waitExit(milliseconds(5000))) return *status;
  return ExitStatus{};  // unkillable (stuck in the kernel): nothing more we can do
}

ExitStatus Process::stop() { return stop(SIGTERM, milliseconds(3000)); }

bool pollUntil(milliseconds timeout, const std::function<bool()>& ready, milliseconds interval) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The condition is tried before the clock, so it is called at least once even with a zero
    // timeout.
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so `pattern` must be writable and afterwards holds the real
  // name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports failures without throwing, which matters in a destructor;
  // leftovers are tolerated.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace e2e
