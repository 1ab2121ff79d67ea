// The X errors of one display connection of ours, caught on that connection alone.
//
// Xlib's error and I/O error handlers belong to the whole process, and so to the host. A library
// that swaps them in and out for its own calls races every other library in the process doing the
// same (each saves what it found and puts back what it saved, so two of them put back each other's
// handlers), and may leave a handler of its own installed after it is unloaded. Xlib also has a
// hook per connection that sees each error of that connection before the process's handler would,
// and may keep it from that handler; with it, our errors stay ours and the process's handlers are
// never touched. A connection the server closed is noticed before Xlib would report it.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

// Told of each error of a caught connection. It runs inside the Xlib call that read the error, on
// that call's thread, with the connection locked: it makes no Xlib call itself.
using ErrorReceiver = void (*)(void* context, const XErrorEvent& error);

// From its start until the connection closes, no error of the connection reaches the process's
// handler; while it lives, each goes to the receiver. End it before the connection closes: Xlib may
// give the next connection opened, on any thread, the address of the closed one.
class CaughtErrors {
 public:
  CaughtErrors(Display* display, ErrorReceiver receiver, void* context);
  ~CaughtErrors();
  CaughtErrors(const CaughtErrors&) = delete;
  CaughtErrors& operator=(const CaughtErrors&) = delete;
};

// Whether the server closed the connection: it ended, or killed our client. Xlib would hand the
// next read or write of such a connection to the process's I/O error handler, whose default ends the
// process; so once closed, the connection is marked as Xlib marks one after an I/O error, and no
// later call on it, XCloseDisplay included, reads or writes it.
bool closedByServer(Display* display) noexcept;

}  // namespace x11
