// Xlib and XTEST behind the XSession interface. Xlib's function forms are used
// instead of its macros (DefaultScreen, AllPlanes, ...), which hide casts.
#include "harness/x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <bit>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

namespace {

// Requests on windows that are going away (the game closing) fail with X
// errors; Xlib's default handler would end the test process, so they are
// counted instead and the calls that care check the count. The last one is
// kept in words, for a test to say why a window could not be read.
int errorCount = 0;
std::string lastErrorText;

// Xlib calls this from inside whichever call happens to read the error, often a later one than the
// request that failed. The count and the text are shared by all sessions of the program.
int countError(Display* display, XErrorEvent* event) {
  ++errorCount;
  char name[128] = "";
  XGetErrorText(display, event->error_code, name, sizeof name);
  lastErrorText = std::string(name) + " (request " + std::to_string(event->request_code) + "." +
                  std::to_string(event->minor_code) + ", resource " + std::to_string(event->resourceid) + ")";
  return 0;
}

const unsigned long allPlanes = ~0UL;

}  // namespace

struct XSession::Impl {
  Display* display = nullptr;
  int screen = 0;
  Window root = 0;

  // Runs `request` and reports whether the server accepted it.
  template <typename F>
  bool checked(F request) {
    // Errors arrive asynchronously. The first XSync lets those of earlier requests come in before
    // the count is noted, so they are not blamed on this one; the second waits until the server
    // has handled the request. A count of 3 that becomes 4 means it was refused.
    XSync(display, False);
    const int before = errorCount;
    request();
    XSync(display, False);
    return errorCount == before;
  }

  // The 32-bit words of a window's CARDINAL property, at most `longest` of
  // them; nothing if it is not set or not of that kind.
  std::optional<std::vector<long>> cardinals(Window window, const char* name, long longest) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    const Atom cardinal = XInternAtom(display, "CARDINAL", False);  // XA_CARDINAL hides a cast
    const bool ok = checked([&] {
      XGetWindowProperty(display, window, property, 0, longest, False, cardinal, &type, &format, &count, &remaining,
                         &data);
    });
    std::optional<std::vector<long>> words;
    // Xlib hands 32-bit properties back as longs.
    if (ok && data != nullptr && type == cardinal && format == 32) {
      words.emplace(count);
      std::memcpy(words->data(), data, count * sizeof(long));
    }
    // Freed even when no words were taken, since a property of another type or format can come
    // with data too.
    if (data != nullptr) XFree(data);
    return words;
  }

  // Names are those XStringToKeysym knows, such as "Return" or "space". The result is a physical
  // key without modifiers: "A" and "a" usually share one code, and neither presses Shift.
  KeyCode keycode(const std::string& key) {
    const KeySym sym = XStringToKeysym(key.c_str());
    if (sym == NoSymbol) throw std::invalid_argument("XSession: unknown key name " + key);
    const KeyCode code = XKeysymToKeycode(display, sym);
    if (code == 0) throw std::invalid_argument("XSession: no key code for " + key);
    return code;
  }

  void key(const std::string& name, bool down) {
    XTestFakeKeyEvent(display, keycode(name), down ? True : False, CurrentTime);
    // Returns after the server has taken the event, so that the hold in pressKey() is timed from
    // there. No window is named: the event goes wherever the keyboard focus is.
    XSync(display, False);
  }

  void button(int number, bool down) {
    XTestFakeButtonEvent(display, static_cast<unsigned int>(number), down ? True : False, CurrentTime);
    XSync(display, False);
  }
};

XSession::XSession(const std::string& displayName) : impl_(std::make_unique<Impl>()) {
  impl_->display = XOpenDisplay(displayName.c_str());
  if (impl_->display == nullptr) throw std::runtime_error("XSession: cannot open display " + displayName);
  // One handler serves the whole process, not just this display, and it stays after the session is
  // gone.
  XSetErrorHandler(countError);
  impl_->screen = XDefaultScreen(impl_->display);
  impl_->root = XRootWindow(impl_->display, impl_->screen);
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(impl_->display, &eventBase, &errorBase, &major, &minor)) {
    // The destructor does not run for a constructor that throws, so the display is closed here.
    XCloseDisplay(impl_->display);
    throw std::runtime_error("XSession: the display has no XTEST extension");
  }
}

XSession::~XSession() { XCloseDisplay(impl_->display); }

std::vector<WindowId> XSession::topLevelWindows() {
  Window rootReturn = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<WindowId> windows;
  if (XQueryTree(impl_->display, impl_->root, &rootReturn, &parent, &children, &count) != 0) {
    windows.assign(children, children + count);
  }
  if (children != nullptr) XFree(children);
  return windows;
}

std::optional<WindowId> XSession::waitForWindow(const std::string& title, milliseconds timeout,
                                                std::optional<pid_t> pid) {
  std::optional<WindowId> found;
  pollUntil(
      timeout,
      [&] {
        for (const WindowId window : topLevelWindows()) {
          XWindowAttributes attributes{};
          // A window can vanish after it was listed; name() then gives nothing, which equals no
          // title. A window with no pid property does not match a wanted pid. IsViewable leaves
          // out windows created but not yet mapped.
          if (name(window) == title && (!pid || ownerPid(window) == pid) &&
              XGetWindowAttributes(impl_->display, window, &attributes) != 0 && attributes.map_state == IsViewable) {
            found = window;
            return true;
          }
        }
        return false;
      },
      milliseconds(25));
  return found;
}

bool XSession::exists(WindowId window) {
  // Searching the root's children raises no X error for a window that is gone. One placed inside
  // another window counts as absent.
  for (const WindowId w : topLevelWindows()) {
    if (w == window) return true;
  }
  return false;
}

std::optional<Rect> XSession::geometry(WindowId window) {
  XWindowAttributes attributes{};
  int x = 0;
  int y = 0;
  Window child = 0;
  const bool ok = impl_->checked([&] {
    XGetWindowAttributes(impl_->display, window, &attributes);
    // The attributes' own x and y are relative to the parent, so the corner (0, 0) is translated
    // to the root instead. A window closing between the two calls fails the shared check.
    XTranslateCoordinates(impl_->display, window, impl_->root, 0, 0, &x, &y, &child);
  });
  if (!ok) return std::nullopt;
  return Rect{x, y, attributes.width, attributes.height};
}

std::optional<std::string> XSession::name(WindowId window) {
  char* text = nullptr;
  std::optional<std::string> result;
  const bool ok = impl_->checked([&] { XFetchName(impl_->display, window, &text); });
  if (ok && text != nullptr) result = std::string(text);
  if (text != nullptr) XFree(text);
  return result;
}

std::optional<pid_t> XSession::ownerPid(WindowId window) {
  const auto words = impl_->cardinals(window, "_NET_WM_PID", 1);
  if (!words || words->size() != 1) return std::nullopt;
  return static_cast<pid_t>(words->front());
}

std::optional<WindowIcon> XSession::icon(WindowId window) {
  constexpr long longestIcon = 1L << 20;  // in 32-bit words: any icon a game would set
  const auto words = impl_->cardinals(window, "_NET_WM_ICON", longestIcon);
  // Width, height, then the pixels.
  if (!words || words->size() < 2) return std::nullopt;
  const auto width = static_cast<unsigned long>((*words)[0]);
  const auto height = static_cast<unsigned long>((*words)[1]);
  // The property may list several sizes one after another; the first is taken, so more words than
  // needed are accepted. A 16 x 16 icon needs 2 + 256 = 258 words; fewer gives nothing.
  if (width == 0 || height == 0 || words->size() - 2 < width * height) return std::nullopt;
  WindowIcon picture{static_cast<int>(width), static_cast<int>(height), {}};
  for (unsigned long i = 0; i < width * height; ++i) {
    picture.argb.push_back(static_cast<std::uint32_t>((*words)[2 + i]));
  }
  return picture;
}

Rect XSession::screen() {
  return {0, 0, XDisplayWidth(impl_->display, impl_->screen), XDisplayHeight(impl_->display, impl_->screen)};
}

void XSession::focus(WindowId window) {
  // The server refuses the focus to a window that is not viewable. That is counted but not
  // reported here; focusedWindow() shows the outcome.
  impl_->checked([&] {
    XRaiseWindow(impl_->display, window);
    XSetInputFocus(impl_->display, window, RevertToPointerRoot, CurrentTime);
  });
}

WindowId XSession::focusedWindow() {
  Window window = 0;
  int revert = 0;
  XGetInputFocus(impl_->display, &window, &revert);
  // May also be 0 (None) or 1 (PointerRoot), which are no windows.
  return window;
}

WindowId XSession::createWindow(const Rect& area, const std::string& title) {
  const unsigned long black = XBlackPixel(impl_->display, impl_->screen);
  const Window window =
      XCreateSimpleWindow(impl_->display, impl_->root, area.x, area.y, static_cast<unsigned int>(area.width),
                          static_cast<unsigned int>(area.height), 0, black, black);
  XStoreName(impl_->display, window, title.c_str());
  XMapRaised(impl_->display, window);
  // The server knows the window by the time its id is returned, so another client can find it at
  // once.
  XSync(impl_->display, False);
  return window;
}

void XSession::destroyWindow(WindowId window) {
  impl_->checked([&] { XDestroyWindow(impl_->display, window); });
}

WindowId XSession::parent(WindowId window) {
  Window rootReturn = 0;
  Window parentReturn = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  const bool ok =
      impl_->checked([&] { XQueryTree(impl_->display, window, &rootReturn, &parentReturn, &children, &count); });
  if (children != nullptr) XFree(children);
  return ok ? parentReturn : 0;
}

WindowId XSession::root() { return impl_->root; }

void XSession::iconify(WindowId window) {
  // This asks a window manager through a message to the root; an accepted request does not mean
  // the window was iconified.
  impl_->checked([&] { XIconifyWindow(impl_->display, window, impl_->screen); });
}

void XSession::restore(WindowId window) {
  impl_->checked([&] { XMapRaised(impl_->display, window); });
}

bool XSession::viewable(WindowId window) {
  XWindowAttributes attributes{};
  const bool ok = impl_->checked([&] { XGetWindowAttributes(impl_->display, window, &attributes); });
  return ok && attributes.map_state == IsViewable;
}

void XSession::keyDown(const std::string& key) { impl_->key(key, true); }

void XSession::keyUp(const std::string& key) { impl_->key(key, false); }

void XSession::pressKey(const std::string& key, milliseconds hold) {
  keyDown(key);
  // Gives a program that samples the keys once a frame time to see the key down.
  std::this_thread::sleep_for(hold);
  keyUp(key);
}

void XSession::movePointer(WindowId window, int x, int y) {
  int rootX = 0;
  int rootY = 0;
  Window child = 0;
  // XTEST moves the pointer in screen coordinates: (10, 20) in a window at (100, 50) becomes (110,
  // 70).
  XTranslateCoordinates(impl_->display, window, impl_->root, x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(impl_->display, impl_->screen, rootX, rootY, CurrentTime);
  XSync(impl_->display, False);
}

void XSession::buttonDown(int button) { impl_->button(button, true); }

void XSession::buttonUp(int button) { impl_->button(button, false); }

void XSession::click(int button, milliseconds hold) {
  buttonDown(button);
  std::this_thread::sleep_for(hold);
  buttonUp(button);
}

namespace {

// One colour channel of an X pixel, by its mask, scaled to 8 bits.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  // Without a mask countr_zero gives the full width of the type, and shifting by that is
  // undefined.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long value = (pixel & mask) >> shift;
  // Mask 0xFF0000 gives shift 16 and 8 bits, so pixel 0x123456 yields 0x12. Mask 0xF800 gives
  // shift 11 and 5 bits; its full value 31 becomes 31 << 3 = 248, not 255.
  return static_cast<std::uint8_t>(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
}

std::optional<RgbImage> capture(Display* display, Drawable drawable, const Rect& area) {
  const int width = area.width;
  const int height = area.height;
  // The area is relative to the drawable. An error, such as an area reaching outside or an
  // unmapped window, gives null; the window screenshots call this inside checked() because their
  // window may close.
  XImage* image = XGetImage(display, drawable, area.x, area.y, static_cast<unsigned int>(width),
                            static_cast<unsigned int>(height), allPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  RgbImage out(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      out.set(x, y,
              {channel(pixel, image->red_mask), channel(pixel, image->green_mask), channel(pixel, image->blue_mask)});
    }
  }
  XDestroyImage(image);
  return out;
}

}  // namespace

// Success does not clear the text, so it may come from an earlier call or another session.
std::string XSession::lastError() const { return lastErrorText.empty() ? "none" : lastErrorText; }

std::optional<RgbImage> XSession::screenshot(WindowId window) {
  const auto area = geometry(window);
  if (!area) return std::nullopt;
  std::optional<RgbImage> image;
  // geometry() gives the place on the screen, but capture() counts from the window's own corner,
  // hence 0, 0. If the window shrinks in between, the request fails and nothing is returned.
  const bool ok = impl_->checked([&] { image = capture(impl_->display, window, {0, 0, area->width, area->height}); });
  if (!ok) return std::nullopt;
  return image;
}

std::optional<RgbImage> XSession::screenshot(WindowId window, const Rect& area) {
  std::optional<RgbImage> image;
  const bool ok = impl_->checked([&] { image = capture(impl_->display, window, area); });
  if (!ok) return std::nullopt;
  return image;
}

RgbImage XSession::screenshotScreen() {
  const Rect area = screen();
  auto image = capture(impl_->display, impl_->root, area);
  if (!image) throw std::runtime_error("XSession: cannot read the screen");
  return *image;
}

void XSession::resize(WindowId window, int width, int height) {
  XResizeWindow(impl_->display, window, static_cast<unsigned int>(width), static_cast<unsigned int>(height));
  // The server has handled the request on return; the window's program may still have to notice
  // and redraw.
  XSync(impl_->display, False);
}

void XSession::moveResize(WindowId window, int x, int y, int width, int height) {
  XMoveResizeWindow(impl_->display, window, x, y, static_cast<unsigned int>(width), static_cast<unsigned int>(height));
  XSync(impl_->display, False);
}

void XSession::requestClose(WindowId window) {
  XEvent event{};
  // The message a window manager sends for its close button: the program is asked and decides
  // itself, whereas destroyWindow() takes the window away. Format 32 selects the l array.
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(impl_->display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(impl_->display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty mask the event goes to the client that created the window.
  XSendEvent(impl_->display, window, False, NoEventMask, &event);
  XSync(impl_->display, False);
}

}  // namespace e2e
