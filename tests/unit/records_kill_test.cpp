// The plays file when the game is killed while it writes: a child process
// keeps play after play in a scratch XDG_DATA_HOME that already holds nearly
// the newest 10,000, and is killed with SIGKILL at a random moment of its
// writing, many times over. After each kill the file must read whole (its
// header, no damaged line) and hold every play it held before, save the
// oldest that the newest 10,000 pushed out. The child's own reading of the
// file must have warned of nothing either.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "records/play_records.h"
#include "records/records_text.h"

namespace {

namespace fs = std::filesystem;

constexpr int kills = 300;
constexpr std::size_t seededPlays = maxKeptPlays - 40;
constexpr std::int64_t firstMoment = 1798921119;  // 2027-01-02T20:18:39Z

// A play of the chart's, told apart from every other by its time; `number` is not negative.
PlayRecord numberedPlay(std::int64_t number) {
  PlayRecord play{};
  play.time = utcTimeText(firstMoment + number);
  play.perfect = static_cast<std::uint16_t>(number % 151);
  play.good = static_cast<std::uint16_t>(150 - play.perfect);
  play.errorMs = static_cast<double>(number % 6000) / 100.0;
  play.meanErrorMs = -play.errorMs / 2.0;
  play.audioOffsetMs = static_cast<std::int16_t>(number % 1000);
  play.outputLatencyMs = 21.33;
  return play;
}

// A process that keeps plays until it is killed; killed and reaped when the
// object goes, whatever the test found.
class Writer {
 public:
  Writer(std::int64_t firstNumber, const fs::path& errors) {
    pid_ = fork();
    if (pid_ == 0) {
      std::FILE* err = std::freopen(errors.c_str(), "a", stderr);
      for (std::int64_t number = firstNumber; err != nullptr; ++number) {
        keepPlay(numberedPlay(number));
      }
      _exit(1);
    }
  }
  ~Writer() { kill(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  [[nodiscard]] bool started() const { return pid_ > 0; }
  // SIGKILL, then the process reaped; true when the signal is what ended it.
  bool kill() {
    if (pid_ <= 0) {
      return false;
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

 private:
  pid_t pid_ = -1;
};

class RecordsKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bramblebeat-kill-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch = pattern;
    if (const char* saved = std::getenv("XDG_DATA_HOME")) {
      savedData = saved;
    }
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
  }
  void TearDown() override {
    savedData ? setenv("XDG_DATA_HOME", savedData->c_str(), 1) : unsetenv("XDG_DATA_HOME");
    fs::remove_all(scratch);
  }

  [[nodiscard]] fs::path filePath() const { return scratch / "data" / "bramblebeat" / "plays.tsv"; }

  // The file's lines after its header; a failure for a missing header or a damaged line.
  [[nodiscard]] std::vector<std::string> plays() const {
    std::ifstream in(filePath(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
      const std::size_t end = text.find('\n', from);
      if (end == std::string::npos) {
        ADD_FAILURE() << "the last line is cut short: " << text.substr(from);
        break;
      }
      lines.push_back(text.substr(from, end - from));
      from = end + 1;
    }
    if (lines.empty() || lines.front() != recordsHeader) {
      ADD_FAILURE() << "no header";
      return {};
    }
    lines.erase(lines.begin());
    for (const std::string& line : lines) {
      if (!readPlayLine(line)) {
        ADD_FAILURE() << "a damaged line: " << line;
      }
    }
    return lines;
  }

  [[nodiscard]] std::size_t filesBesideIt() const {
    const auto entries = fs::directory_iterator(filePath().parent_path());
    return static_cast<std::size_t>(std::distance(fs::begin(entries), fs::end(entries))) - 1;
  }

  fs::path scratch;
  std::optional<std::string> savedData;
};

TEST_F(RecordsKillTest, AKilledWriterLeavesEveryEarlierPlayReadable) {
  // The file as a long-played game has it: the cap comes into play after a few kills.
  fs::create_directories(filePath().parent_path());
  {
    std::ofstream out(filePath(), std::ios::binary);
    out << recordsHeader << '\n';
    for (std::size_t i = 0; i < seededPlays; ++i) {
      out << playLine(numberedPlay(static_cast<std::int64_t>(i))).view();
    }
  }
  // How long one keeping takes here: the kills are spread over a few of them.
  const auto start = std::chrono::steady_clock::now();
  keepPlay(numberedPlay(seededPlays));
  const auto once = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

  std::mt19937 random(20270102);
  std::uniform_int_distribution<long> delay(0, 3 * once.count());
  const fs::path childErrors = scratch / "child-stderr";
  std::vector<std::string> before = plays();
  std::size_t kept = 0;       // plays the writers added, in all
  std::size_t unchanged = 0;  // kills after which the file was as before: none of its writes had finished
  std::size_t capped = 0;     // kills after which the oldest plays had gone
  auto number = static_cast<std::int64_t>(seededPlays) + 1;
  for (int k = 0; k < kills; ++k) {
    Writer writer(number, childErrors);
    ASSERT_TRUE(writer.started());
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ASSERT_TRUE(writer.kill());

    const std::vector<std::string> after = plays();
    ASSERT_FALSE(after.empty());
    // The plays of before that stay are its newest, in order, at the front.
    const auto firstKept = std::find(before.begin(), before.end(), after.front());
    ASSERT_NE(firstKept, before.end()) << "kill " << k << ": every earlier play went";
    const auto dropped = static_cast<std::size_t>(firstKept - before.begin());
    const std::size_t stayed = before.size() - dropped;
    ASSERT_GE(after.size(), stayed) << "kill " << k;
    ASSERT_TRUE(std::equal(firstKept, before.end(), after.begin())) << "kill " << k << ": an earlier play is lost";
    if (dropped > 0) {
      ASSERT_EQ(after.size(), maxKeptPlays) << "kill " << k << ": plays went below the cap";
      ++capped;
    }
    const std::size_t added = after.size() - stayed;
    unchanged += added == 0 ? 1 : 0;
    kept += added;
    number += static_cast<std::int64_t>(added) + 1;  // past the play it was killed keeping
    before = after;
  }
  std::ifstream errors(childErrors);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>()), "")
      << "the writers saw a fault";
  const std::size_t leftovers = filesBesideIt();
  std::printf(
      "%d kills at up to %lld us (one keeping took %lld us): %zu plays kept, %zu kills with none kept, "
      "%zu with the oldest dropped, %zu unfinished new files left beside the file\n",
      kills, static_cast<long long>(3 * once.count()), static_cast<long long>(once.count()), kept, unchanged, capped,
      leftovers);
  RecordProperty("plays_kept", static_cast<int>(kept));
  RecordProperty("leftover_files", static_cast<int>(leftovers));
}

}  // namespace
