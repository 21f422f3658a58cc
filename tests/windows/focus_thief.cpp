// The test's own window and the WM_TAKE_FOCUS message: see focus_thief.h.
#include "focus_thief.h"

#include <X11/Xlib.h>

#include <ctime>
#include <stdexcept>

namespace e2e::wine {

namespace {

// Out of the way of the game's window, which is centred on the screen.
constexpr int thiefSize = 16;
constexpr int waitForMapMs = 5000;
constexpr int waitStepMs = 10;

}  // namespace

// Holds the Xlib handles, so that the header can do without Xlib's types; neither is released by
// its own destructor.
struct FocusThief::Impl {
  Display* display = nullptr;
  Window window = 0;
};

FocusThief::FocusThief(const std::string& displayName) : impl_(std::make_unique<Impl>()) {
  impl_->display = XOpenDisplay(displayName.c_str());
  if (impl_->display == nullptr) throw std::runtime_error("FocusThief: cannot open display " + displayName);
  const int screen = XDefaultScreen(impl_->display);
  impl_->window = XCreateSimpleWindow(impl_->display, XRootWindow(impl_->display, screen), 0, 0, thiefSize, thiefSize,
                                      0, XBlackPixel(impl_->display, screen), XWhitePixel(impl_->display, screen));
  // Selected before the window is mapped, or its MapNotify could be missed and the wait below
  // would run out.
  XSelectInput(impl_->display, impl_->window, StructureNotifyMask);
  XMapRaised(impl_->display, impl_->window);
  // The focus can be given only to a viewable window.
  XEvent event{};
  // At most 5000 / 10 = 500 checks; only the sleeps are counted, so the real wait can be a little
  // longer.
  for (int waited = 0; waited < waitForMapMs; waited += waitStepMs) {
    if (XCheckTypedWindowEvent(impl_->display, impl_->window, MapNotify, &event)) return;
    // False keeps the queued events: a MapNotify that came with the round trip is still there for
    // the next check.
    XSync(impl_->display, False);
    struct timespec step {
      0, waitStepMs * 1000000L
    };
    nanosleep(&step, nullptr);
  }
  // The destructor does not run when a constructor throws, so both handles are released here.
  XDestroyWindow(impl_->display, impl_->window);
  XCloseDisplay(impl_->display);
  throw std::runtime_error("FocusThief: its window was not mapped");
}

FocusThief::~FocusThief() {
  XDestroyWindow(impl_->display, impl_->window);
  XCloseDisplay(impl_->display);
}

WindowId FocusThief::window() const { return impl_->window; }

void FocusThief::takeFocus() {
  XSetInputFocus(impl_->display, impl_->window, RevertToPointerRoot, CurrentTime);
  // The server has handled the request by the return, so another connection asking for the focus
  // sees the change.
  XSync(impl_->display, False);
}

// Only sends the message: the focus moves once the window's owner acts on it, so a caller must
// wait for that.
void FocusThief::giveFocusTo(WindowId window) {
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = XInternAtom(impl_->display, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(XInternAtom(impl_->display, "WM_TAKE_FOCUS", False));
  message.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the event to the client that created the window.
  XSendEvent(impl_->display, window, False, NoEventMask, &message);
  XSync(impl_->display, False);
}

}  // namespace e2e::wine
