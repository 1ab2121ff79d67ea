// Opens an instance's editor as the host's window does: asks the instance for its view rectangle,
// makes a window of that size on the X display, hands it over as the instance's view port, idles
// the instance until the editor has drawn, and writes the window's pixels to a PNG file.
#include "tools/kova/editor_command.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// Whether anything accepts a connection at a Unix socket, by its path or, as Xlib tries first, by
// the same name in the abstract namespace.
bool socketAnswers(const std::string& path) {
  for (const bool abstract : {true, false}) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return false;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(socket);
    if (connected) return true;
  }
  return false;
}

// Why the display named `name` could not be opened, as far as can be told from outside Xlib: for a
// display of this machine, whether a server listens at its socket.
std::string whyNotOpened(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  const std::string_view host = colon == std::string_view::npos ? name : name.substr(0, colon);
  std::string_view number = colon == std::string_view::npos ? std::string_view() : name.substr(colon + 1);
  number = number.substr(0, number.find('.'));
  const bool local = host.empty() || host == "unix";
  if (!local || number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos)
    return "no X server answers there, or it refused the connection";
  const std::string socketPath = "/tmp/.X11-unix/X" + std::string(number);
  if (!socketAnswers(socketPath)) return "no X server answers there (nothing listens at " + socketPath + ")";
  return "the X server there refused the connection (is this user allowed to use it?)";
}

// The connection to the X display, opened before the instance is made and kept until the command
// ends: a server that resets when its last client leaves (Xvfb without -noreset) must not reset
// between a connection the module closes and the ones the editor opens.
class HostDisplay {
 public:
  HostDisplay() : display(XOpenDisplay(nullptr)) {}
  ~HostDisplay() {
    if (display) XCloseDisplay(display);
  }
  HostDisplay(const HostDisplay&) = delete;
  HostDisplay& operator=(const HostDisplay&) = delete;

  Display* get() const { return display; }
  // The display and the reason, for a display that did not open.
  static std::string failure() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return "no X display to open the editor on: DISPLAY is not set";
    return "cannot open X display " + std::string(name) + " for the editor: " + whyNotOpened(name);
  }

 private:
  Display* display;
};

class HostWindow {
 public:
  HostWindow(Display* display, int width, int height) : display(display) {
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, 0, BlackPixel(display, DefaultScreen(display)));
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XEvent event;
    do XWindowEvent(display, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
  }
  ~HostWindow() {
    XDestroyWindow(display, window);
    XFlush(display);
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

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
  if (request && error.empty()) {
    const std::filesystem::path output(line.positional()[1]);
    auto refusal = vsthostcli::outputFolderRefusal(output, "editor");
    if (!refusal) refusal = vsthostcli::inputOverwriteRefusal(output, moduleFiles(request->module), "editor");
    error = refusal.value_or("");
  }
  if (!request || !error.empty()) {
    err << "kova-host editor: " << error << '\n';
    return kExitUsage;
  }
  const std::string file(line.positional()[1]);
  const HostDisplay display;
  if (display.get() == nullptr) {
    err << "kova-host: " << HostDisplay::failure() << '\n';
    return kExitFailure;
  }
  auto session = InstanceSession::open(*request, err);
  if (!session) return kExitFailure;
  if (const auto refusal = loadedLibraryRefusal(file, "editor")) {
    err << "kova-host editor: " << *refusal << '\n';
    return kExitUsage;
  }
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
  HostWindow window(display.get(), width, height);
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
