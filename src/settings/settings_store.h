// Where the player's settings are kept between runs: a file on the desktop
// (settings_store_file.cpp, through platform/settings_file.h), the page's
// localStorage in a browser (settings_store_page.cpp); the table in
// CMakeLists.txt builds one of the two. Nothing here ever stops the game.
#pragma once

#include "state/settings.h"

// At start-up: what was kept, each setting that is missing or bad at its
// default. Whatever cannot be read gives a warning line on standard error.
Settings loadSettings();

// Keeps `settings` for the next run. A place that cannot be written gives one
// warning line on standard error, and the settings last for this run only.
// The desktop's file is read again first and only the settings changed since
// this game read or wrote it are set there, the player's other lines kept.
void saveSettings(const Settings& settings);
