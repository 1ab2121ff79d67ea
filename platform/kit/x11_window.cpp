/*
 * Connects the kit's platform window to X11. An X11Window owns a State holding its own X
 * connection, a child window of the host's parent window, and a PixelBuffer that keeps the last
 * presented picture in the server's pixel format. present() copies dirty rectangles of the back
 * buffer into that buffer and puts them on the window. pump(), which the caller must keep calling,
 * drains the connection's events into the client and fires due timers. Pop-up menus run a modal
 * loop on the same connection, file selectors and error messages run zenity or kdialog as child
 * processes, and helper functions translate X key syms, buttons and modifiers into the kit's
 * codes.
 */
#include "platform/kit/x11_window.h"

#include "platform/kit/draw_context.h"
#include "platform/kit/frame.h"
#include "platform/kit/popup_menu_view.h"

// After the kit's headers: Xlib's macros (None, Bool, Status, ...) must not reach them.
#include "platform/x11/connection.h"
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <utility>

// The process environment, passed unchanged to each dialog program started by posix_spawnp.
extern char** environ;

namespace kit {

namespace {

// One colour channel inside a pixel: how far it is shifted and its largest value once shifted
// down.
struct Field {
  int shift = 0;
  std::uint32_t max = 0;
};

// A zero mask gives shift 0 and max 0, which toField turns into 0 and fromField treats as a
// missing channel. For mask 0xf800, shift is 11 and max is 0x1f (31).
Field field(std::uint32_t mask) noexcept {
  if (mask == 0) return {};
  const int shift = std::countr_zero(mask);
  return {shift, mask >> shift};
}

std::uint32_t toField(std::uint8_t value, std::uint32_t mask) noexcept {
  const Field f = field(mask);
  // Scales 0..255 onto 0..max, rounding to nearest. With mask 0xf800 and value 200:
  // (200*31+127)/255 = 24, stored as 24 << 11. For an 8-bit mask the value comes back unchanged.
  return ((value * f.max + 127) / 255) << f.shift;
}

std::uint8_t fromField(std::uint32_t pixel, std::uint32_t mask) noexcept {
  const Field f = field(mask);
  if (f.max == 0) return 0;
  // The inverse scaling, also rounded. A 5-bit field holding 24 gives (24*255+15)/31 = 197, so a
  // round trip can move a channel by a few steps when the field has fewer than 8 bits.
  return static_cast<std::uint8_t>((((pixel & mask) >> f.shift) * 255 + f.max / 2) / f.max);
}

}  // namespace

// ORs in every alpha bit, so each packed pixel is fully opaque on visuals that have an alpha
// field.
std::uint32_t packPixel(const PixelFormat& format, CColor color) noexcept {
  return toField(color.red, format.redMask) | toField(color.green, format.greenMask) |
         toField(color.blue, format.blueMask) | format.alphaMask;
}

// Alpha is not read back; the colour always comes out opaque.
CColor unpackPixel(const PixelFormat& format, std::uint32_t pixel) noexcept {
  return {fromField(pixel, format.redMask), fromField(pixel, format.greenMask), fromField(pixel, format.blueMask), 255};
}

namespace {

// Pairs an X mask bit with the kit bit it stands for. The loops below OR together every kit bit
// whose X bit is set.
template <class Bits>
struct BitMap {
  unsigned int x;
  Bits kit;
};

// Only Shift, Control, Mod1 and the first three buttons are carried over; other modifier and
// button bits in the X state are dropped.
constexpr std::array<BitMap<std::int32_t>, 6> kButtonStateBits{{
    {ShiftMask, kShift},
    {ControlMask, kControl},
    {Mod1Mask, kAlt},
    {Button1Mask, kLButton},
    {Button2Mask, kMButton},
    {Button3Mask, kRButton},
}};

constexpr std::array<BitMap<std::uint8_t>, 3> kKeyModifierBits{{
    {ShiftMask, MODIFIER_SHIFT},
    {ControlMask, MODIFIER_CONTROL},
    {Mod1Mask, MODIFIER_ALTERNATE},
}};

// A key sym that maps to a virtual key. character is nonzero only where the key also types
// something; here that is the space keys.
struct NamedKey {
  unsigned long keySym;
  std::uint8_t virt;
  char character;
};

// Main-block and keypad variants map to the same virtual key. Keypad Begin, the centre key with
// Num Lock off, counts as Clear.
constexpr std::array<NamedKey, 33> kNamedKeys{{
    {XK_BackSpace, VKEY_BACK, 0},
    {XK_Tab, VKEY_TAB, 0},
    {XK_ISO_Left_Tab, VKEY_TAB, 0},
    {XK_Clear, VKEY_CLEAR, 0},
    {XK_Return, VKEY_RETURN, 0},
    {XK_Pause, VKEY_PAUSE, 0},
    {XK_Escape, VKEY_ESCAPE, 0},
    {XK_space, VKEY_SPACE, ' '},
    {XK_KP_Space, VKEY_SPACE, ' '},
    {XK_Page_Down, VKEY_PAGEDOWN, 0},
    {XK_KP_Page_Down, VKEY_PAGEDOWN, 0},
    {XK_Page_Up, VKEY_PAGEUP, 0},
    {XK_KP_Page_Up, VKEY_PAGEUP, 0},
    {XK_End, VKEY_END, 0},
    {XK_KP_End, VKEY_END, 0},
    {XK_Home, VKEY_HOME, 0},
    {XK_KP_Home, VKEY_HOME, 0},
    {XK_Left, VKEY_LEFT, 0},
    {XK_KP_Left, VKEY_LEFT, 0},
    {XK_Up, VKEY_UP, 0},
    {XK_KP_Up, VKEY_UP, 0},
    {XK_Right, VKEY_RIGHT, 0},
    {XK_KP_Right, VKEY_RIGHT, 0},
    {XK_Down, VKEY_DOWN, 0},
    {XK_KP_Down, VKEY_DOWN, 0},
    {XK_Select, VKEY_SELECT, 0},
    {XK_Print, VKEY_PRINT, 0},
    {XK_KP_Enter, VKEY_ENTER, 0},
    {XK_Insert, VKEY_INSERT, 0},
    {XK_KP_Insert, VKEY_INSERT, 0},
    {XK_Delete, VKEY_DELETE, 0},
    {XK_KP_Delete, VKEY_DELETE, 0},
    {XK_KP_Begin, VKEY_CLEAR, 0},
}};

// Key pad keys that type a character (with Num Lock on).
constexpr std::array<std::pair<unsigned long, char>, 7> kKeyPadCharacters{{
    {XK_KP_Multiply, '*'},
    {XK_KP_Add, '+'},
    {XK_KP_Separator, ','},
    {XK_KP_Subtract, '-'},
    {XK_KP_Decimal, '.'},
    {XK_KP_Divide, '/'},
    {XK_KP_Equal, '='},
}};

// Unicode key syms carry the code point in their low bits.
constexpr unsigned long kUnicodeKeySym = 0x01000000;

// Printable Latin-1 key syms equal their code point, and keypad digits give '0'..'9'. Unicode key
// syms give the code point in their low bits, so 0x01000100 gives 0x100. Anything else gives 0,
// meaning no character.
std::int32_t characterOf(unsigned long keySym) noexcept {
  if ((keySym >= 0x20 && keySym <= 0x7e) || (keySym >= 0xa0 && keySym <= 0xff))
    return static_cast<std::int32_t>(keySym);
  if (keySym >= XK_KP_0 && keySym <= XK_KP_9) return static_cast<std::int32_t>('0' + (keySym - XK_KP_0));
  for (const auto& [sym, character] : kKeyPadCharacters)
    if (sym == keySym) return character;
  // Starts at 0x100 because code points below that already have key syms of their own, which the
  // first test covers.
  if (keySym >= kUnicodeKeySym + 0x100 && keySym <= kUnicodeKeySym + 0x10ffff)
    return static_cast<std::int32_t>(keySym - kUnicodeKeySym);
  return 0;
}

}  // namespace

// Modifier and held-button bits only; the button that caused the event is added by the caller.
CButtonState buttonStateFromX(unsigned int state) noexcept {
  std::int32_t bits = 0;
  for (const auto& entry : kButtonStateBits)
    if (state & entry.x) bits |= entry.kit;
  return bits;
}

// Returns 0 for the wheel buttons and anything above, so callers can use the result as the test
// for "a real click".
std::int32_t buttonFromX(unsigned int button) noexcept {
  switch (button) {
    case Button1: return kLButton;
    case Button2: return kMButton;
    case Button3: return kRButton;
    default: return 0;
  }
}

std::uint8_t keyModifiersFromX(unsigned int state) noexcept {
  std::uint8_t bits = 0;
  for (const auto& entry : kKeyModifierBits)
    if (state & entry.x) bits = static_cast<std::uint8_t>(bits | entry.kit);
  return bits;
}

// Named keys are looked up first, so space comes out as VKEY_SPACE with ' ' and not as a bare
// character. Otherwise only a character is set.
VstKeyCode keyCodeFromX(unsigned long keySym, unsigned int state) noexcept {
  VstKeyCode code;
  const auto named = std::find_if(kNamedKeys.begin(), kNamedKeys.end(),
                                  [keySym](const NamedKey& key) { return key.keySym == keySym; });
  if (named != kNamedKeys.end()) {
    code.virt = named->virt;
    code.character = named->character;
  } else {
    code.character = characterOf(keySym);
  }
  // Modifiers are attached only to a key the kit will see; the dispatcher drops codes with neither
  // a virtual key nor a character.
  if (code.virt != 0 || code.character != 0) code.modifier = keyModifiersFromX(state);
  return code;
}

// The unsigned subtraction wraps if timeMs is earlier than the last press, so such a press never
// counts as a double. A double clears pending, so the third press of a triple click starts a new
// pair: presses one and two give a double, press three gives a single.
bool ClickCounter::press(unsigned int pressed, std::uint32_t timeMs, int px, int py) noexcept {
  const bool isDouble = pending && pressed == button && timeMs - time <= kMaxIntervalMs &&
                        std::abs(px - x) <= kMaxDistance && std::abs(py - y) <= kMaxDistance;
  pending = !isDouble;
  button = pressed;
  time = timeMs;
  x = px;
  y = py;
  return isDouble;
}

namespace {

// Empty PATH entries mean the current directory, as in the shell. With PATH "/usr/bin::/bin" the
// candidates are /usr/bin/zenity, ./zenity and /bin/zenity. An unset PATH falls back to the usual
// system directories.
bool onPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view directory = rest.substr(0, colon);
    const std::string candidate = std::string(directory.empty() ? "." : directory) + "/" + std::string(name);
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// Lets a file name be appended directly; an empty string stays empty.
std::string withTrailingSlash(std::string directory) {
  if (!directory.empty() && directory.back() != '/') directory += '/';
  return directory;
}

// Falls back to HOME, and then to the current directory, so kdialog always gets a starting path.
// Zenity gets none unless one was asked for.
std::string startDirectory(const FileSelectorRequest& request) {
  if (!request.initialDirectory.empty()) return withTrailingSlash(request.initialDirectory);
  const char* home = std::getenv("HOME");
  return withTrailingSlash(home && *home ? home : ".");
}

// The flags for each style follow one another, so Open gets neither --save nor --directory.
// --separator=\n makes several chosen files come out one per line, which is the form
// parseFileDialogOutput splits.
std::vector<std::string> zenityArguments(const FileSelectorRequest& request) {
  using Style = FileSelectorRequest::Style;
  std::vector<std::string> arguments{"zenity", "--file-selection"};
  if (!request.title.empty()) arguments.push_back("--title=" + request.title);
  if (request.style == Style::Save) {
    arguments.push_back("--save");
    arguments.push_back("--confirm-overwrite");
  }
  if (request.style == Style::Directory) arguments.push_back("--directory");
  if (request.multipleFiles && request.style == Style::Open) {
    arguments.push_back("--multiple");
    arguments.push_back("--separator=\n");
  }
  // For Save the default name is appended even when there is no initial directory, so zenity then
  // gets just a file name.
  std::string start = request.initialDirectory.empty() ? std::string() : withTrailingSlash(request.initialDirectory);
  if (request.style == Style::Save) start += request.defaultSaveName;
  if (!start.empty()) arguments.push_back("--filename=" + start);
  // Each extension becomes its own filter, with "All files" last. Directory selection shows no
  // filters.
  if (request.style != Style::Directory && !request.extensions.empty()) {
    for (const CFileExtension& extension : request.extensions)
      arguments.push_back("--file-filter=" + extension.description + " | *." + extension.extension);
    arguments.push_back("--file-filter=All files | *");
  }
  return arguments;
}

// kdialog takes the start path as a positional argument right after the mode flag, so each mode
// pushes both in that order.
std::vector<std::string> kdialogArguments(const FileSelectorRequest& request) {
  using Style = FileSelectorRequest::Style;
  std::vector<std::string> arguments{"kdialog"};
  if (!request.title.empty()) {
    arguments.push_back("--title");
    arguments.push_back(request.title);
  }
  const std::string start = startDirectory(request);
  switch (request.style) {
    // Returns early: a directory chooser takes neither a filter nor --multiple.
    case Style::Directory:
      arguments.push_back("--getexistingdirectory");
      arguments.push_back(start);
      return arguments;
    case Style::Save:
      arguments.push_back("--getsavefilename");
      arguments.push_back(start + request.defaultSaveName);
      break;
    case Style::Open:
      arguments.push_back("--getopenfilename");
      arguments.push_back(start);
      break;
  }
  std::string filter;
  for (const CFileExtension& extension : request.extensions)
    filter += "*." + extension.extension + "|" + extension.description + "\n";
  if (!filter.empty()) arguments.push_back(filter + "*|All files");
  // --separate-output prints one path per line, matching the zenity separator above.
  if (request.multipleFiles && request.style == Style::Open) {
    arguments.push_back("--multiple");
    arguments.push_back("--separate-output");
  }
  return arguments;
}

// A file descriptor closed with its owner.
class UniqueFd {
 public:
  // -1 means no descriptor; reset() leaves the object in that state, so a second reset or the
  // destructor closes nothing twice.
  explicit UniqueFd(int fd = -1) noexcept : fd(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const noexcept { return fd; }
  void reset() noexcept {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

 private:
  int fd;
};

// How a dialog program is started: its standard output into our pipe, stdin and stderr (where GTK
// and Qt chatter) on /dev/null, and the signal setup of a fresh process rather than the host's.
class SpawnSetup {
 public:
  // The dialog's stdin and stderr go to /dev/null and outputFd becomes its stdout. The child
  // starts with nothing blocked, and the listed signals are set back to their default action so
  // that handlers or ignores inherited from the host do not carry over.
  explicit SpawnSetup(int outputFd) {
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // dup2 clears close-on-exec on the copy, so the child keeps this descriptor as stdout while
    // both original pipe ends, opened with O_CLOEXEC, close at exec.
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2})
      sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawn_file_actions_t* fileActions() const noexcept { return &actions; }
  const posix_spawnattr_t* attr() const noexcept { return &attributes; }

 private:
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// Output past this size is read but dropped, so a runaway program cannot grow the string without
// limit.
constexpr std::size_t kMaxDialogOutput = 1 << 20;
// How long each poll waits before giving the caller's whileWaiting a turn, about 20 times a
// second.
constexpr int kDialogPollMs = 50;

}  // namespace

// Zenity is preferred when both are installed; nullopt means no dialog can be shown.
std::optional<FileDialogProgram> findFileDialogProgram() {
  if (onPath("zenity")) return FileDialogProgram::Zenity;
  if (onPath("kdialog")) return FileDialogProgram::KDialog;
  return std::nullopt;
}

std::vector<std::string> fileDialogArguments(FileDialogProgram program, const FileSelectorRequest& request) {
  return program == FileDialogProgram::Zenity ? zenityArguments(request) : kdialogArguments(request);
}

std::vector<std::string> messageDialogArguments(FileDialogProgram program, const MessageRequest& request) {
  if (program == FileDialogProgram::Zenity)
    return {"zenity", "--error", "--no-markup", "--title=" + request.title, "--text=" + request.text};
  return {"kdialog", "--title", request.title, "--error", request.text};
}

// Splits on newlines, strips a trailing CR, and drops empty lines, so empty output (for example a
// cancel) gives no paths. A single-file request keeps only the first path.
std::vector<std::string> parseFileDialogOutput(std::string_view output, const FileSelectorRequest& request) {
  std::vector<std::string> paths;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) paths.emplace_back(line);
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  if (!request.multipleFiles && paths.size() > 1) paths.resize(1);
  // Adds the default extension only when the last path component has no dot: "/tmp/song" becomes
  // "/tmp/song.wav", while "/tmp/a.b/song.mp3" and a path ending in '/' are left as they are.
  if (request.style == FileSelectorRequest::Style::Save && request.defaultExtension) {
    for (std::string& path : paths) {
      const std::size_t slash = path.rfind('/');
      const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
      if (!name.empty() && name.find('.') == std::string_view::npos) path += "." + request.defaultExtension->extension;
    }
  }
  return paths;
}

// Returns the program's stdout, or nullopt if it could not start or exited abnormally or with a
// nonzero status, which is how the dialogs report cancel. whileWaiting runs on every poll that
// times out, so the caller can keep its own window painted meanwhile.
std::optional<std::string> runProgram(const std::vector<std::string>& arguments,
                                      const std::function<void()>& whileWaiting) {
  if (arguments.empty()) return std::nullopt;
  int ends[2];
  // O_CLOEXEC keeps both ends out of the child except through the dup2 onto stdout, and out of any
  // process the host starts at the same time.
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);

  std::vector<char*> argv;
  // posix_spawnp takes char* const[], but the strings are only read; the vector must end in a null
  // pointer.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  int spawned = 0;
  {
    // The setup lives only as long as the spawn call; the file actions and attributes are
    // destroyed before any reading starts.
    const SpawnSetup setup(writeEnd.get());
    spawned = ::posix_spawnp(&child, argv[0], setup.fileActions(), setup.attr(), argv.data(), environ);
  }
  writeEnd.reset();  // the child's copy is the only one left: its exit ends our reading
  if (spawned != 0) return std::nullopt;

  std::string output;
  std::array<char, 4096> buffer;
  while (true) {
    pollfd ready{readEnd.get(), POLLIN, 0};
    const int polled = ::poll(&ready, 1, kDialogPollMs);
    // A poll error other than an interruption ends reading; what was read so far is still judged
    // by the exit status below.
    if (polled < 0 && errno != EINTR) break;
    if (polled == 0) {
      if (whileWaiting) whileWaiting();
      continue;
    }
    if (polled < 0) continue;
    const ssize_t count = ::read(readEnd.get(), buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    // A count of 0 is end of file: the child exited or closed its stdout.
    if (count <= 0) break;
    // Reading goes on past the limit so that the child never blocks on a full pipe; the extra
    // bytes are thrown away.
    if (output.size() < kMaxDialogOutput) output.append(buffer.data(), static_cast<std::size_t>(count));
  }
  readEnd.reset();

  int status = 0;
  pid_t waited = 0;
  // Retries on EINTR; any other failure, such as another part of the process having already reaped
  // the child, leaves waited different from child.
  do {
    waited = ::waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited == child) {
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  } else if (output.empty()) {
    // A host that reaps its children itself took the exit status; what the program printed tells.
    return std::nullopt;
  }
  // Empty output can still come back here after a zero exit status; parseFileDialogOutput turns it
  // into no paths.
  return output;
}

std::vector<std::string> runDesktopFileDialog(const FileSelectorRequest& request,
                                              const std::function<void()>& whileWaiting) {
  const auto program = findFileDialogProgram();
  // With no dialog program the selector gives an empty result, the same as a cancelled dialog.
  if (!program) return {};
  const auto output = runProgram(fileDialogArguments(*program, request), whileWaiting);
  return output ? parseFileDialogOutput(*output, request) : std::vector<std::string>();
}

void runDesktopMessage(const MessageRequest& request, const std::function<void()>& whileWaiting) {
  if (const auto program = findFileDialogProgram()) {
    runProgram(messageDialogArguments(*program, request), whileWaiting);
    return;
  }
  // Without a dialog program the message goes to stderr as "title: text".
  std::cerr << request.title << ": " << request.text << '\n';
}

namespace {

// The errors of one of our connections; one about the watched window means the host destroyed it.
struct ErrorSink {
  // The window whose errors mean it is gone; 0 until create() has made it, so earlier errors only
  // count.
  Window watched = 0;
  // Every error on the connection counts, whatever its cause; create() fails if any arrived during
  // setup.
  int errors = 0;
  bool windowGone = false;
};

// The callback State hands to its connection along with its sink. A BadWindow or BadDrawable
// naming the watched window marks it gone, so later calls stop making requests on it.
void recordError(void* context, const XErrorEvent& error) {
  ErrorSink& sink = *static_cast<ErrorSink*>(context);
  ++sink.errors;
  const bool aboutWindow = error.error_code == BadWindow || error.error_code == BadDrawable;
  if (aboutWindow && sink.watched != 0 && error.resourceid == sink.watched) sink.windowGone = true;
}

struct PixelArea {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool empty() const noexcept { return right <= left || bottom <= top; }
};

// Clamps the rectangle's pixel bounds to 0..width by 0..height. A rectangle entirely off the image
// comes out empty; present() and put() skip it.
PixelArea clampedArea(const CRect& rect, int width, int height) noexcept {
  const CRect bounds = pixelBounds(rect);
  return {std::max(0, static_cast<int>(bounds.left)), std::max(0, static_cast<int>(bounds.top)),
          std::min(width, static_cast<int>(bounds.right)), std::min(height, static_cast<int>(bounds.bottom))};
}

PixelFormat formatOf(const Visual& visual, int depth) noexcept {
  PixelFormat format;
  format.redMask = static_cast<std::uint32_t>(visual.red_mask);
  format.greenMask = static_cast<std::uint32_t>(visual.green_mask);
  format.blueMask = static_cast<std::uint32_t>(visual.blue_mask);
  // Every bit within the depth that is not red, green or blue counts as alpha. At depth 24 with
  // 8-bit channels the alpha mask is 0; at depth 32 it is 0xff000000. The 32 case is separate
  // because shifting 1u by 32 is undefined.
  const std::uint32_t depthBits = depth >= 32 ? 0xffffffffu : (1u << depth) - 1;
  format.alphaMask = depthBits & ~(format.redMask | format.greenMask | format.blueMask);
  return format;
}

// Only visuals whose pixels are computed from channel masks qualify; packPixel does not handle
// palette visuals.
bool isTrueColor(const Visual& visual) noexcept {
  return visual.c_class == TrueColor || visual.c_class == DirectColor;
}

// A window's picture in the server's pixel format, kept so that exposed parts can be put back
// without the frame: an XImage over memory of our own.
class PixelBuffer {
 public:
  // Size is at least 1x1, so an empty window still gets an image. If XCreateImage fails the buffer
  // is invalid, every operation does nothing, and State::create reports failure.
  PixelBuffer(Display* display, Visual* visual, int depth, int width, int height)
      : w(std::max(width, 1)), h(std::max(height, 1)), format(formatOf(*visual, depth)) {
    image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, static_cast<unsigned>(w),
                         static_cast<unsigned>(h), 32, 0);
    if (!image) return;
    // The vector owns the pixel memory; Xlib only points at it, which is why the destructor
    // detaches it before XDestroyImage.
    bytes.assign(static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(h), 0);
    image->data = bytes.data();
    // When the image is 32 bits per pixel in native byte order, a pixel can be copied straight
    // into memory. Any other layout goes through the slower XPutPixel.
    direct = image->bits_per_pixel == 32 &&
             image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    fill(kBlackCColor);
  }
  ~PixelBuffer() {
    if (!image) return;
    image->data = nullptr;  // ours, not Xlib's to free
    XDestroyImage(image);
  }
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

  bool valid() const noexcept { return image != nullptr; }
  int width() const noexcept { return w; }
  int height() const noexcept { return h; }

  // source must cover the area; callers clamp it to both sizes first. Pixels outside the area keep
  // their old values, so the buffer always holds the whole last picture.
  void copyFrom(const Image& source, const PixelArea& area) noexcept {
    if (!image) return;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) store(x, y, packPixel(format, source.pixel(x, y)));
  }
  // Source and destination offsets are equal: the buffer maps onto the window pixel for pixel.
  void put(Display* display, Drawable target, GC gc, const PixelArea& area) const noexcept {
    if (!image || area.empty()) return;
    XPutImage(display, target, gc, image, area.left, area.top, area.left, area.top,
              static_cast<unsigned>(area.right - area.left), static_cast<unsigned>(area.bottom - area.top));
  }

 private:
  void fill(CColor color) noexcept {
    const std::uint32_t pixel = packPixel(format, color);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) store(x, y, pixel);
  }
  void store(int x, int y, std::uint32_t pixel) noexcept {
    if (direct) {
      // Four bytes per pixel in direct mode, with the row stride bytes_per_line, which may be
      // larger than 4*w.
      std::memcpy(bytes.data() + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line + x * 4, &pixel, 4);
    } else {
      XPutPixel(image, x, y, pixel);
    }
  }

  int w;
  int h;
  PixelFormat format;
  std::vector<char> bytes;
  XImage* image = nullptr;
  bool direct = false;
};

PixelArea exposedArea(const XExposeEvent& event) noexcept {
  return {event.x, event.y, event.x + event.width, event.y + event.height};
}

// Waits until the connection has something to read, or timeoutMs passed.
void waitForEvents(Display* display, int timeoutMs) {
  // The return value is ignored: a timeout, an interruption and readiness all lead the caller back
  // to XPending.
  pollfd ready{ConnectionNumber(display), POLLIN, 0};
  ::poll(&ready, 1, timeoutMs);
}

// The window's own mask; it also gets key events once the keyboard grab has succeeded.
constexpr long kPopupEvents = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
// Motion is included so that hovering follows the pointer anywhere while the grab holds.
constexpr unsigned int kPopupPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
constexpr int kGrabAttempts = 20;  // some 200 ms for another client's grab to end
constexpr int kGrabRetryMs = 10;
constexpr int kModalPollMs = 50;

// An override-redirect window on the root showing a PopupMenuView, with the pointer (and, when it
// can be had, the keyboard) grabbed so that a click anywhere reaches it. It lives on the editor's
// connection, checked before each use as the editor's own window is.
class PopupWindow {
 public:
  // The popup opens below the anchor. When it would not fit there but fits above, it opens above;
  // either way it is clamped onto the screen. On a 1080-high screen with a 300-high list,
  // anchorTop 880 and anchorBottom 900, 900+300 exceeds 1080, so top becomes 580.
  PopupWindow(const x11::Connection& connection, PopupMenuRequest request, int anchorLeft, int anchorTop,
              int anchorBottom)
      : connection(connection), display(connection.get()), view(makeOwned<PopupMenuView>(std::move(request))) {
    const int screen = DefaultScreen(display);
    const int width = toPixel(view->getWidth());
    const int height = toPixel(view->getHeight());
    const int screenWidth = DisplayWidth(display, screen);
    const int screenHeight = DisplayHeight(display, screen);
    const int left = std::clamp(anchorLeft, 0, std::max(0, screenWidth - width));
    int top = anchorBottom;
    if (top + height > screenHeight && anchorTop - height >= 0) top = anchorTop - height;
    top = std::clamp(top, 0, std::max(0, screenHeight - height));

    XSetWindowAttributes attributes{};
    // Override-redirect keeps the window manager from decorating or moving it; save-under asks the
    // server to restore what it covers once it closes.
    attributes.override_redirect = True;
    attributes.event_mask = kPopupEvents;
    attributes.background_pixmap = None;
    attributes.save_under = True;
    window = XCreateWindow(display, RootWindow(display, screen), left, top, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWEventMask | CWBackPixmap | CWSaveUnder, &attributes);
    gc = XCreateGC(display, window, 0, nullptr);
    // The buffer uses the default visual, since the window takes CopyFromParent from the root.
    picture.emplace(display, DefaultVisual(display, screen), DefaultDepth(display, screen), width, height);
    canvas = Image(width, height, kBlackCColor);
    // The picture is drawn before mapping, so the first Expose finds it ready.
    render();
    XMapRaised(display, window);
  }
  ~PopupWindow() {
    // Asked first, so that a connection the server closed is marked before any request is made.
    const bool live = connection.usable();
    // The GC is freed in every case; the window and grabs are released only while the server is
    // still reachable.
    XFreeGC(display, gc);  // on a lost connection too: it frees our side of the GC
    if (!live) return;
    XUngrabPointer(display, CurrentTime);
    XUngrabKeyboard(display, CurrentTime);
    XDestroyWindow(display, window);
    XFlush(display);
  }
  PopupWindow(const PopupWindow&) = delete;
  PopupWindow& operator=(const PopupWindow&) = delete;

  Window id() const noexcept { return window; }
  PopupMenuView& list() const noexcept { return *view; }

  // A pointer grab of our own; without one a click outside would never tell us to close.
  bool grab() {
    // Another client's grab makes XGrabPointer fail, so it is retried up to 20 times, 10 ms apart.
    // A lost connection stops retrying at once.
    for (int attempt = 0; attempt < kGrabAttempts && connection.usable(); ++attempt) {
      if (XGrabPointer(display, window, False, kPopupPointerEvents, GrabModeAsync, GrabModeAsync, None, None,
                       CurrentTime) == GrabSuccess) {
        // The keyboard grab's result is not checked: without it, clicks still work and only keys
        // stay with their current owner.
        XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        return true;
      }
      ::usleep(kGrabRetryMs * 1000);
    }
    return false;
  }

  // Puts from the kept picture, so exposures cost no new drawing.
  void expose(const PixelArea& area) const {
    if (connection.usable()) picture->put(display, window, gc, area);
  }
  // Draws the list again when the highlight moved.
  void refresh() {
    if (!view->isDirty()) return;
    render();
    expose({0, 0, picture->width(), picture->height()});
    if (connection.usable()) XFlush(display);
  }

 private:
  // The view draws into the kit-side canvas, and the whole canvas is then converted into the
  // server's format.
  void render() {
    CDrawContext context(canvas);
    view->draw(&context);
    picture->copyFrom(canvas, {0, 0, canvas.width(), canvas.height()});
  }

  // A reference: the connection belongs to the X11Window's State, which outlives this popup inside
  // runPopupLoop.
  const x11::Connection& connection;
  Display* display;
  SharedPointer<PopupMenuView> view;
  Window window = 0;
  GC gc = nullptr;
  Image canvas;
  std::optional<PixelBuffer> picture;
};

// What a pop-up does with one of its events.
struct PopupOutcome {
  // done with no choice means the list closed without a selection, such as Escape or a click
  // outside.
  bool done = false;
  std::optional<std::int32_t> choice;
};

// Clicks choose on release. The press that opened the list is still held when it appears; letting go
// of it chooses only after a drag onto an entry, so that a plain click leaves the list open.
class PopupInteraction {
 public:
  // armed starts false, so letting go of the press that opened the list does nothing unless the
  // pointer was dragged onto an entry first.
  explicit PopupInteraction(PopupWindow& popup) : popup(popup) {}

  PopupOutcome handle(XEvent& event) {
    PopupMenuView& list = popup.list();
    switch (event.type) {
      case Expose: popup.expose(exposedArea(event.xexpose)); break;
      case MotionNotify: {
        const CPoint where(event.xmotion.x, event.xmotion.y);
        list.setHovered(list.entryAt(where));
        // A button still held over an entry arms the list, so releasing it there chooses that
        // entry.
        if ((event.xmotion.state & (Button1Mask | Button2Mask | Button3Mask)) && list.getHovered() >= 0) armed = true;
        break;
      }
      case ButtonPress: {
        if (!buttonFromX(event.xbutton.button)) break;
        const CPoint where(event.xbutton.x, event.xbutton.y);
        // A press outside the list closes it with no choice. The pointer grab delivers such
        // presses here, with coordinates relative to the popup.
        if (!list.getViewSize().pointInside(where)) return {true, std::nullopt};
        armed = true;
        list.setHovered(list.entryAt(where));
        break;
      }
      case ButtonRelease: {
        if (!buttonFromX(event.xbutton.button) || !armed) break;
        const std::int32_t index = list.entryAt(CPoint(event.xbutton.x, event.xbutton.y));
        // A release over a separator or outside all entries keeps the list open.
        if (list.isSelectable(index)) return {true, index};
        break;
      }
      // Looks up index 0, the key sym without Shift, so the arrow and Return cases match whatever
      // modifiers are held.
      case KeyPress: return key(XLookupKeysym(&event.xkey, 0));
      default: break;
    }
    popup.refresh();
    return {};
  }

 private:
  PopupOutcome key(KeySym keySym) {
    PopupMenuView& list = popup.list();
    switch (keySym) {
      case XK_Escape: return {true, std::nullopt};
      case XK_Return:
      case XK_KP_Enter:
      case XK_space:
        // With nothing hovered, Return and space do nothing, and the list stays open.
        if (list.getHovered() >= 0) return {true, list.getHovered()};
        break;
      case XK_Up:
      case XK_KP_Up: list.moveHover(-1); break;
      case XK_Down:
      case XK_KP_Down: list.moveHover(1); break;
      default: break;
    }
    popup.refresh();
    return {};
  }

  PopupWindow& popup;
  bool armed = false;
};

// Shows the list under the anchor (in editor coordinates) until it is done. The editor's own events
// meanwhile go to others; the loop gives up once open() turns false.
std::optional<std::int32_t> runPopupLoop(const x11::Connection& connection, Window editor,
                                         const PopupMenuRequest& request,
                                         const std::function<void(const XEvent&)>& others,
                                         const std::function<bool()>& open) {
  Display* const display = connection.get();
  int left = 0;
  int top = 0;
  int bottom = 0;
  Window child = 0;
  const Window root = DefaultRootWindow(display);
  // Both calls convert the anchor into root coordinates; the second only adds the bottom edge, and
  // left comes out the same from both.
  XTranslateCoordinates(display, editor, root, toPixel(request.anchor.left), toPixel(request.anchor.top), &left, &top,
                        &child);
  XTranslateCoordinates(display, editor, root, toPixel(request.anchor.left), toPixel(request.anchor.bottom), &left,
                        &bottom, &child);
  PopupWindow popup(connection, request, left, top, bottom);
  // Without a grab, clicks outside would never reach the popup, so it is closed again at once and
  // nothing is chosen.
  if (!popup.grab()) return std::nullopt;
  PopupInteraction interaction(popup);
  while (open()) {
    // Waits on the socket instead of blocking in XNextEvent, so open() is checked again at least
    // every 50 ms even when no events arrive.
    if (XPending(display) == 0) {
      waitForEvents(display, kModalPollMs);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    // Events for the editor's window, or any other window on this connection, go to others, so the
    // editor keeps repainting while the list is open.
    if (event.xany.window != popup.id()) {
      others(event);
      continue;
    }
    const PopupOutcome outcome = interaction.handle(event);
    if (outcome.done) return outcome.choice;
  }
  return std::nullopt;
}

// StructureNotifyMask delivers DestroyNotify, through which the window learns that the host
// destroyed it.
constexpr long kWindowEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                               EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask;

// X ids have 29 bits; anything larger handed to us as a parent is no window id.
constexpr std::uintptr_t kXidMask = 0x1fffffff;

}  // namespace

class X11Window::State {
 public:
  // The connection reports errors to recordError with this State's sink, which is declared first
  // so that it is built before the connection and outlives it.
  State() : connection(&recordError, &sink) {}
  ~State() {
    *alive = false;
    if (!connection.get()) return;
    // Asked first, so that a connection the server closed is marked before any request is made.
    const bool live = connection.usable();
    if (gc) XFreeGC(display(), gc);  // on a lost connection too: it frees our side of the GC
    if (window && !sink.windowGone && live) {
      XDestroyWindow(display(), window);
      // Discards queued events, since none can be delivered after this point.
      XSync(display(), True);
    }
    // The image was made for this display, so it is released before the connection closes.
    picture.reset();
    connection.close();
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // The window copies its visual and depth from the parent. Only a TrueColor or DirectColor
  // InputOutput parent is accepted, since the picture packs pixels from channel masks.
  bool create(Window parent, int width, int height) {
    if (!connection.usable()) return false;
    XWindowAttributes parentAttributes{};
    if (!XGetWindowAttributes(display(), parent, &parentAttributes)) return false;
    if (!parentAttributes.visual || !isTrueColor(*parentAttributes.visual) || parentAttributes.c_class != InputOutput)
      return false;
    visual = parentAttributes.visual;
    depth = parentAttributes.depth;

    XSetWindowAttributes attributes{};
    attributes.event_mask = kWindowEvents;
    attributes.background_pixmap = None;  // we paint every exposed pixel ourselves
    window = XCreateWindow(display(), parent, 0, 0, static_cast<unsigned>(std::max(width, 1)),
                           static_cast<unsigned>(std::max(height, 1)), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWEventMask | CWBackPixmap, &attributes);
    sink.watched = window;
    gc = XCreateGC(display(), window, 0, nullptr);
    // Detectable auto-repeat keeps the server from sending a KeyRelease before each repeated
    // KeyPress, so a held key reads as one press followed by repeats.
    XkbSetDetectableAutoRepeat(display(), True, nullptr);
    XMapWindow(display(), window);
    // The sync makes any error from the calls above arrive now; an error, or the window already
    // being gone, fails the whole creation.
    XSync(display(), False);
    if (sink.errors > 0 || sink.windowGone) return false;
    resizePicture(width, height);
    return picture && picture->valid();
  }

  Display* display() const noexcept { return connection.get(); }
  // Request-making code checks this first: the connection is open, the window exists, and no error
  // or DestroyNotify has marked it gone.
  bool usable() const noexcept { return connection.usable() && window && !sink.windowGone; }

  // Replaces the picture with a black one of the new size; the old contents are lost until the
  // next present().
  void resizePicture(int width, int height) { picture.emplace(display(), visual, depth, width, height); }

  void put(const PixelArea& area) const {
    if (usable() && picture) picture->put(display(), window, gc, area);
  }

  void pump() {
    // A handler may destroy this State. The copy keeps the flag alive so the loop can see that and
    // stop before touching members.
    const std::shared_ptr<bool> living = alive;  // an event handler may close the frame and us with it
    if (connection.usable()) {
      while (*living && connection.usable() && XPending(display()) > 0) {
        XEvent event;
        XNextEvent(display(), &event);
        dispatch(event);
      }
      // Flushes what the handlers queued, such as the keyboard focus request.
      if (*living && usable()) XFlush(display());
    }
    // Timers fire after events have been handled, once per pump() at most.
    if (*living) fireDueTimers();
  }

  // While a modal loop runs: repaint what gets exposed, notice the window's end, drop input.
  void handleModal(const XEvent& event) {
    // Only exposure and destruction are handled; clicks and keys on the editor are dropped while
    // the popup or dialog is up.
    if (event.xany.window != window) return;
    if (event.type == Expose) put(exposedArea(event.xexpose));
    if (event.type == DestroyNotify) sink.windowGone = true;
  }

  // Called from a file or message dialog's wait loop: drains whatever the connection already has,
  // without blocking, and repaints exposed areas from the kept picture.
  void keepShowing() {
    if (!connection.usable()) return;
    while (connection.usable() && XPending(display()) > 0) {
      XEvent event;
      XNextEvent(display(), &event);
      handleModal(event);
    }
    if (usable()) XFlush(display());
  }

  std::optional<std::int32_t> runPopup(const PopupMenuRequest& request) {
    // With no entries there is nothing to show, so nothing is chosen.
    if (request.entries.empty() || !usable()) return std::nullopt;
    return runPopupLoop(
        connection, window, request, [this](const XEvent& event) { handleModal(event); }, [this] { return usable(); });
  }

  void dispatch(XEvent& event) {
    // Events for other windows on this connection, such as a popup that already closed, are
    // ignored.
    if (event.xany.window != window) return;
    if (event.type == DestroyNotify) {
      sink.windowGone = true;
      return;
    }
    if (event.type == Expose) {
      // Exposure is served from the kept picture even before a client is set.
      put(exposedArea(event.xexpose));
      return;
    }
    if (!client) return;
    switch (event.type) {
      case ButtonPress: buttonPress(event.xbutton); break;
      case ButtonRelease:
        if (const std::int32_t button = buttonFromX(event.xbutton.button)) {
          // The released button's bit is combined with the modifiers only; the other held buttons
          // in the X state are left out.
          const CButtonState state(button | buttonStateFromX(event.xbutton.state).getModifierState());
          client->platformOnMouseUp(CPoint(event.xbutton.x, event.xbutton.y), state);
        }
        break;
      case MotionNotify:
        skipToLatestMotion(event);
        client->platformOnMouseMoved(CPoint(event.xmotion.x, event.xmotion.y), buttonStateFromX(event.xmotion.state));
        break;
      case EnterNotify:
        client->platformOnMouseMoved(CPoint(event.xcrossing.x, event.xcrossing.y),
                                     buttonStateFromX(event.xcrossing.state));
        break;
      case LeaveNotify:
        // NotifyInferior means the pointer moved into a child of our window, so it has not left
        // the editor.
        if (event.xcrossing.detail != NotifyInferior) client->platformOnMouseExited();
        break;
      case KeyPress:
      case KeyRelease: {
        std::array<char, 16> text{};
        KeySym keySym = NoSymbol;
        // XLookupString applies Shift and Lock, so a shifted letter arrives as its capital key
        // sym. The text it writes is not used.
        XLookupString(&event.xkey, text.data(), static_cast<int>(text.size()), &keySym, nullptr);
        VstKeyCode code = keyCodeFromX(keySym, event.xkey.state);
        // Keys that map to neither a virtual key nor a character never reach the client.
        if (code.virt == 0 && code.character == 0) break;
        if (event.type == KeyPress)
          client->platformOnKeyDown(code);
        else
          client->platformOnKeyUp(code);
        break;
      }
      default: break;
    }
  }

  // Of moves queued one after another only the last matters; a move after a click stays after it.
  void skipToLatestMotion(XEvent& event) {
    XEvent next;
    // QueuedAlready counts only events already read from the socket, so this never blocks. It
    // stops at the first event that is not a motion on our window, so a click queued between moves
    // stays in its place.
    while (XEventsQueued(display(), QueuedAlready) > 0) {
      XPeekEvent(display(), &next);
      if (next.type != MotionNotify || next.xany.window != window) return;
      // Overwrites event with the newer motion, so the caller reports the last queued position.
      XNextEvent(display(), &event);
    }
  }

  void buttonPress(const XButtonEvent& press) {
    const CPoint where(press.x, press.y);
    const CButtonState modifiers(buttonStateFromX(press.state).getModifierState());
    if (const std::int32_t button = buttonFromX(press.button)) {
      // The X button number and server time feed the counter, so presses of different buttons
      // never form a double.
      const bool isDouble = clicks.press(press.button, static_cast<std::uint32_t>(press.time), press.x, press.y);
      const std::shared_ptr<bool> living = alive;
      // The mouse-down handler may close the frame and this State with it; the flag copy lets the
      // keyboard step be skipped then.
      client->platformOnMouseDown(where, CButtonState(button | modifiers.getState() | (isDouble ? kDoubleClick : 0)));
      if (*living) takeKeyboardForFocusView(press.time);
      return;
    }
    // 4 and 5 are the wheel, 6 and 7 its sideways tilt: a unit each.
    switch (press.button) {
      // Up and left scroll by +1 and -1 as shown; the wheel buttons never go through the click
      // counter.
      case Button4: client->platformOnMouseWheel(where, kMouseWheelAxisY, 1.0f, modifiers); break;
      case Button5: client->platformOnMouseWheel(where, kMouseWheelAxisY, -1.0f, modifiers); break;
      case 6: client->platformOnMouseWheel(where, kMouseWheelAxisX, -1.0f, modifiers); break;
      case 7: client->platformOnMouseWheel(where, kMouseWheelAxisX, 1.0f, modifiers); break;
      default: break;
    }
  }

  // A click that gave a view the focus (a text field) asks for the keys too; the host keeps them
  // otherwise, and forwards them through the editor if it likes.
  void takeKeyboardForFocusView(Time time) {
    const auto* frame = dynamic_cast<const CFrame*>(client);
    // The focus returns to the parent when this window goes away. The dynamic_cast yields null for
    // a client that is not a CFrame, which then never takes the keyboard.
    if (frame && frame->getFocusView() && usable()) XSetInputFocus(display(), window, RevertToParent, time);
  }

  void fireDueTimers() {
    if (!client) return;
    const auto due = client->platformNextTimerDue();
    // A client with no pending timer returns nothing here; otherwise all due timers fire in one
    // call.
    if (due && *due <= now()) client->platformFireTimers();
  }

  static std::uint64_t now() {
    using namespace std::chrono;
    // Milliseconds on the steady clock, which never moves backwards with wall-clock changes; the
    // same base as the client's timer due times.
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }

  ErrorSink sink;
  x11::Connection connection;
  Window window = 0;
  GC gc = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  // Empty until create() succeeds; afterwards it is resized, never removed.
  std::optional<PixelBuffer> picture;
  PlatformWindowClient* client = nullptr;
  ClickCounter clicks;
  // Shared so that code that has to outlive a callback can hold a copy and check whether this
  // State still exists.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

std::unique_ptr<X11Window> X11Window::open(void* parent, const CRect& size) {
  // The host passes the X window id inside the pointer value; 0 or a value wider than 29 bits is
  // refused before any connection is opened.
  const auto id = reinterpret_cast<std::uintptr_t>(parent);
  if (id == 0 || (id & ~kXidMask) != 0) return nullptr;
  auto state = std::make_unique<State>();
  if (!state->create(static_cast<Window>(id), toPixel(size.getWidth()), toPixel(size.getHeight()))) return nullptr;
  return std::unique_ptr<X11Window>(new X11Window(std::move(state)));
}

X11Window::X11Window(std::unique_ptr<State> newState) : state(std::move(newState)) {}

X11Window::~X11Window() = default;

void X11Window::setClient(PlatformWindowClient* newClient) {
  state->client = newClient;
}

bool X11Window::setSize(CCoord width, CCoord height) {
  const int w = std::max(toPixel(width), 1);
  const int h = std::max(toPixel(height), 1);
  // Without a connection there is nothing to resize; the call still reports success.
  if (!state->connection.get()) return true;
  if (state->usable())
    XResizeWindow(state->display(), state->window, static_cast<unsigned>(w), static_cast<unsigned>(h));
  // Resizes the picture even when the window is gone, so its size always follows the last request.
  state->resizePicture(w, h);
  return true;
}

void X11Window::present(const Image& backBuffer, const std::vector<CRect>& rects) {
  if (!state->usable()) return;
  // The picture is compared with the back buffer's size clamped to 1, as PixelBuffer clamps it, so
  // an empty buffer does not recreate the picture on every call.
  if (!state->picture || state->picture->width() != std::max(backBuffer.width(), 1) ||
      state->picture->height() != std::max(backBuffer.height(), 1))
    state->resizePicture(backBuffer.width(), backBuffer.height());
  // Only the given rectangles are converted and sent; other parts of the picture keep their
  // earlier contents.
  for (const CRect& rect : rects) {
    const PixelArea area = clampedArea(rect, backBuffer.width(), backBuffer.height());
    if (area.empty()) continue;
    state->picture->copyFrom(backBuffer, area);
    state->put(area);
  }
  // Copying the picture takes a while: the server may have gone meanwhile.
  if (state->usable()) XFlush(state->display());
}

// Does nothing: no pointer grab is taken for the main window.
void X11Window::setMouseCapture(bool) {}

std::uint64_t X11Window::currentTimeMs() const {
  return State::now();
}

void X11Window::pump() {
  state->pump();
}

std::optional<std::int32_t> X11Window::runPopupMenu(const PopupMenuRequest& request) {
  return state->runPopup(request);
}

std::vector<std::string> X11Window::runFileSelector(const FileSelectorRequest& request) {
  // The editor window keeps repainting exposed parts while the dialog program runs, but takes no
  // input.
  return runDesktopFileDialog(request, [this] { state->keepShowing(); });
}

void X11Window::showMessage(const MessageRequest& request) {
  runDesktopMessage(request, [this] { state->keepShowing(); });
}

unsigned long X11Window::nativeWindow() const noexcept {
  // 0 until a window has been created.
  return state->window;
}

// False once the host destroyed the window or the connection was lost; the object is then only
// good for being deleted.
bool X11Window::isAlive() const noexcept {
  return state->usable();
}

int X11Window::caughtErrors() const noexcept {
  // The total number of X errors on this window's connection, including ones that did not concern
  // the window.
  return state->sink.errors;
}

X11Window* x11WindowOf(const CFrame* frame) noexcept {
  // Null for a null frame or for a frame whose platform window is not an X11Window.
  return frame ? dynamic_cast<X11Window*>(frame->getPlatformWindow()) : nullptr;
}

}  // namespace kit
