// The capture keys through the stand-in: which key does what, the numbered
// names (taken ones, links, a file made meanwhile), a capture that cannot be
// written or started, the marker, and the GIF files a recording writes, read
// back with giflib. The files are real, in a scratch working directory.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "app/game_loop.h"
#include "capture/capture.h"
#include "capture/gif_recording.h"
#include "state/game_state.h"
#include "support/gif_file.h"
#include "support/raylib_stub.h"

namespace fs = std::filesystem;

// Failures a test can ask for: the next allocations of a recording's size
// refused (std::bad_alloc), or every new thread (EAGAIN, as at a process
// limit). Replacing the allocation functions and pthread_create here reaches
// the game's library too; unasked, both do what the C library does.
namespace {
constexpr std::size_t largeAllocation = 64 * 1024;  // a frame of the canvas is 172,800 bytes
int largeAllocationsToAllow = -1;                   // then refuse the next one; -1: never refuse
bool refuseThreads = false;

void* allocate(std::size_t size) {
  if (size >= largeAllocation && largeAllocationsToAllow >= 0 && largeAllocationsToAllow-- == 0) {
    throw std::bad_alloc{};
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc{};
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t /*size*/) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t /*size*/) noexcept { std::free(p); }

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
  if (refuseThreads) {
    return EAGAIN;
  }
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const Create real = [] {
    Create found = nullptr;
    void* symbol = dlsym(RTLD_NEXT, "pthread_create");
    std::memcpy(&found, &symbol, sizeof found);
    return found;
  }();
  return real(thread, attributes, start, argument);
}

namespace {

// A file that does not decode is reported as a failure but the test goes on: the empty GifFile
// returned has no frames, so callers check the frame count before they index into them.
GifFile decodeGif(const std::string& path) {
  std::optional<GifFile> gif = readGif(path);
  if (!gif) {
    ADD_FAILURE() << path << " does not decode";
    return GifFile{};
  }
  return *gif;
}

// A canvas picture whose every row and column can be told apart within 225
// colours: red from the column, green from the row, blue from `shade`.
std::uint32_t patternColor(unsigned x, unsigned yFromTop, unsigned shade) {
  // The canvas is 240 by 180, so both divisions give 0 to 14 and both products 0 to 238, which fit
  // a byte. With shade 5 the bottom right pixel (239, 179) is (238, 238, 200). Shades must stay at
  // 6 or below, or the blue part would run into the green.
  return ((x / 16 * 17) << 16U) | ((yFromTop / 12 * 17) << 8U) | (shade * 40);
}

void fillPattern(std::uint8_t* rgba, unsigned shade) {
  for (unsigned row = 0; row < canvasHeight; ++row) {  // OpenGL's rows, from the bottom
    for (unsigned x = 0; x < canvasWidth; ++x) {
      // Row 0 of the buffer is the lowest line, so it takes the pattern of y = 179. A recorder
      // that forgot to flip the picture would fail against expectedPicture.
      const std::uint32_t c = patternColor(x, canvasHeight - 1 - row, shade);
      std::uint8_t* p = rgba + (std::size_t{row} * canvasWidth + x) * 4;
      p[0] = static_cast<std::uint8_t>(c >> 16U);
      p[1] = static_cast<std::uint8_t>(c >> 8U);
      p[2] = static_cast<std::uint8_t>(c);
      p[3] = 255;
    }
  }
}

// The pattern as the GIF must show it: upright, every canvas pixel a 2 x 2 block.
std::vector<std::uint32_t> expectedPicture(unsigned shade) {
  // Pixels are listed row by row from the top left, the order in which GifFrame's rgb is compared.
  std::vector<std::uint32_t> picture;
  for (unsigned y = 0; y < canvasHeight * recordingScale; ++y) {
    for (unsigned x = 0; x < canvasWidth * recordingScale; ++x) {
      picture.push_back(patternColor(x / recordingScale, y / recordingScale, shade));
    }
  }
  return picture;
}

// What the scratch folder holds, by name: files, folders and links alike.
std::set<std::string> folderNames() {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void emptyFolder() {
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    fs::remove_all(entry.path());
  }
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The process's file-size limit (ulimit -f) while it lives: a write past it fails.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    const rlimit limited{bytes, previous_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
};

// Standard error caught in a pipe, which a file-size limit does not reach
// (GoogleTest's capture goes to a file).
class CaughtStderr {
 public:
  CaughtStderr() {
    std::fflush(stderr);
    if (pipe(pipe_) != 0) {
      ADD_FAILURE() << "no pipe";
    }
    saved_ = dup(STDERR_FILENO);
    dup2(pipe_[1], STDERR_FILENO);
  }
  ~CaughtStderr() { take(); }
  CaughtStderr(const CaughtStderr&) = delete;
  CaughtStderr& operator=(const CaughtStderr&) = delete;

  // What was written since, and standard error back as it was.
  std::string take() {
    if (saved_ < 0) {
      return {};
    }
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
    close(pipe_[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got = 0; (got = read(pipe_[0], buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_[0]);
    return text;
  }

 private:
  int pipe_[2] = {-1, -1};
  int saved_ = -1;
};

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStub();
    game = GameState{};
    game.canvas.id = canvasFramebuffer;
    // An empty set means no name is taken, while an unset optional means every name is.
    stub.existingFiles = std::set<std::string>{};
    previous_ = fs::current_path();
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder_ = fs::temp_directory_path() / ("bramblebeat_capture_" + std::to_string(getpid()));
    fs::create_directories(folder_);
    fs::current_path(folder_);
  }

  void TearDown() override {
    // The recording is ended first, since it writes into the folder that is about to be removed,
    // and the working directory is moved back before the removal for the same reason.
    game.recording.reset();
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }

  // One presentation step at `now`, F12 pressed in it when `f12`, with the keys
  // in `down` held.
  static void present(double now, bool f12, std::set<int> down = {}) {
    // Both key sets are replaced before the call and emptied after it, so one step's keys never
    // leak into the next. It only handles keys; a canvas frame is taken by a separate call to
    // recordCanvas.
    stub.keysPressed = f12 ? std::set<int>{KEY_F12} : std::set<int>{};
    stub.keysDown = std::move(down);
    handleCaptureKeys(now);
    stub.keysPressed.clear();
    stub.keysDown.clear();
  }

  static void controlF12(double now) { present(now, true, {KEY_LEFT_CONTROL}); }

  // Any number would do here; the recording test checks that this one reaches rlEnableFramebuffer.
  static constexpr unsigned canvasFramebuffer = 7;
  fs::path folder_;
  fs::path previous_;
};

TEST_F(CaptureTest, WhichKeysSaveAScreenshotOrRecord) {
  struct KeyCase {
    const char* name;
    bool f12;
    std::set<int> down;
    std::size_t screenshots;
    bool recording;
  };
  const KeyCase cases[] = {
      {"F12 alone saves a screenshot", true, {}, 1, false},
      {"F12 with the right Control saves a screenshot", true, {KEY_RIGHT_CONTROL}, 1, false},
      {"F12 with the left Control records and saves nothing", true, {KEY_LEFT_CONTROL}, 0, true},
      {"the left Control alone does nothing", false, {KEY_LEFT_CONTROL}, 0, false},
      {"no key does nothing", false, {}, 0, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    stub.calls.clear();
    game.recording.reset();
    present(1.0, c.f12, c.down);
    EXPECT_EQ(stub.count("ExportImageToMemory"), c.screenshots);
    EXPECT_EQ(game.recording != nullptr, c.recording);
  }
  stub.calls.clear();
  present(1.0, false);
  EXPECT_EQ(stub.names(), std::vector<std::string>{"IsKeyPressed"}) << "a frame without F12 does nothing more";
}

TEST_F(CaptureTest, ScreenshotIsTheWholeWindowUnderTheNextFreeName) {
  const std::set<std::string> taken{"screenshot000.png", "screenshot001.png", "screenshot003.png"};
  for (const std::string& name : taken) {
    writeBytes(name, "a player's screenshot");
  }
  stub.existingFiles = taken;
  present(1.0, true);
  EXPECT_EQ(stub.names(),
            (std::vector<std::string>{"IsKeyPressed", "IsKeyDown", "rlDrawRenderBatchActive", "LoadImageFromScreen",
                                      "ExportImageToMemory", "UnloadImage", "MemFree"}));
  EXPECT_EQ(stub.named("ExportImageToMemory")[0].text, ".png");
  EXPECT_EQ(stub.named("ExportImageToMemory")[0].args, (std::vector<double>{720, 540}));
  EXPECT_EQ(readBytes("screenshot002.png"), encodedImage(720, 540, ".png"));
  for (const std::string& name : taken) {
    EXPECT_EQ(readBytes(name), "a player's screenshot") << name;
  }
  std::set<std::string> expected = taken;
  expected.insert("screenshot002.png");
  EXPECT_EQ(folderNames(), expected) << "nothing else is left behind";
}

// Whatever has a name, seen when the names were looked at or made after, keeps
// it: the capture takes the lowest number nothing has, and a link there is
// never followed, whether it leads to a file or to nothing.
TEST_F(CaptureTest, NamesTakenMeanwhileOrLinkedAreNeitherReplacedNorFollowed) {
  enum class Thing { File, Folder, LinkToFile, LinkToNothing };
  struct NameCase {
    const char* name;
    std::vector<std::pair<int, Thing>> there;  // what has which number before the key
    std::set<int> seen;                        // what the look at the names found; the rest came after it
    int taken;                                 // the number the capture must get
  };
  const NameCase cases[] = {
      {"nothing there", {}, {}, 0},
      {"earlier captures with a gap", {{0, Thing::File}, {1, Thing::File}, {3, Thing::File}}, {0, 1, 3}, 2},
      {"files made after the names were looked at", {{0, Thing::File}, {1, Thing::File}}, {}, 2},
      {"one seen, the next made after", {{0, Thing::File}, {1, Thing::File}}, {0}, 2},
      {"a folder", {{0, Thing::Folder}}, {0}, 1},
      {"a link to a player's file", {{0, Thing::LinkToFile}}, {0}, 1},
      {"a link to nothing, which a look at the name misses", {{0, Thing::LinkToNothing}}, {}, 1},
  };
  struct Kind {
    const char* pattern;
    bool recording;
  };
  const std::string playerBytes = "a player's own file";
  for (const Kind kind : {Kind{screenshotPattern, false}, Kind{recordingPattern, true}}) {
    const auto nameOf = [&](int number) {
      CaptureName name{};
      std::snprintf(name.data(), name.size(), kind.pattern, number);
      return std::string(name.data());
    };
    for (const NameCase& c : cases) {
      SCOPED_TRACE(std::string(kind.pattern) + ": " + c.name);
      emptyFolder();
      std::set<std::string> expected{nameOf(c.taken)};
      for (const auto& [number, thing] : c.there) {
        const std::string name = nameOf(number);
        expected.insert(name);
        switch (thing) {
          case Thing::File:
            writeBytes(name, playerBytes);
            break;
          case Thing::Folder:
            fs::create_directory(name);
            break;
          case Thing::LinkToFile:
            writeBytes("player.txt", playerBytes);
            expected.insert("player.txt");
            fs::create_symlink("player.txt", name);
            break;
          case Thing::LinkToNothing:
            fs::create_symlink("elsewhere.png", name);
            break;
        }
      }
      stub.existingFiles = std::set<std::string>{};
      for (const int number : c.seen) {
        stub.existingFiles->insert(nameOf(number));
      }

      testing::internal::CaptureStderr();
      if (kind.recording) {
        controlF12(1.0);
        recordCanvas(1.0);
        controlF12(2.0);
      } else {
        present(1.0, true);
      }
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

      if (kind.recording) {
        EXPECT_EQ(decodeGif(nameOf(c.taken)).frames.size(), 1U);
      } else {
        EXPECT_EQ(readBytes(nameOf(c.taken)), encodedImage(720, 540, ".png"));
      }
      for (const auto& [number, thing] : c.there) {
        const std::string name = nameOf(number);
        switch (thing) {
          case Thing::File:
            EXPECT_EQ(readBytes(name), playerBytes) << name;
            break;
          case Thing::Folder:
            EXPECT_TRUE(fs::is_directory(name) && fs::is_empty(name)) << name;
            break;
          case Thing::LinkToFile:
            EXPECT_EQ(fs::read_symlink(name), "player.txt") << name;
            EXPECT_EQ(readBytes("player.txt"), playerBytes);
            break;
          case Thing::LinkToNothing:
            EXPECT_EQ(fs::read_symlink(name), "elsewhere.png") << name;
            break;
        }
      }
      EXPECT_EQ(folderNames(), expected) << "nothing else is made, a link's target least of all";
    }
  }
}

TEST_F(CaptureTest, FullOrFailingNamesSaveNothingAndSaySo) {
  const std::string allTaken =
      "warning: no screenshot saved: screenshot000.png to screenshot999.png all exist\n"
      "warning: no recording made: screenrec000.gif to screenrec999.gif all exist\n";
  stub.existingFiles.reset();  // every name seen taken
  testing::internal::CaptureStderr();
  present(1.0, true);
  controlF12(1.0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), allTaken);
  EXPECT_EQ(game.recording, nullptr);
  EXPECT_TRUE(folderNames().empty());

  // Every name taken after the names were looked at: the same, and the
  // screenshot written meanwhile is not left behind.
  std::set<std::string> taken;
  for (const char* pattern : {screenshotPattern, recordingPattern}) {
    for (int number = 0; number < captureNumberCount; ++number) {
      CaptureName name{};
      std::snprintf(name.data(), name.size(), pattern, number);
      writeBytes(name.data(), "");
      taken.insert(name.data());
    }
  }
  stub.existingFiles = std::set<std::string>{};
  testing::internal::CaptureStderr();
  present(1.0, true);
  controlF12(1.0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), allTaken);
  EXPECT_EQ(game.recording, nullptr);
  EXPECT_EQ(folderNames(), taken);

  emptyFolder();
  stub.encodeSucceeds = false;
  testing::internal::CaptureStderr();
  present(1.0, true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: could not save a screenshot (no memory to encode it)\n");
  EXPECT_TRUE(folderNames().empty());
}

// A screenshot is written whole or not at all: under a file-size limit (ulimit
// -f), with the first write refused or one cut short, no file is left, one
// warning says why, and the game goes on, its next screenshot saved under the
// number the failed one did not take. A recording cut short by the limit says
// so when it ends.
TEST_F(CaptureTest, CaptureThatCannotBeWrittenWholeSaysSoOnceAndLeavesNoScreenshot) {
  struct LimitCase {
    const char* name;
    rlim_t bytes;
  };
  const std::size_t encodedSize = encodedImage(720, 540, ".png").size();
  for (const LimitCase c : {LimitCase{"the first write refused", 0}, {"a write cut short", encodedSize / 2}}) {
    SCOPED_TRACE(c.name);
    emptyFolder();
    std::string warnings;
    {
      CaughtStderr caught;
      const FileSizeLimit limit(c.bytes);
      present(1.0, true);
      warnings = caught.take();
    }
    EXPECT_EQ(warnings, "warning: could not save a screenshot (File too large)\n");
    EXPECT_TRUE(folderNames().empty());
    present(2.0, true);
    EXPECT_EQ(readBytes("screenshot000.png"), encodedImage(720, 540, ".png"));
  }

  emptyFolder();
  stub.canvasPixels = [](std::uint8_t* rgba) { fillPattern(rgba, 1); };
  controlF12(0.0);
  ASSERT_NE(game.recording, nullptr);
  std::string warnings;
  {
    CaughtStderr caught;
    const FileSizeLimit limit(1000);
    recordCanvas(0.0);
    controlF12(1.0);
    warnings = caught.take();
  }
  EXPECT_EQ(warnings, "warning: the screen recording could not be written whole\n");
  EXPECT_EQ(game.recording, nullptr);
}

// Control+F12 without memory for the recording's buffers, or without a thread
// for its encoder: one warning, the file made for it removed, and the game
// goes on; the next Control+F12 records under the same name.
TEST_F(CaptureTest, RecordingThatCannotStartSaysSoOnceAndTheGameGoesOn) {
  struct StartCase {
    const char* name;
    int largeAllocationsAllowed;
    bool noThread;
    const char* why;
  };
  const StartCase cases[] = {
      {"no memory for the frames handed over", 0, false, "no memory for the recording"},
      {"no memory for the frame shown", 1, false, "no memory for the recording"},
      {"no memory for the encoder's buffers", 2, false, "no memory for the recording"},
      {"no thread for the encoder", -1, true, "no thread for the recording"},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    emptyFolder();
    testing::internal::CaptureStderr();
    largeAllocationsToAllow = c.largeAllocationsAllowed;
    refuseThreads = c.noThread;
    controlF12(1.0);
    largeAllocationsToAllow = -1;
    refuseThreads = false;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("warning: could not record to screenrec000.gif (") + c.why + ")\n");
    EXPECT_EQ(game.recording, nullptr);
    EXPECT_TRUE(folderNames().empty()) << "the file made for the recording is removed";

    controlF12(2.0);
    ASSERT_NE(game.recording, nullptr);
    recordCanvas(2.0);
    controlF12(3.0);
    EXPECT_EQ(decodeGif("screenrec000.gif").frames.size(), 1U);
  }
}

TEST_F(CaptureTest, RecordingReadsTheCanvasAfterThePresentAndBlinksAMarkerOverTheWindow) {
  stub.existingFiles = std::set<std::string>{"screenrec000.gif"};
  controlF12(10.0);
  ASSERT_NE(game.recording, nullptr);
  EXPECT_TRUE(fs::exists("screenrec001.gif"));
  EXPECT_EQ(stub.named("DrawCircle").size(), 1U) << "the marker shows from the first frame";

  stub.calls.clear();
  recordCanvas(10.0);
  EXPECT_EQ(stub.names(), (std::vector<std::string>{"rlEnableFramebuffer", "glReadPixels", "rlDisableFramebuffer"}));
  EXPECT_EQ(stub.named("rlEnableFramebuffer")[0].args, std::vector<double>{canvasFramebuffer});
  EXPECT_EQ(stub.named("glReadPixels")[0].args, (std::vector<double>{0, 0, 240, 180, 0x1908, 0x1401}));

  stub.calls.clear();
  recordCanvas(10.01);
  EXPECT_TRUE(stub.calls.empty()) << "no frame is due 10 ms after the last";

  struct MarkerCase {
    double now;
    bool shown;
  };
  for (const MarkerCase c : {MarkerCase{10.2, true}, {10.3, false}, {10.6, true}, {10.99, false}}) {
    stub.calls.clear();
    present(c.now, false);
    ASSERT_EQ(stub.count("DrawCircle"), c.shown ? 1U : 0U) << c.now;
    if (c.shown) {
      EXPECT_EQ(stub.named("DrawCircle")[0].args, (std::vector<double>{30, 520, 10, 190, 33, 55, 255}))
          << "bottom left of the window, in maroon";
    }
  }

  // F12 alone while recording saves a screenshot and the recording goes on.
  present(11.0, true);
  EXPECT_EQ(stub.count("ExportImageToMemory"), 1U);
  EXPECT_NE(game.recording, nullptr);
  controlF12(11.5);
  EXPECT_EQ(game.recording, nullptr);
  EXPECT_EQ(decodeGif("screenrec001.gif").frames.size(), 1U);
}

TEST_F(CaptureTest, GifShowsEveryDueFrameUprightAtDoubleSizeForItsRealTime) {
  unsigned shade = 0;
  // The lambda holds shade by reference, so each reading of the canvas sees the value set for the
  // current frame.
  stub.canvasPixels = [&](std::uint8_t* rgba) { fillPattern(rgba, shade); };
  controlF12(100.0);
  // Two seconds at 60 frames a second, a new picture every frame: a frame is
  // due every 1/30 s, shown for 3 or 4 hundredths.
  // The frames come faster than in a real game, so the test waits for the
  // worker whenever a due frame finds no free slot.
  std::vector<unsigned> recordedShades;
  double lastRecorded = -1.0;
  for (int frame = 0; frame < 120; ++frame) {
    // Every second frame is due, so the recorded shades run 0, 2, 4, 0 and so on. Neighbours
    // always differ, which matters because equal pictures in a row are merged into one longer
    // frame.
    shade = static_cast<unsigned>(frame) % 6;
    const double now = 100.0 + frame / 60.0;
    if (now < lastRecorded + recordingFrameInterval) {
      recordCanvas(now);
      continue;
    }
    const std::size_t before = stub.count("glReadPixels");
    // A new glReadPixels call is the sign that the frame was taken. Retries pass the same time, so
    // waiting does not shift the recording's clock, and the limit keeps a stuck worker from
    // hanging the test.
    for (int attempt = 0; attempt < 1000 && stub.count("glReadPixels") == before; ++attempt) {
      recordCanvas(now);
      usleep(1000);
    }
    lastRecorded = now;
    recordedShades.push_back(shade);
  }
  controlF12(102.0);
  const GifFile gif = decodeGif("screenrec000.gif");
  EXPECT_EQ(gif.width, 480);
  EXPECT_EQ(gif.height, 360);
  EXPECT_TRUE(gif.loops);
  ASSERT_EQ(gif.frames.size(), recordedShades.size());
  EXPECT_EQ(gif.frames.size(), 60U);
  int total = 0;
  for (std::size_t i = 0; i < gif.frames.size(); ++i) {
    EXPECT_TRUE(gif.frames[i].rgb == expectedPicture(recordedShades[i])) << "frame " << i;
    EXPECT_GE(gif.frames[i].delay, 3);
    EXPECT_LE(gif.frames[i].delay, 4);
    total += gif.frames[i].delay;
  }
  // Two seconds are 200 hundredths. Sixty frames of 3 would give only 180, so some of them must
  // last 4.
  EXPECT_EQ(total, 200);
}

TEST_F(CaptureTest, FramesTheWorkerCannotTakeAreLeftOutAndTheLengthIsKept) {
  unsigned shade = 0;
  stub.canvasPixels = [&](std::uint8_t* rgba) { fillPattern(rgba, shade); };
  controlF12(0.0);
  for (int frame = 0; frame < 120; ++frame) {
    shade = static_cast<unsigned>(frame) % 6;
    // There is no waiting here, so how many frames get through depends on the worker's speed. The
    // checks hold for any number: each frame is one whole picture, and the time of a missing one
    // goes to a neighbour.
    recordCanvas(frame / 60.0);
  }
  controlF12(2.0);
  const GifFile gif = decodeGif("screenrec000.gif");
  EXPECT_LE(gif.frames.size(), 60U);
  int total = 0;
  for (const GifFrame& frame : gif.frames) {
    total += frame.delay;
    bool known = false;
    for (unsigned s = 0; s < 6; ++s) {
      known = known || frame.rgb == expectedPicture(s);
    }
    EXPECT_TRUE(known);
  }
  EXPECT_EQ(total, 200);
}

TEST_F(CaptureTest, AnUnchangedPictureLastsLongerAndLongDelaysAreSplit) {
  stub.canvasPixels = [](std::uint8_t* rgba) { fillPattern(rgba, 1); };
  controlF12(0.0);
  for (int frame = 0; frame < 100; ++frame) {
    recordCanvas(frame * 0.05);
  }
  // The pictures stop at 4.95 s but the recording ends at 700 s, which is 70000 hundredths. A GIF
  // delay has 16 bits and holds at most 65535, so the same picture is written again for the
  // remaining 4465.
  controlF12(700.0);
  const GifFile gif = decodeGif("screenrec000.gif");
  ASSERT_EQ(gif.frames.size(), 2U);
  EXPECT_EQ(gif.frames[0].delay, 65535);
  EXPECT_EQ(gif.frames[1].delay, 70000 - 65535);
  EXPECT_TRUE(gif.frames[1].rgb == expectedPicture(1));
}

TEST_F(CaptureTest, TranslucentCanvasPixelsAreRecordedOverBlackAsTheWindowShowsThem) {
  stub.canvasPixels = [](std::uint8_t* rgba) {
    for (std::size_t p = 0; p < canvasBytes; p += 4) {
      // The canvas width is even, so odd columns are translucent in every row, whichever way up
      // the picture is. Doubled, canvas column 1 begins at GIF column 2, the pixel checked below.
      const bool text = p / 4 % 2 == 1;
      rgba[p] = text ? 212 : 255;
      rgba[p + 1] = text ? 192 : 128;
      rgba[p + 2] = text ? 177 : 1;
      rgba[p + 3] = text ? 216 : 255;
    }
  };
  controlF12(0.0);
  recordCanvas(0.0);
  controlF12(1.0);
  const GifFile gif = decodeGif("screenrec000.gif");
  ASSERT_EQ(gif.frames.size(), 1U);
  EXPECT_EQ(gif.frames[0].rgb[0], 0xFF8001U);
  EXPECT_EQ(gif.frames[0].rgb[2], 0xB4A396U) << "(212, 192, 177) at alpha 216 shows as (180, 163, 150)";
}

// Red is the column and green the row from the bottom, which makes 240 x 180 = 43200 colours, far
// more than a GIF palette's 256.
TEST_F(CaptureTest, PictureOfMoreThan256ColoursIsQuantised) {
  stub.canvasPixels = [](std::uint8_t* rgba) {
    for (std::size_t p = 0; p < canvasBytes; p += 4) {
      const std::size_t pixel = p / 4;
      rgba[p] = static_cast<std::uint8_t>(pixel % canvasWidth);
      rgba[p + 1] = static_cast<std::uint8_t>(pixel / canvasWidth);
      rgba[p + 2] = 128;
      rgba[p + 3] = 255;
    }
  };
  controlF12(0.0);
  recordCanvas(0.0);
  controlF12(1.0);
  const GifFile gif = decodeGif("screenrec000.gif");
  ASSERT_EQ(gif.frames.size(), 1U);
  double error = 0.0;
  for (unsigned y = 0; y < 360; ++y) {
    for (unsigned x = 0; x < 480; ++x) {
      const std::uint32_t c = gif.frames[0].rgb[y * 480 + x];
      // Halving undoes the doubling and 179 - y / 2 undoes the flip, so the top line is expected
      // to have green 179. Blue is the same everywhere and is not measured.
      error += std::abs(static_cast<int>(c >> 16U) - static_cast<int>(x / 2)) +
               std::abs(static_cast<int>((c >> 8U) & 255U) - static_cast<int>(179 - y / 2));
    }
  }
  EXPECT_LT(error / (480.0 * 360.0), 16.0) << "mean error of red plus green";
}

TEST(FrameDelayTest, CarriesTheRoundingSoALongRecordingKeepsItsLength) {
  struct DelayCase {
    double frameTime;
    double seconds;
  };
  for (const DelayCase c : {DelayCase{1.0 / 30.0, 600.0}, {1.0 / 48.0, 600.0}, {0.0234567, 3600.0}}) {
    std::uint32_t written = 0;
    const auto frames = static_cast<int>(std::lround(c.seconds / c.frameTime));
    for (int i = 1; i <= frames; ++i) {
      // The delay is the frame's end time in hundredths less what is already written. At 1/30 s
      // the ends round to 3, 7 and 10, giving delays of 3, 4 and 3. Rounding each frame to 3 by
      // itself would lose 6000 hundredths, a whole minute, over these ten minutes.
      const std::uint32_t delay = frameDelay(written, i * c.frameTime);
      EXPECT_LE(std::abs(static_cast<double>(delay) - c.frameTime * 100.0), 1.0);
      written += delay;
    }
    EXPECT_EQ(written, static_cast<std::uint32_t>(std::lround(frames * c.frameTime * 100.0))) << c.frameTime;
  }
  // 4.999 s rounds to 500, which leaves nothing after the 500 written, so the minimum of 1
  // applies.
  EXPECT_EQ(frameDelay(500, 4.999), 1U) << "a frame ended at once still shows";
}

// The whole game through the stand-in in a scratch working directory:
// Control+F12 in its second frame, the window closed at its twentieth.
class CaptureGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStub();
    previous_ = fs::current_path();
    folder_ = fs::temp_directory_path() / ("bramblebeat_capture_game_" + std::to_string(getpid()));
    fs::create_directories(folder_);
    fs::current_path(folder_);
  }

  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }

  // The game's exit status; `readings_` counts its clock readings.
  int runGameRecordingFromItsSecondFrame() {
    stub.existingFiles = std::set<std::string>{"asset/song.ogg", "asset/spritesheet.png"};
    stub.getTime = [this] {
      ++readings_;
      stub.keysPressed = readings_ == 2 ? std::set<int>{KEY_F12} : std::set<int>{};
      stub.keysDown = {KEY_LEFT_CONTROL};
      return 0.02 * readings_;
    };
    stub.windowShouldClose = [this] { return readings_ >= 20; };
    return runGame();
  }

  int readings_ = 0;
  fs::path folder_;
  fs::path previous_;
};

TEST_F(CaptureGameTest, ClosingTheWindowWhileRecordingFinishesTheFile) {
  EXPECT_EQ(runGameRecordingFromItsSecondFrame(), 0);
  const GifFile gif = decodeGif("screenrec000.gif");
  EXPECT_EQ(gif.frames.size(), 1U) << "the stand-in's canvas never changes";
  EXPECT_EQ(gif.frames.empty() ? 0 : gif.frames[0].delay, 38) << "from the second frame to the close";
  EXPECT_EQ(game.recording, nullptr);
}

TEST_F(CaptureGameTest, WithoutAThreadForTheRecordingTheGameRunsOnToItsClose) {
  refuseThreads = true;
  testing::internal::CaptureStderr();
  const int status = runGameRecordingFromItsSecondFrame();
  refuseThreads = false;
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "warning: could not record to screenrec000.gif (no thread for the recording)\n");
  EXPECT_GE(readings_, 20) << "frames ran on until the window closed";
  EXPECT_TRUE(folderNames().empty());
}

}  // namespace
