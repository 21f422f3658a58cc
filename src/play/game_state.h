// GameState: everything that lives from one frame to the next, in one record,
// and the two ways the current screen changes (setScreen, switchScreen).
#pragma once

#include <raylib.h>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/chart.h"

// Held in three bits: only the low three bits are stored.
enum class ScreenId : std::uint8_t { Play = 0, EnterPlay = 1, Title = 2, LeavePlay = 3, Results = 4 };

// A Miss is the absence of a grade.
enum class Grade : std::uint8_t { Bad = 0, Good = 1, Perfect = 2 };

// Bit 1 is set exactly for the two judged states.
enum class ActiveNoteState : std::uint8_t { Incoming = 0, Passed = 1, Struck0 = 2, Struck1 = 3 };

// The lane-1 states are the lane-0 states plus 6; 6 itself is never used.
enum class CharacterState : std::uint8_t {
  Idle = 0,
  Ready0 = 1,
  Passed0 = 2,
  Hit0 = 3,
  Whiff0 = 4,
  Cross0 = 5,
  Ready1 = 7,
  Passed1 = 8,
  Hit1 = 9,
  Whiff1 = 10,
  Cross1 = 11,
};

struct ActiveNote {
  double phaseTime;  // song time at which the current phase began
  float spinPhase;   // starting rotation, fraction of a turn
  float spinRand;    // sets the spin rate
  std::uint16_t noteIndex;
  ActiveNoteState state;
};

inline constexpr std::size_t activeNoteCapacity = 64;
inline constexpr std::size_t textBufferSize = 256;
inline constexpr double farPast = -1000000.0;  // "long ago": no press, no pop-up

class GifRecording;
// Finishes the recording's file when the record lets go of it.
struct GifRecordingEnd {
  void operator()(GifRecording* recording) const;
};
// OpenGL's glReadPixels, as raylib's loader gives it.
using ReadPixelsFunction = void (*)(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels);

struct GameState {
  Music song;
  Note* chart;
  std::uint32_t chartLength;
  std::uint16_t nextNote;
  double songStartTime;
  std::uint8_t activeCount;
  std::optional<Grade> lastJudgement;
  double errorStats;
  std::uint32_t badCount;
  std::uint32_t goodCount;
  std::uint32_t perfectCount;
  std::uint32_t hitCount;
  double lastJudgementTime;
  double lastPressTime;
  std::uint16_t missCursor;
  std::array<ActiveNote, activeNoteCapacity> activeNotes;
  double characterStateTime;
  std::uint16_t cueCursor;
  CharacterState characterState;
  bool aboutOpen;
  std::uint8_t menuSelection;
  double enterPlayStartTime;
  double leavePlayStartTime;
  Shader twoToneShader;
  Image fontImage;
  Shader maskShader;
  Font pixelFont;
  RenderTexture2D canvas;
  Image spriteSheetImage;
  Texture2D spriteSheet;
  bool songRunning;
  ScreenId screen;
  bool quitRequested;
  std::array<char, textBufferSize> textBuffer;
  // Keeping the music on the clock (play/music_sync.h).
  float musicTimePlayed;                  // the stream's position when last read, seconds
  bool musicMoving;                       // the position has moved since the play began or the last seek
  double musicLagSum;                     // sum of the lags learned from, seconds
  std::uint32_t musicLagSamples;          // frames learned from
  std::optional<double> musicDriftSince;  // song time since which the music has been off its lag
  double musicDriftSum;                   // sum of the lags since then, the first frame's left out, seconds
  std::uint32_t musicDriftSamples;        // frames summed
  // The capture keys (app/capture.h).
  std::unique_ptr<GifRecording, GifRecordingEnd> recording;  // the GIF being recorded; null when none
  double recordingStartTime;                                 // when it started, seconds
  ReadPixelsFunction readCanvasPixels;                       // looked up when a recording starts
};

extern GameState game;

void setScreen(double now, ScreenId screen);
void switchScreen(double now, ScreenId screen, bool startSong);
void frameStep(double dt, double now);
