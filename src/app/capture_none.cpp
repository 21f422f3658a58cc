// The browser build's capture keys: none. F12 belongs to the browser, and a
// page has no working directory to write screenshots or recordings into.
#include "app/capture.h"
#include "play/game_state.h"

void handleCaptureKeys(double /*now*/) {}
void recordCanvas(double /*now*/) {}
void startRecording(double /*now*/) {}
void stopRecording(double /*now*/) {}

// No recording is ever made here, so there is none to finish.
void GifRecordingEnd::operator()(GifRecording* /*recording*/) const {}
