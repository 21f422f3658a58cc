// What a window manager does to the game's window under Wine, done by the
// test on the private display, which has none: the keyboard focus taken by a
// window of the test's own (a player turning to another program) and handed
// back, and the window iconified and restored. Wine expects a window manager:
// it makes its window active again only when offered the focus with
// WM_TAKE_FOCUS (an X focus alone leaves Windows' active window the
// desktop), and minimises or restores it when the window manager sets its
// WM_STATE to iconic or normal.
#pragma once

#include <memory>
#include <string>

#include "harness/x_session.h"

namespace e2e::wine {

class StandInWindowManager {
 public:
  // Manages `window`: marks it normal, as a window manager does when it maps
  // it (Wine takes no notice of the first change out of withdrawn), and maps
  // a small window of its own in the screen's top-left corner, out of the way
  // of the game's, on a connection of its own. Throws if the display cannot
  // be opened.
  StandInWindowManager(const std::string& displayName, WindowId window);
  ~StandInWindowManager();
  StandInWindowManager(const StandInWindowManager&) = delete;
  StandInWindowManager& operator=(const StandInWindowManager&) = delete;

  // Gives its own window the keyboard focus.
  void takeFocus();
  WindowId ownWindow() const;
  // Offers the managed window the focus with WM_TAKE_FOCUS, as a window
  // manager does for a window that takes part in that protocol (Wine's do).
  void giveFocusBack();
  // The managed window's WM_STATE made iconic, or normal again.
  void iconify();
  void restore();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace e2e::wine
