// A window manager's few acts on the game's window: see stand_in_window_manager.h.
#include "stand_in_window_manager.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <ctime>
#include <stdexcept>

namespace e2e::wine {

namespace {

// Acts on one managed window through an X connection of its own. The constructor opens it, marks
// the managed window normal and waits until a small window is mapped, so takeFocus has somewhere
// to put the focus. Both state changes go through Impl::setState, while giveFocusBack only sends a
// message and leaves the focus change to the client that gets it. These acts end in XSync, so the
// server has handled the request before the call returns.
constexpr int ownSize = 16;
constexpr int waitForMapMs = 5000;
constexpr int waitStepMs = 10;

}  // namespace

struct StandInWindowManager::Impl {
  Display* display = nullptr;
  Window managed = 0;
  Window own = 0;

  // ICCCM's WM_STATE: the state, and no icon window.
  void setState(long state) const {
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const std::array<long, 2> words{state, 0};
    // Xlib takes 32-bit properties as longs, through an unsigned char pointer.
    XChangeProperty(display, managed, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(words.data()), static_cast<int>(words.size()));
    XSync(display, False);
  }
};

StandInWindowManager::StandInWindowManager(const std::string& displayName, WindowId window)
    : impl_(std::make_unique<Impl>()) {
  impl_->display = XOpenDisplay(displayName.c_str());
  if (impl_->display == nullptr) throw std::runtime_error("StandInWindowManager: cannot open display " + displayName);
  impl_->managed = window;
  impl_->setState(NormalState);
  const int screen = XDefaultScreen(impl_->display);
  impl_->own = XCreateSimpleWindow(impl_->display, XRootWindow(impl_->display, screen), 0, 0, ownSize, ownSize, 0,
                                   XBlackPixel(impl_->display, screen), XWhitePixel(impl_->display, screen));
  // Selected before mapping: a MapNotify sent earlier would not reach this connection, and the
  // loop below would run out.
  XSelectInput(impl_->display, impl_->own, StructureNotifyMask);
  XMapRaised(impl_->display, impl_->own);
  // The focus can be given only to a viewable window.
  XEvent event{};
  for (int waited = 0; waited < waitForMapMs; waited += waitStepMs) {
    if (XCheckTypedWindowEvent(impl_->display, impl_->own, MapNotify, &event)) return;
    // False keeps the events already queued, so a MapNotify that arrives during this round trip is
    // there for the next check.
    XSync(impl_->display, False);
    const timespec step{0, waitStepMs * 1000000L};
    nanosleep(&step, nullptr);
  }
  // A constructor that throws gets no destructor call, so the window and the connection are
  // released here.
  XDestroyWindow(impl_->display, impl_->own);
  XCloseDisplay(impl_->display);
  throw std::runtime_error("StandInWindowManager: its own window was not mapped");
}

StandInWindowManager::~StandInWindowManager() {
  XDestroyWindow(impl_->display, impl_->own);
  XCloseDisplay(impl_->display);
}

WindowId StandInWindowManager::ownWindow() const { return impl_->own; }

void StandInWindowManager::takeFocus() {
  XSetInputFocus(impl_->display, impl_->own, RevertToPointerRoot, CurrentTime);
  XSync(impl_->display, False);
}

void StandInWindowManager::giveFocusBack() {
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = impl_->managed;
  message.xclient.message_type = XInternAtom(impl_->display, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(XInternAtom(impl_->display, "WM_TAKE_FOCUS", False));
  message.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers to the client that created the window, whatever
  // events it has selected.
  XSendEvent(impl_->display, impl_->managed, False, NoEventMask, &message);
  XSync(impl_->display, False);
}

void StandInWindowManager::iconify() { impl_->setState(IconicState); }

void StandInWindowManager::restore() { impl_->setState(NormalState); }

}  // namespace e2e::wine
