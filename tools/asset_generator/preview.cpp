// Composes the game's screens from a sprite sheet the way the game draws them
// (sprites at fixed places, text in the sheet's font with its drop shadow and
// two tones) and writes them three times enlarged, to look at the art.
//
//   asset_preview SHEET.png OUTPUT_DIRECTORY
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <raylib.h>

#include "png_io.h"
#include "raster.h"
#include "state/sprite_sheet.h"

namespace {

using art::Raster;
using art::Rgba;

// Reads the sheet, recovers the glyph rectangles from its font region once, then paints one canvas
// after another and saves each as a PNG. The game screens go through Screen, which borrows the
// sheet and the glyph list; the last two boards lay out strips with drawSprite directly. Sprites
// and text both end in blend, which paints over what is already there, so the order of calls in
// main is the order of the layers.
constexpr Rgba meadow{162, 183, 99, 255};
constexpr Rgba textColour{107, 94, 94, 255};
constexpr Rgba highlight{145, 85, 85, 255};
constexpr Rgba shadow{106, 94, 94, 48};
constexpr Rgba popupShadow{106, 94, 94, 127};
// In the order Perfect, Good, Bad, Miss: the results rows index it by position, and the play
// screens take 0 for Perfect and 1 for Good.
constexpr Rgba gradeColours[4] = {
    {109, 226, 109, 255}, {215, 213, 101, 255}, {227, 106, 106, 255}, {200, 200, 200, 255}};

// A glyph's rectangle in sheet coordinates, with the font region's offset already added.
struct Glyph {
  int x;
  int y;
  int width;
  int height;
};

// The same scan as raylib's LoadFontFromImage.
std::vector<Glyph> scanFont(const Raster& sheet) {
  const SpriteRect r = sheet::fontRegion;
  const Rgba key{255, 0, 255, 255};
  // Indexed like raylib's flat pixel array, where one past a row's end is the next row's start.
  auto px = [&](int col, int line) {
    const int index = line * r.width + col;
    return sheet.at(r.x + index % r.width, r.y + index / r.width);
  };
  int x = 0;
  int y = 0;
  for (y = 0; y < r.height; ++y) {
    for (x = 0; x < r.width; ++x) {
      if (!(px(x, y) == key)) {
        break;
      }
    }
    // When the row held only key colour, x is now r.width and px reads the first pixel of the next
    // row. The key-coloured left margin makes that a match too, so the scan goes on.
    if (!(px(x, y) == key)) {
      break;
    }
  }
  // The first pixel that is not key gives the left and top margins, which are also taken as the
  // gaps between glyphs and between lines.
  const int spacing = x;
  const int lineSpacing = y;
  int charHeight = 0;
  while (lineSpacing + charHeight < r.height && !(px(spacing, lineSpacing + charHeight) == key)) {
    ++charHeight;
  }
  std::vector<Glyph> glyphs;
  // With a line spacing of 1 and glyphs 8 high, the lines start at rows 1, 10, 19 and so on.
  // Glyphs are collected left to right and top to bottom, so their place in the list stands for
  // their character.
  for (int line = 0; lineSpacing + line * (charHeight + lineSpacing) < r.height; ++line) {
    const int top = lineSpacing + line * (charHeight + lineSpacing);
    int xPos = spacing;
    while (xPos < r.width && !(px(xPos, top) == key)) {
      int w = 0;
      // The width is measured along the glyph's top row alone, so a key-coloured pixel there would
      // split the glyph and shift every later character.
      while (xPos + w < r.width && !(px(xPos + w, top) == key)) {
        ++w;
      }
      glyphs.push_back(Glyph{r.x + xPos, r.y + top, w, charHeight});
      xPos += w + spacing;
    }
  }
  return glyphs;
}

// Clamps before narrowing, so 300 becomes 255 instead of wrapping to 44.
std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Ordinary alpha blending of a colour with alpha in [0, 1] over the canvas.
void blend(Raster& canvas, int x, int y, double r, double g, double b, double a) {
  if (a <= 0) {
    return;
  }
  // The result is written fully opaque. For example, the text shadow's red 106 at alpha 48/255
  // over the meadow's 162 gives 106 * 0.188 + 162 * 0.812, rounded to 151.
  const Rgba d = canvas.at(x, y);
  canvas.set(x, y,
             Rgba{channel(r * 255 * a + d.r * (1 - a)), channel(g * 255 * a + d.g * (1 - a)),
                  channel(b * 255 * a + d.b * (1 - a)), 255});
}

void drawSprite(Raster& canvas, const Raster& sheet, SpriteRect source, int x, int y) {
  for (int yy = 0; yy < source.height; ++yy) {
    for (int xx = 0; xx < source.width; ++xx) {
      const Rgba c = sheet.at(source.x + xx, source.y + yy);
      blend(canvas, x + xx, y + yy, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
    }
  }
}

// Mask takes only the sheet's alpha and fills with the flat tint; TwoTone reads the sheet's red
// and green as the weights of the light and the base tone.
enum class Shader { Mask, TwoTone };

void drawText(Raster& canvas, const Raster& sheet, const std::vector<Glyph>& font, const std::string& text, int x,
              int y, Rgba tint, Shader shader) {
  int pen = x;
  for (const char ch : text) {
    // The list starts at the space, so 'A' (65) is glyph 33. Text must keep to characters the
    // sheet holds, as the index is not checked.
    const Glyph& g = font[static_cast<std::size_t>(ch - 32)];
    for (int yy = 0; yy < g.height; ++yy) {
      for (int xx = 0; xx < g.width; ++xx) {
        Rgba t = sheet.at(g.x + xx, g.y + yy);
        if (t == Rgba{255, 0, 255, 255}) {
          t = Rgba{0, 0, 0, 0};
        }
        const double tr = tint.r / 255.0;
        const double tg = tint.g / 255.0;
        const double tb = tint.b / 255.0;
        const double ta = tint.a / 255.0;
        if (shader == Shader::Mask) {
          blend(canvas, pen + xx, y + yy, tr, tg, tb, ta * t.a / 255.0);
        } else {
          const double red = t.r / 255.0;
          const double green = t.g / 255.0;
          // Red ink moves the tint a fifth of the way to white and green ink keeps it: the Perfect
          // green's red channel of 109 becomes 109 * 0.8 + 51, about 138, in the light rows and
          // stays 109 below. A texel with neither channel gets alpha 0 and is skipped.
          const double outR = red * (tr * 0.8 + 0.2) + green * tr;
          const double outG = red * (tg * 0.8 + 0.2) + green * tg;
          const double outB = red * (tb * 0.8 + 0.2) + green * tb;
          const double outA = red * ta + green * ta;
          blend(canvas, pen + xx, y + yy, std::min(1.0, outR), std::min(1.0, outG), std::min(1.0, outB),
                std::min(1.0, outA));
        }
      }
    }
    pen += g.width + 1;
  }
}

// The sheet and the font are references, so both must outlive the screen; main declares them ahead
// of every screen.
struct Screen {
  Raster canvas{240, 180, meadow};
  const Raster& sheet;
  const std::vector<Glyph>& font;

  void sprite(SpriteRect r, int x, int y) { drawSprite(canvas, sheet, r, x, y); }
  void shadowed(const std::string& t, int x, int y, Rgba face) {
    drawText(canvas, sheet, font, t, x + 1, y + 1, shadow, Shader::Mask);
    drawText(canvas, sheet, font, t, x, y, face, Shader::Mask);
  }
  // The shadow goes first, one pixel down and right, so that the face covers it; only the face is
  // drawn in two tones.
  void twoTone(const std::string& t, int x, int y, Rgba face, Rgba shade) {
    drawText(canvas, sheet, font, t, x + 1, y + 1, shade, Shader::Mask);
    drawText(canvas, sheet, font, t, x, y, face, Shader::TwoTone);
  }
};

Raster enlarge(const Raster& r, int factor) {
  Raster out(r.width() * factor, r.height() * factor);
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) {
      // Integer division repeats each source pixel: at factor 3, output columns 0 to 2 all read
      // column 0.
      out.set(x, y, r.at(x / factor, y / factor));
    }
  }
  return out;
}

// The directory must already exist. A failed write throws, so the line is printed only for a file
// that was written.
void save(const Raster& r, const std::filesystem::path& dir, const char* name) {
  png_io::write(enlarge(r, 3), (dir / name).string());
  std::printf("wrote %s\n", (dir / name).string().c_str());
}

// Where a note flying in lies e seconds after it appeared (0.94 s at the hit point).
void drawIncoming(Screen& s, int lane, double e, int frame) {
  // The path gives the note's centre: it starts at (-13, 120), rises to about y 96 near 0.48 s and
  // falls to about (106, 119) at 0.94 s. Half the size is taken off below because sprites are
  // placed by their top left corner.
  const double x = e * 127 - 13;
  const double y = e * 105 * e + (e * -100 + 120);
  const int size = lane == 0 ? 16 : 25;
  const SpriteStrip strip = lane == 0 ? sheet::noteLane0 : sheet::noteLane1;
  s.sprite(strip.frame(frame % strip.frames), static_cast<int>(std::lround(x - size / 2.0)),
           static_cast<int>(std::lround(y - size / 2.0)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: asset_preview SHEET.png OUTPUT_DIRECTORY\n");
    return 2;
  }
  SetTraceLogLevel(LOG_WARNING);
  try {
    const Raster sheet = png_io::read(argv[1]);
    const std::vector<Glyph> font = scanFont(sheet);
    const std::filesystem::path dir = argv[2];
    std::filesystem::create_directories(dir);

    {
      Screen s{Raster(240, 180, meadow), sheet, font};
      s.sprite(sheet::idle.frame(0), 90, 90);
      // The picture is 188 rows high; placed 8 rows up, its remaining 180 fill the canvas exactly.
      s.sprite(sheet::titlePicture, 0, -8);
      s.sprite(sheet::menuCursor, 85, 118);
      s.shadowed("Start", 103, 122, highlight);
      s.shadowed("About", 104, 132, textColour);
      s.shadowed("Quit", 109, 142, textColour);
      s.shadowed("Version 1", 12, 161, textColour);
      save(s.canvas, dir, "title.png");
    }
    {
      Screen s{Raster(240, 180, meadow), sheet, font};
      s.sprite(sheet::panelPicture, 0, -8);
      s.sprite(sheet::creditDevelopment, 67, 22);
      s.sprite(sheet::creditArt, 81, 50);
      s.sprite(sheet::creditAudio, 44, 78);
      s.sprite(sheet::menuCursor, 81, 152);
      // Each x is fixed, not measured from the text, so a changed word or glyph width needs its
      // place worked out again.
      const struct {
        const char* text;
        int x;
        int y;
      } lines[] = {{"Development", 84, 16}, {"Kelvane", 87, 26},   {"Art", 111, 44},          {"Tovrel", 101, 54},
                   {"Audio", 105, 72},      {"Halvix", 64, 82},    {"Inspired by:", 84, 100}, {"Cadenzor", 19, 110},
                   {"Made for:", 93, 128},  {"Orrindale", 59, 138}};
      for (const auto& l : lines) {
        s.shadowed(l.text, l.x, l.y, textColour);
      }
      s.shadowed("Return", 99, 156, highlight);
      save(s.canvas, dir, "about.png");
    }
    {
      Screen s{Raster(240, 180, meadow), sheet, font};
      s.sprite(sheet::panelPicture, 0, -8);
      s.sprite(sheet::menuCursor, 81, 156);
      const char* captions[] = {"Results", "Perfect:", "Good:", "Bad:", "Miss:", "Avg Max Error:"};
      s.shadowed(captions[0], 99, 16, textColour);
      for (int i = 1; i < 6; ++i) {
        s.shadowed(captions[i], 50, 24 + 10 * i, textColour);
      }
      const char* figures[] = {"131", "12", "4", "3"};
      for (int i = 0; i < 4; ++i) {
        // Rows 34 to 64 line up with the first four captions, whose i starts at 1; the figure at
        // 74 belongs to the fifth.
        s.twoTone(figures[i], 150, 34 + 10 * i, gradeColours[i], shadow);
      }
      s.shadowed("-4.27 ms", 150, 74, textColour);
      s.shadowed("Return", 99, 160, highlight);
      save(s.canvas, dir, "results.png");
    }
    {
      Screen s{Raster(240, 180, meadow), sheet, font};
      s.sprite(sheet::lane1Reaction.frame(0), 90, 90);
      drawIncoming(s, 0, 0.25, 3);
      drawIncoming(s, 1, 0.55, 0);
      drawIncoming(s, 0, 0.75, 7);
      s.sprite(sheet::burstLane1.frame(0), 62, 121);
      s.twoTone("Perfect", 98, 80, gradeColours[0], popupShadow);
      save(s.canvas, dir, "play.png");
    }
    {
      Screen s{Raster(240, 180, meadow), sheet, font};
      s.sprite(sheet::ready0.frame(2), 90, 90);
      drawIncoming(s, 0, 0.90, 1);
      drawIncoming(s, 1, 0.40, 1);
      drawIncoming(s, 0, 0.10, 9);
      s.twoTone("Good", 107, 80, gradeColours[1], popupShadow);
      save(s.canvas, dir, "play_ready.png");
    }
    {
      // Every strip, row by row, on the play field's green.
      const SpriteStrip strips[] = {sheet::idle, sheet::ready0, sheet::ready1, sheet::passed0,      sheet::passed1,
                                    sheet::hit0, sheet::whiff0, sheet::cross0, sheet::lane1Reaction};
      // Cells of 86 x 81 leave two pixels between the 84 x 79 frames. The board holds nine strips
      // of up to nine frames, so another strip needs a taller board.
      Raster board(9 * 86, 9 * 81, meadow);
      int rowIndex = 0;
      for (const SpriteStrip& strip : strips) {
        for (int k = 0; k < strip.frames; ++k) {
          drawSprite(board, sheet, strip.frame(k), k * 86, rowIndex * 81);
        }
        ++rowIndex;
      }
      save(board, dir, "frames.png");
    }
    {
      Raster board(304, 100, meadow);
      for (int k = 0; k < 12; ++k) {
        drawSprite(board, sheet, sheet::noteLane0.frame(k), 2 + 18 * k, 2);
      }
      for (int k = 0; k < 2; ++k) {
        drawSprite(board, sheet, sheet::noteLane1.frame(k), 2 + 27 * k, 20);
      }
      drawSprite(board, sheet, sheet::creditDevelopment, 80, 24);
      drawSprite(board, sheet, sheet::creditArt, 100, 24);
      drawSprite(board, sheet, sheet::creditAudio, 120, 24);
      for (int k = 0; k < 3; ++k) {
        drawSprite(board, sheet, sheet::burstLane0.frame(k), 2 + 50 * k, 48);
        // The second lane's bursts take columns 3 to 5, right of the first lane's three.
        drawSprite(board, sheet, sheet::burstLane1.frame(k), 2 + 50 * (k + 3), 48);
      }
      save(board, dir, "notes.png");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "asset_preview: %s\n", e.what());
    return 1;
  }
  return 0;
}
