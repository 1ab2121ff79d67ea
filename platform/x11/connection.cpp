#include "platform/x11/connection.h"

namespace x11 {

namespace {

#ifdef EMBERLINE_X11_IO_EXIT_HANDLER
// Called by Xlib instead of exit() once the process's I/O error handler returned.
void onConnectionLost(Display*, void* lost) {
  *static_cast<bool*>(lost) = true;
}
#endif

}  // namespace

Connection::Connection(ErrorReceiver receiver, void* context) : display(XOpenDisplay(nullptr)) {
  if (!display) return;
  errors.emplace(display, receiver, context);
#ifdef EMBERLINE_X11_IO_EXIT_HANDLER
  XSetIOErrorExitHandler(display, &onConnectionLost, &lost);
#endif
}

Connection::~Connection() {
  close();
}

void Connection::close() noexcept {
  if (!display) return;
  errors.reset();
  closedByServer(display);  // else closing would write to it
  XCloseDisplay(display);
  display = nullptr;
}

bool Connection::usable() const noexcept {
  if (!display || lost) return false;
  if (closedByServer(display)) lost = true;
  return !lost;
}

}  // namespace x11
