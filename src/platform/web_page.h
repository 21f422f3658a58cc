// What the browser page's script (platform/web/web_library.js) gives the game:
// its localStorage, for the settings, and word that the game has ended.
#pragma once

// A stored value's text, cut to capacity bytes with its zero: 1, or 0 when the
// key is not there, -1 when the storage cannot be read.
extern "C" int bramblebeatReadSetting(const char* key, char* value, int capacity);
// A value stored under its key: 1, or 0 when refused.
extern "C" int bramblebeatStoreSetting(const char* key, const char* value);
// Tells the page the game has ended, with its exit status.
extern "C" void bramblebeatGameEnded(int status);
// 1 when the page has been hidden or lost the focus since the last call, else 0.
extern "C" int bramblebeatPageWasAway();
// 1 when the device has a touch screen, else 0.
extern "C" int bramblebeatHasTouchScreen();
