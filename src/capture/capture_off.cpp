// The browser build's capture keys: none. F12 belongs to the browser, and a
// page has no working directory to write screenshots or recordings into.
#include "capture/capture.h"

void handleCaptureKeys(double /*now*/) {}
void recordCanvas(double /*now*/) {}
void startRecording(double /*now*/) {}
void stopRecording(double /*now*/) {}
