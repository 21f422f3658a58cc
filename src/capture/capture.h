// The capture keys. F12 saves what the window shows as the next free
// "screenshotNNN.png"; F12 with the left Control key held starts, and again
// stops, a GIF recording of the canvas into the next free "screenrecNNN.gif".
// Both go to the working directory. No existing file is ever replaced, nor a
// link followed, even when another game takes a number at the same moment:
// the next free one is taken instead. A screenshot that cannot be written
// whole leaves no file; a capture that cannot be made prints one warning, and
// the game goes on.
#pragma once

#include <array>

inline constexpr const char* screenshotPattern = "screenshot%03i.png";
inline constexpr const char* recordingPattern = "screenrec%03i.gif";
// Three digits: 000 to 999.
inline constexpr int captureNumberCount = 1000;
using CaptureName = std::array<char, 32>;

// Once the canvas is on the window and before anything is drawn over it: F12
// and Control+F12, then the recording's marker over the window.
void handleCaptureKeys(double now);
// After the frame is shown: the canvas to the recording, when one is running
// and a frame is due.
void recordCanvas(double now);
// Starts a recording into the next free name (Control+F12).
void startRecording(double now);
// Finishes the file of a running recording (Control+F12, or the game's end).
void stopRecording(double now);
