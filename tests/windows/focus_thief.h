// A window of the test's own on the private display that takes the keyboard
// focus from the game's window, as a player turning to another program does,
// and hands it back as a window manager does. There is no window manager
// there, and Wine (which expects one) makes a window active again only when
// asked with WM_TAKE_FOCUS: an X focus on the game's window alone leaves
// Windows' active window the desktop.
#pragma once

#include <memory>
#include <string>

#include "harness/x_session.h"

namespace e2e::wine {

class FocusThief {
 public:
  // Maps a small window of its own in the screen's top-left corner, on a
  // connection of its own; throws if the display cannot be opened.
  explicit FocusThief(const std::string& displayName);
  ~FocusThief();
  FocusThief(const FocusThief&) = delete;
  FocusThief& operator=(const FocusThief&) = delete;

  // Gives its own window the keyboard focus.
  void takeFocus();
  // Offers `window` the focus with WM_TAKE_FOCUS, as a window manager does
  // for a window that takes part in that protocol (Wine's do).
  void giveFocusTo(WindowId window);
  WindowId window() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace e2e::wine
