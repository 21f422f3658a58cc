// The font region loaded exactly as the game loads it, with raylib's own
// LoadFontFromImage and measured with MeasureTextEx; and the glyph count the
// game checks a sheet's font by before raylib reads it, against raylib's own.
// Loading a font uploads a texture, so the test opens a hidden window on an
// Xvfb display of its own.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <raylib.h>

#include "app/assets.h"

namespace {

constexpr Rectangle fontRegion{642, 79, 114, 55};
constexpr int firstCharacter = 32;

class FontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    startDisplay();
    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(64, 64, "font test");
    if (!IsWindowReady()) {
      return;
    }
    Image sheet = LoadImage("asset/spritesheet.png");
    fontImage = ImageFromImage(sheet, fontRegion);
    UnloadImage(sheet);
    font = LoadFontFromImage(fontImage, MAGENTA, firstCharacter);
  }

  static void TearDownTestSuite() {
    if (IsWindowReady()) {
      UnloadFont(font);
      UnloadImage(fontImage);
      CloseWindow();
    }
    stopDisplay();
  }

  void SetUp() override {
    ASSERT_TRUE(displayError.empty()) << displayError;
    ASSERT_TRUE(IsWindowReady()) << "no window on the Xvfb display";
  }

  static int width(const char* text) {
    const Vector2 size = MeasureTextEx(font, text, 8.0F, 1.0F);
    return static_cast<int>(size.x);
  }

  static inline Font font{};
  static inline Image fontImage{};
  static inline pid_t server = -1;
  static inline std::string displayError;

 private:
  // Starts Xvfb on a free display, which it picks itself and reports through a pipe.
  static void startDisplay() {
    int fds[2];
    if (pipe(fds) != 0) {
      displayError = "pipe failed";
      return;
    }
    server = fork();
    if (server == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (server < 0) {
      displayError = "fork failed";
      close(fds[0]);
      return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 15000) > 0) {
      char c = 0;
      if (read(fds[0], &c, 1) != 1 || c == '\n') {
        break;
      }
      number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
      displayError = "Xvfb did not start (is it installed?)";
      stopDisplay();
      return;
    }
    const std::string display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  }

  static void stopDisplay() {
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
      server = -1;
    }
  }
};

TEST_F(FontTest, StartsWithTheSpaceAndCoversPrintableAscii) {
  ASSERT_EQ(font.glyphCount, 95);
  for (int i = 0; i < font.glyphCount; ++i) {
    EXPECT_EQ(font.glyphs[i].value, firstCharacter + i);
  }
}

TEST_F(FontTest, GlyphsAreEightPixelsHigh) {
  EXPECT_EQ(font.baseSize, 8);
  for (int i = 0; i < font.glyphCount; ++i) {
    EXPECT_EQ(font.recs[i].height, 8.0F) << "character " << firstCharacter + i;
  }
}

TEST_F(FontTest, EveryCharacterButTheSpaceHasInk) {
  Color* pixels = LoadImageColors(fontImage);
  for (int i = 1; i < font.glyphCount; ++i) {
    const Rectangle r = font.recs[i];
    int ink = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y) {
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
        ink += pixels[y * fontImage.width + x].a != 0 ? 1 : 0;
      }
    }
    EXPECT_GT(ink, 0) << "character " << static_cast<char>(firstCharacter + i);
  }
  UnloadImageColors(pixels);
}

TEST_F(FontTest, WordsMeasureTheWidthsTheScreensAreLaidOutFor) {
  // The grade pop-up is centred with fixed widths; the menu's places assume
  // these too, and the unit tests place the title's Options hint by its width
  // (ending 12 pixels from the right edge, at x 173).
  const struct {
    const char* text;
    int width;
  } words[] = {{"Perfect", 45}, {"Good", 27},  {"Bad", 20},  {"Miss", 23},
               {"Start", 30},   {"About", 32}, {"Quit", 22}, {"O: Options", 55}};
  for (const auto& w : words) {
    EXPECT_EQ(width(w.text), w.width) << w.text;
  }
}

TEST_F(FontTest, ResultCaptionsEndBeforeTheFigureColumn) {
  // Captions start at x 50 and the figures at x 150.
  for (const char* caption : {"Perfect:", "Good:", "Bad:", "Miss:", "Avg Max Error:"}) {
    EXPECT_LT(50 + width(caption), 150) << caption;
  }
}

// The glyphs the game counts in a font image before it lets raylib read it,
// and what raylib then makes of it: the same number, or raylib's own font
// where the game counts none of its own. Only images raylib reads safely are
// tried here: one of no glyph or more than 256 runs raylib out of its
// arrays, and the unit tests show that the game keeps those from it.
TEST_F(FontTest, TheGameCountsTheGlyphsRaylibCuts) {
  // Glyphs of one pixel `spacing` apart in lines as far apart, filled line by
  // line: 57 to a line a pixel apart.
  const auto grid = [](int glyphs, int spacing = 1) {
    Image image = GenImageColor(114, 55, MAGENTA);
    const int perLine = (113 - spacing) / (1 + spacing) + 1;  // the last at x 113 at the most
    for (int k = 0; k < glyphs; ++k) {
      ImageDrawPixel(&image, spacing + (1 + spacing) * (k % perLine), spacing + (1 + spacing) * (k / perLine), WHITE);
    }
    return image;
  };
  // Ink at the start of the second row: raylib reads one pixel past the top
  // row, finds ink there and takes the top row for text, so gives its own font.
  const auto inkOpeningRow = [](int row) {
    Image image = GenImageColor(114, 55, MAGENTA);
    ImageDrawPixel(&image, 0, row, WHITE);
    return image;
  };
  const struct {
    const char* name;
    Image image;
    std::optional<int> glyphs;  // nothing: raylib's own font
  } cases[] = {{"the committed sheet's font", ImageCopy(fontImage), 95},
               {"one glyph", grid(1), 1},
               {"a line", grid(57), 57},
               {"a line and one", grid(58), 58},
               {"as many as a font holds", grid(256), 256},
               {"two pixels apart", grid(100, 2), 100},
               {"ink opening the second row", inkOpeningRow(1), std::nullopt},
               {"a blank region", GenImageColor(114, 55, BLANK), std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Color* pixels = LoadImageColors(c.image);
    const std::optional<int> counted = fontImageGlyphs(pixels, c.image.width, c.image.height, MAGENTA);
    UnloadImageColors(pixels);
    EXPECT_EQ(counted, c.glyphs);
    const Font loaded = LoadFontFromImage(c.image, MAGENTA, firstCharacter);
    const bool raylibsOwn = loaded.texture.id == GetFontDefault().texture.id;
    EXPECT_EQ(raylibsOwn, !counted.has_value());
    if (counted) {
      EXPECT_EQ(loaded.glyphCount, *counted);
    }
    UnloadFont(loaded);
    UnloadImage(c.image);
  }
}

}  // namespace
