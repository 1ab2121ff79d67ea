#include "platform/x11/connection_errors.h"

// Xlib's extension interface, for XESetWireToError: its min and max macros would hide std's.
#include <X11/Xlibint.h>
#undef min
#undef max

#include <poll.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace x11 {

namespace {

struct Receiving {
  const CaughtErrors* owner;
  Display* display;
  ErrorReceiver receiver;
  void* context;
};

// Where each caught connection's errors go. Connections open and close on the host's threads, and
// an error is read on the thread of the call that read it, so the list is kept under a lock. A
// receiver runs under it too, so that none is told anything once its CaughtErrors has ended; the
// connection's lock (held by Xlib around the hook) is always taken before this one.
class Receivers {
 public:
  static void add(const Receiving& receiving) {
    const std::lock_guard hold(mutex);
    list().push_back(receiving);
  }
  static void remove(const CaughtErrors* owner) {
    const std::lock_guard hold(mutex);
    std::erase_if(list(), [owner](const Receiving& r) { return r.owner == owner; });
  }
  static void deliver(Display* display, const XErrorEvent& error) {
    const std::lock_guard hold(mutex);
    const auto found = std::find_if(list().begin(), list().end(),
                                    [display](const Receiving& r) { return r.display == display; });
    if (found != list().end()) found->receiver(found->context, error);
  }

 private:
  static std::vector<Receiving>& list() {
    static std::vector<Receiving> receivers;
    return receivers;
  }
  static inline std::mutex mutex;
};

// Xlib calls it for every error of a connection it was set on, before the process's handler;
// answering False keeps the error from that handler.
Bool onConnectionError(Display* display, XErrorEvent* error, xError*) {
  Receivers::deliver(display, *error);
  return False;
}

// Error codes are a byte on the wire; 0 is none. Extensions' codes are caught with the core's.
constexpr int kErrorCodes = 256;

}  // namespace

CaughtErrors::CaughtErrors(Display* display, ErrorReceiver receiver, void* context) {
  Receivers::add({this, display, receiver, context});
  for (int code = 1; code < kErrorCodes; ++code) XESetWireToError(display, code, &onConnectionError);
}

CaughtErrors::~CaughtErrors() {
  Receivers::remove(this);
}

bool closedByServer(Display* display) noexcept {
  pollfd socket{ConnectionNumber(display), POLLRDHUP, 0};
  if (::poll(&socket, 1, 0) <= 0 || (socket.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0) return false;
  XLockDisplay(display);
  display->flags = display->flags | XlibDisplayIOError;  // volatile: no compound assignment
  XUnlockDisplay(display);
  return true;
}

}  // namespace x11
