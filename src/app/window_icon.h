// The window's icon: the hedgehog cut from the loaded sprite sheet, the same
// picture the installed icons are made from, wherever the assets were found.
#pragma once

// Gives the open window its icon; nothing when the sheet did not load. Called
// once at start-up, after the window and the assets exist.
void showWindowIcon();
