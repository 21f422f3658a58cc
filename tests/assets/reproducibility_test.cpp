// The generator is deterministic: two runs write the same sheet and icon pixels
// and the same song bytes, and both equal the committed files, so the committed
// assets are exactly what the committed generator makes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <raylib.h>

#include "icons.h"
#include "png_io.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, so two missing files compare equal; a caller
// that relies on equality must also check for emptiness.
std::vector<char> bytesOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs the generator into `directory`; returns its exit status.
int generateInto(const fs::path& directory) {
  const pid_t child = fork();
  if (child == 0) {
    const int devNull = ::open("/dev/null", 0);
    if (devNull >= 0) {
      dup2(devNull, STDOUT_FILENO);
    }
    // On success execl does not return. The line after it runs only when the generator could not
    // be started, and _exit leaves without running the test process's exit handlers or flushing
    // its copied buffers.
    execl(ASSET_GENERATOR_PATH, ASSET_GENERATOR_PATH, directory.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  // A failed fork or wait gives -1, as does a child ended by a signal, so 0 can only mean that the
  // generator finished normally and reported success.
  if (child < 0 || waitpid(child, &status, 0) != child) {
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Reproducibility : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetTraceLogLevel(LOG_WARNING);
    // mkdtemp overwrites the six X characters in place, which is why the pattern is a mutable
    // string and becomes the root afterwards. On failure root stays empty, and SetUp turns that
    // into a test failure.
    std::string pattern = (fs::temp_directory_path() / "asset-generator-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      return;
    }
    root = pattern;
    // Both runs happen once for the suite, into separate directories, and the tests only read the
    // results.
    firstStatus = generateInto(root / "first");
    secondStatus = generateInto(root / "second");
  }

  static void TearDownTestSuite() {
    if (!root.empty()) {
      fs::remove_all(root);
    }
  }

  void SetUp() override {
    ASSERT_FALSE(root.empty()) << "no temporary directory";
    ASSERT_EQ(firstStatus, 0);
    ASSERT_EQ(secondStatus, 0);
  }

  // Compares decoded pixels, so a difference in PNG compression alone does not count. Sizes come
  // first because a 2 by 8 and a 4 by 4 image both hold 16 pixels. A failed ASSERT leaves only
  // this helper; the calling test goes on to its next file.
  static void expectSamePixels(const fs::path& a, const fs::path& b) {
    const art::Raster x = png_io::read(a.string());
    const art::Raster y = png_io::read(b.string());
    ASSERT_EQ(x.width(), y.width());
    ASSERT_EQ(x.height(), y.height());
    EXPECT_TRUE(x.pixels() == y.pixels()) << a << " and " << b << " differ";
  }

  static inline fs::path root;
  static inline int firstStatus = -1;
  static inline int secondStatus = -1;
};

TEST_F(Reproducibility, TwoRunsWriteTheSameFiles) {
  expectSamePixels(root / "first" / "spritesheet.png", root / "second" / "spritesheet.png");
  for (const icons::IconSize& icon : icons::sizes) {
    const std::string name = icons::fileName(icon.size);
    expectSamePixels(root / "first" / "icons" / name, root / "second" / "icons" / name);
  }
  const std::vector<char> a = bytesOf(root / "first" / "song.ogg");
  // Guards the comparison below, which two absent songs would pass.
  EXPECT_FALSE(a.empty());
  EXPECT_TRUE(a == bytesOf(root / "second" / "song.ogg"));
}

TEST_F(Reproducibility, CommittedAssetsAreWhatTheGeneratorMakes) {
  expectSamePixels(root / "first" / "spritesheet.png", "asset/spritesheet.png");
  for (const icons::IconSize& icon : icons::sizes) {
    const std::string name = icons::fileName(icon.size);
    expectSamePixels(root / "first" / "icons" / name, fs::path("asset/icons") / name);
  }
  // Unlike the pictures, the song must match byte for byte, container and encoding included.
  EXPECT_TRUE(bytesOf(root / "first" / "song.ogg") == bytesOf("asset/song.ogg"))
      << "asset/song.ogg is not what the generator makes: regenerate the assets";
}

}  // namespace
