// The pixel format raylib's platform back end takes a window icon in: SDL's on
// the Linux desktop, RGFW's on Windows and in the browser.
#pragma once

// A raylib PixelFormat value.
int windowIconPixelFormat();
