// A recording stand-in for the raylib functions the game calls. Linked in place
// of raylib, it records every call with its arguments and answers the clock,
// keys, mouse buttons, pads, touches, window size and close request from a script.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct StubCall {
  std::string name;
  // Numbers in the order the function takes them; colours as r, g, b, a. A
  // music call ends with the music's frameCount, which tells the song from the click.
  std::vector<double> args;
  std::string text;     // the string argument, if any
  unsigned shader = 0;  // id of the shader active at the call, 0 for the default
};

struct RaylibStub {
  std::vector<StubCall> calls;
  double time = 0.0;
  std::set<int> keysPressed;          // reported by IsKeyPressed until cleared
  std::set<int> mouseButtonsPressed;  // reported by IsMouseButtonPressed until cleared
  std::set<int> keysDown;             // reported by IsKeyDown until cleared
  std::set<int> mouseButtonsDown;     // reported by IsMouseButtonDown until cleared
  // Pads: which are connected (IsGamepadAvailable, a query: not recorded), and
  // each pad's buttons as (pad, button) and stick axes as (pad, axis).
  std::set<int> gamepadsAvailable;
  std::set<std::pair<int, int>> gamepadButtonsPressed;  // reported by IsGamepadButtonPressed until cleared
  std::set<std::pair<int, int>> gamepadButtonsDown;     // reported by IsGamepadButtonDown until cleared
  std::map<std::pair<int, int>, float> gamepadAxes;     // GetGamepadAxisMovement; 0 when unset
  // The fingers down, in window pixels; GetTouchPointCount, GetTouchPointId and
  // GetTouchPosition answer from it and, queries like the window size, are not recorded.
  struct Touch {
    int id;
    float x;
    float y;
  };
  std::vector<Touch> touches;
  // The window's focus and minimising, queries as the window size: not recorded.
  bool windowFocused = true;
  bool windowMinimized = false;
  int screenWidth = 720;
  int screenHeight = 540;
  // Asked at every WindowShouldClose; by default the window stays open.
  std::function<bool()> windowShouldClose;
  // Called at every GetTime; by default returns `time`.
  std::function<double()> getTime;
  unsigned activeShader = 0;
  unsigned nextId = 1;
  // Off: calls are not kept in `calls` (long runs and allocation counts, where
  // the recording's own storage would dominate); answers are unchanged.
  bool recordCalls = true;
  // Called with the function's name at every call, recorded or not: lets a test
  // look at the game's state at a chosen point inside a frame.
  std::function<void(const char* name)> onCall;
  // The song's position as GetMusicTimePlayed answers it. Unset, the music
  // never moves, as when no audio device opened.
  std::function<float()> musicTimePlayed;
  // Told of every PlayMusicStream and every SeekMusicStream's position, so a
  // test's model of the stream can follow them.
  std::function<void()> onPlayMusic;
  std::function<void(float position)> onSeekMusic;
  std::function<void(float pitch)> onMusicPitch;
  // Told of every PauseMusicStream (true) and ResumeMusicStream (false).
  std::function<void(bool paused)> onPauseMusic;
  // The image LoadMusicStreamFromMemory was last given (raylib streams from it
  // and keeps no copy), with its length in bytes.
  const unsigned char* musicData = nullptr;
  int musicDataSize = 0;
  // IsAudioDeviceLost's answer (a query: not recorded), and whether a
  // ReopenAudioDevice succeeds; unset, it fails.
  bool audioDeviceLost = false;
  std::function<bool()> reopenAudioDevice;
  // GetAudioDeviceLatency's answer. Unset, 0, as when no audio device opened.
  std::function<float()> audioLatency;
  // Set: LoadMusicStream's music has no stream buffer, as raylib's has when no
  // audio device opened (its file is read all the same).
  bool noAudioDevice = false;
  // The processor attached to the song's stream, if any.
  void (*musicProcessor)(void* frames, unsigned int frameCount) = nullptr;
  // The files FileExists finds. Unset, every file exists, as when the game runs
  // from the checkout.
  std::optional<std::set<std::string>> existingFiles;
  // Answered by GetApplicationDirectory (with its trailing slash, as raylib's)
  // and GetWorkingDirectory.
  std::string applicationDirectory = "/usr/games/";
  std::string workingDirectory = "/home/player";
  // Writes the pixels glReadPixels reads (RGBA, 240 x 180, rows from the
  // bottom up); unset, they are all zero.
  std::function<void(std::uint8_t* rgba)> canvasPixels;
  // Whether ExportImageToMemory encodes (its bytes are encodedImage's), or
  // fails as when there is no memory.
  bool encodeSucceeds = true;
  // A text's width in pixels as MeasureTextEx answers it at size 8, spacing 1.
  // Unset, every glyph is 5 pixels wide with a pixel between glyphs; a test
  // that places text by a width sets the real font's (tests/assets pins those).
  std::function<float(const std::string& text)> textWidth;
  // The size of the picture LoadImage reads (the stand-in's images hold no
  // pixels); 0 x 0 is a file that did not load, raylib's empty image.
  int imageWidth = 756;
  int imageHeight = 583;
  // Writes the pixels LoadImageColors answers for an image of that size (RGBA,
  // rows from the top down, in the image's own coordinates; a query: not
  // recorded); unset, they are all zero, as a blank image's.
  std::function<void(int width, int height, std::uint8_t* rgba)> imageColors;
  // The frames LoadMusicStream's file decodes to: 0 is a file that opens and
  // holds no sound.
  unsigned musicFileFrames = 4800000;
  // Per file, when set: the frames the file at `path` decodes to, or none
  // for a file that does not decode (raylib's empty music).
  std::function<std::optional<unsigned>(const std::string& path)> musicFileFramesAt;
  // What the real raylib would crash on, noted where the stand-in can tell: a
  // cut reaching outside an image that has pixels (ImageFromImage copies from
  // there), a music with a stream and no frames asked its position
  // (GetMusicTimePlayed divides by the frame count). Each kind once.
  std::vector<std::string> crashes;

  [[nodiscard]] std::vector<StubCall> named(const std::string& name) const;
  [[nodiscard]] std::vector<std::string> names() const;
  [[nodiscard]] std::size_t count(const std::string& name) const;
};

extern RaylibStub stub;

// What the stand-in's ExportImageToMemory makes of an image of that size.
std::string encodedImage(int width, int height, const char* fileType);

// Back to a fresh stub: no calls, time 0, no keys, a 720 x 540 window.
void resetStub();
