// A display connection of our own, on the display $DISPLAY names. Its X errors go to a receiver of
// ours and never reach the process's error handler, which stays the host's: nothing here sets a
// handler of the process.
//
// A connection the server closed (it ended, or killed our client) is noticed before each use and
// marked lost; nothing is sent or read on it after that. Should the server close it in the midst of
// one of our calls, Xlib tells the process's I/O error handler, as it does for every connection; a
// host whose handler returns, so as to live on after a broken connection of its own, lets the
// connection's exit handler mark ours lost instead of ending the process.
#pragma once

#include <X11/Xlib.h>

#include <optional>

#include "platform/x11/connection_errors.h"

namespace x11 {

class Connection {
 public:
  // Null (get()) without a display; errors go to receiver with context while the connection lives.
  Connection(ErrorReceiver receiver, void* context);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Closes without writing to a connection the server closed; no receiver is told anything after.
  void close() noexcept;
  Display* get() const noexcept { return display; }
  // Asked before every use: false without a display, or once the server closed the connection.
  bool usable() const noexcept;

 private:
  Display* display;
  // Set once the loss is seen, by usable() or by Xlib on the thread of the call that met it; the
  // connection is used on one thread at a time, so no lock. The server's doing, not the owner's:
  // asking whether the connection is usable notices it.
  mutable bool lost = false;
  std::optional<CaughtErrors> errors;
};

}  // namespace x11
