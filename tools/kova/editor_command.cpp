// Opens an instance's editor as the host's window does: asks the instance for its view rectangle,
// makes a window of that size on the X display, hands it over as the instance's view port, idles
// the instance until the editor has drawn, and writes the window's pixels to a PNG file.
#include "tools/kova/editor_command.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/kit/image.h"
#include "platform/kit/x11_window.h"
#include "tools/kova/instance_session.h"
#include "tools/kova/key_value.h"
#include "tools/png_writer.h"

// After the kit's headers: Xlib's macros must not reach them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kovahostcli {

const std::string_view kEditorOptions[3] = {kOpenOption, "type", "rate"};

namespace {

// The editor paints from its idle calls: give it this long after opening.
constexpr auto kSettleTime = std::chrono::milliseconds(600);
constexpr auto kIdleInterval = std::chrono::milliseconds(10);

class HostWindow {
 public:
  HostWindow(int width, int height) : display(XOpenDisplay(nullptr)) {
    if (!display) return;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, 0, BlackPixel(display, DefaultScreen(display)));
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XEvent event;
    do XWindowEvent(display, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
  }
  ~HostWindow() {
    if (!display) return;
    XDestroyWindow(display, window);
    XCloseDisplay(display);
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  bool open() const { return display != nullptr; }
  OpaqueGrafPtr port() const { return reinterpret_cast<OpaqueGrafPtr>(static_cast<std::uintptr_t>(window)); }

  kit::Image pixels(int width, int height) const {
    kit::Image shot(width, height);
    XSync(display, False);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    kit::PixelFormat format;
    format.redMask = static_cast<std::uint32_t>(attributes.visual->red_mask);
    format.greenMask = static_cast<std::uint32_t>(attributes.visual->green_mask);
    format.blueMask = static_cast<std::uint32_t>(attributes.visual->blue_mask);
    // The child windows' contents come with their parent's on the server's side.
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) return shot;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        shot.setPixel(x, y, kit::unpackPixel(format, static_cast<std::uint32_t>(XGetPixel(image, x, y))));
    XDestroyImage(image);
    return shot;
  }

 private:
  Display* display;
  Window window = 0;
};

}  // namespace

int runEditor(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::string error;
  auto request = readSessionRequest(line, error);
  if (request && line.positional().size() != 2) error = "expected a module and an output file";
  if (request && error.empty()) error = vsthostcli::outputFolderRefusal(line.positional()[1], "editor").value_or("");
  if (!request || !error.empty()) {
    err << "kova-host editor: " << error << '\n';
    return kExitUsage;
  }
  const std::string file(line.positional()[1]);
  auto session = InstanceSession::open(*request, err);
  if (!session) return kExitFailure;
  kovahost::KovaHost& host = session->host();
  const uint32_t t = session->type();
  const int32_t i = session->instance();

  Rect rect{};
  host.call<4>(t, i, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) {
    err << "kova-host: the instance has no editor area (" << width << " x " << height << ")\n";
    return kExitFailure;
  }
  HostWindow window(width, height);
  if (!window.open()) {
    err << "kova-host: no X display to open the editor on (set DISPLAY)\n";
    return kExitFailure;
  }
  host.call<47>(t, i, window.port());
  const auto end = std::chrono::steady_clock::now() + kSettleTime;
  while (std::chrono::steady_clock::now() < end) {
    EventRecord idle{};
    host.call<3>(t, i, &idle);
    std::this_thread::sleep_for(kIdleInterval);
  }
  const kit::Image shot = window.pixels(width, height);
  host.call<47>(t, i, OpaqueGrafPtr{nullptr});
  if (!tools::writePng(file, shot)) {
    err << "kova-host: cannot write " << file << '\n';
    return kExitFailure;
  }
  KeyValueWriter writer(out);
  writer.number("editor.width", width);
  writer.number("editor.height", height);
  writer.text("editor.file", file);
  return session->finish(err) ? kExitOk : kExitFailure;
}

}  // namespace kovahostcli
