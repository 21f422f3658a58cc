// One persistent X connection that plays the user and the window manager:
// finds the game's window, reads its size, name and icon, focuses it, types and
// clicks through XTEST, takes screenshots, resizes it and asks it to close.
// There is no window manager on the virtual display (unless a test starts one
// of its own), so top-level windows are the root window's children and nothing
// else moves or decorates them.
//
// Close the session (destroy it) before the display's server is stopped:
// Xlib ends the whole process when its server goes away under it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/image.h"
#include "harness/process.h"

namespace e2e {

using WindowId = unsigned long;

// One picture of a window's icon: 0xAARRGGBB words, row by row.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};

class XSession {
 public:
  explicit XSession(const std::string& displayName);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Top-level windows.
  std::vector<WindowId> topLevelWindows();
  // The mapped top-level window titled `name`, and if `pid` is given, made by
  // that process (so that a window of an earlier run is never taken for it);
  // nothing if there is none after `timeout`.
  std::optional<WindowId> waitForWindow(const std::string& name, milliseconds timeout,
                                        std::optional<pid_t> pid = std::nullopt);
  bool exists(WindowId window);
  // Position on the screen and size; nothing if the window is gone.
  std::optional<Rect> geometry(WindowId window);
  // The window's WM_NAME; nothing if it has none or is gone.
  std::optional<std::string> name(WindowId window);
  // The process that made the window, from its _NET_WM_PID; nothing if not set.
  std::optional<pid_t> ownerPid(WindowId window);
  // The first picture of the window's _NET_WM_ICON; nothing if it has none.
  std::optional<WindowIcon> icon(WindowId window);
  Rect screen();

  // Raises the window and gives it the keyboard focus, as a click on it would.
  void focus(WindowId window);
  WindowId focusedWindow();

  // A plain window of the test's own at `area` of the screen, named `title`
  // and mapped (with no window manager at once), for the focus to be given
  // to as to another program's window. Destroyed by destroyWindow, or when
  // the session closes.
  WindowId createWindow(const Rect& area, const std::string& title);
  void destroyWindow(WindowId window);
  // The window's parent: the root window, or a window manager's frame around it; 0 if it is gone.
  WindowId parent(WindowId window);
  WindowId root();
  // Asks the window manager to minimise the window, as its button would
  // (XIconifyWindow); without a window manager nothing happens.
  void iconify(WindowId window);
  // Asks for a minimised window back, as its task bar entry would: a map
  // request, which the window manager answers by showing it again.
  void restore(WindowId window);
  // Mapped and viewable: false once minimised, or if gone.
  bool viewable(WindowId window);

  // Keys by X keysym name: "Escape", "z", "Return", "Down", "F12", "Control_L".
  void keyDown(const std::string& key);
  void keyUp(const std::string& key);
  // Down, `hold`, up: one press as a player makes it.
  void pressKey(const std::string& key, milliseconds hold = milliseconds(40));

  // Puts the pointer at (x, y) inside `window`.
  void movePointer(WindowId window, int x, int y);
  // Buttons by X number: 1 left, 2 middle, 3 right.
  void buttonDown(int button);
  void buttonUp(int button);
  void click(int button, milliseconds hold = milliseconds(40));

  // What the window shows now; nothing if it is gone or not on the screen.
  std::optional<RgbImage> screenshot(WindowId window);
  // Only `area` of the window (window coordinates): a few rows read this way
  // take a fraction of a millisecond, fast enough to catch single frames.
  std::optional<RgbImage> screenshot(WindowId window, const Rect& area);
  RgbImage screenshotScreen();
  // The last error the X server sent this session, in words; "none" if none yet.
  std::string lastError() const;

  void resize(WindowId window, int width, int height);
  void moveResize(WindowId window, int x, int y, int width, int height);
  // Asks the window to close as a window manager does: a WM_PROTOCOLS client
  // message carrying WM_DELETE_WINDOW.
  void requestClose(WindowId window);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace e2e
