// The X11 back end's pure parts, which need no display: pixel packing for the server's visuals, X
// button and key state to kit events, double-click timing, and the desktop file dialog's command
// lines, output and process handling (with stand-in dialog programs).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/x11_window.h"
#include "tests/support/temp_settings.h"

// After the kit's headers: Xlib's macros must not reach them.
#include <X11/X.h>
#include <X11/keysym.h>

namespace {

using kit::FileDialogProgram;
using Style = kit::FileSelectorRequest::Style;
using Strings = std::vector<std::string>;

// A default-constructed PixelFormat packs in the red-high 24-bit layout the rgb24 case expects;
// each format's masks decide where the bits of each channel land.
TEST(X11Pixels, PackAndUnpackFollowTheVisualsMasks) {
  const kit::PixelFormat rgb24;
  const kit::PixelFormat bgr24{0x0000ff, 0x00ff00, 0xff0000, 0};
  const kit::PixelFormat argb32{0xff0000, 0x00ff00, 0x0000ff, 0xff000000};
  const kit::PixelFormat rgb565{0xf800, 0x07e0, 0x001f, 0};
  const CColor colour{0x12, 0x80, 0xfe, 255};
  struct Case {
    const char* name;
    kit::PixelFormat format;
    std::uint32_t packed;
    CColor unpacked;
  } cases[] = {
      {"rgb24", rgb24, 0x1280fe, colour},
      {"bgr24", bgr24, 0xfe8012, colour},
      {"argb32 shows opaque", argb32, 0xff1280fe, colour},
      // 5 and 6 bit fields round to their nearest step and back.
      {"rgb565", rgb565, (2u << 11) | (32u << 5) | 31u, {0x10, 0x82, 0xff, 255}},
  };
  // For rgb565, 0x12 scales to 2 of 31, 0x80 to 32 of 63 and 0xfe to 31 of 31; unpacking turns 2
  // into 0x10 and 32 into 0x82, so only the 8-bit layouts round-trip exactly.
  for (const Case& c : cases) {
    EXPECT_EQ(kit::packPixel(c.format, colour), c.packed) << c.name;
    EXPECT_EQ(kit::unpackPixel(c.format, c.packed), c.unpacked) << c.name;
  }
  // The rgb24 format has no alpha mask, so a transparent colour packs the same as an opaque one.
  EXPECT_EQ(kit::packPixel(rgb24, CColor{1, 2, 3, 0}), 0x010203u) << "alpha is dropped";
  // Every grey level round-trips unchanged through the 8-bit fields.
  for (int v = 0; v < 256; ++v) {
    const CColor grey{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), 255};
    ASSERT_EQ(kit::unpackPixel(rgb24, kit::packPixel(rgb24, grey)), grey) << "8-bit fields are exact";
  }
}

// Each X state mask gives two results, button state bits for mouse handlers and key modifiers for
// key codes; pointer buttons show only in the first.
TEST(X11Input, ButtonAndModifierStatesMapToKitBits) {
  struct Case {
    unsigned int state;
    std::int32_t buttons;
    std::uint8_t keyModifiers;
  } cases[] = {
      {0, 0, 0},
      {ShiftMask, kShift, MODIFIER_SHIFT},
      {ControlMask, kControl, MODIFIER_CONTROL},
      {Mod1Mask, kAlt, MODIFIER_ALTERNATE},
      {LockMask | Mod2Mask, 0, 0},  // Caps Lock and Num Lock are no modifiers
      {Button1Mask | ShiftMask, kLButton | kShift, MODIFIER_SHIFT},
      {Button2Mask | Button3Mask | ControlMask | Mod1Mask, kMButton | kRButton | kControl | kAlt,
       MODIFIER_CONTROL | MODIFIER_ALTERNATE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kit::buttonStateFromX(c.state).getState(), c.buttons) << c.state;
    EXPECT_EQ(kit::keyModifiersFromX(c.state), c.keyModifiers) << c.state;
  }
  EXPECT_EQ(kit::buttonFromX(Button1), kLButton);
  EXPECT_EQ(kit::buttonFromX(Button2), kMButton);
  EXPECT_EQ(kit::buttonFromX(Button3), kRButton);
  // Button4 is one of the wheel directions and maps to no button.
  EXPECT_EQ(kit::buttonFromX(Button4), 0) << "the wheel is no button";
}

// Each case gives a key sym and a modifier state, then the character, virtual key and modifier
// expected; keys with a virtual key carry no character, except space, which has both.
TEST(X11Input, KeySymsBecomeVirtualKeysOrCharacters) {
  struct Case {
    unsigned long keySym;
    unsigned int state;
    std::int32_t character;
    std::uint8_t virt;
    std::uint8_t modifier;
  } cases[] = {
      {XK_Left, 0, 0, VKEY_LEFT, 0},
      {XK_Up, 0, 0, VKEY_UP, 0},
      {XK_Right, ShiftMask, 0, VKEY_RIGHT, MODIFIER_SHIFT},
      {XK_KP_Down, 0, 0, VKEY_DOWN, 0},
      {XK_Return, 0, 0, VKEY_RETURN, 0},
      {XK_KP_Enter, 0, 0, VKEY_ENTER, 0},
      {XK_Escape, 0, 0, VKEY_ESCAPE, 0},
      {XK_BackSpace, 0, 0, VKEY_BACK, 0},
      {XK_Delete, 0, 0, VKEY_DELETE, 0},
      {XK_Tab, 0, 0, VKEY_TAB, 0},
      {XK_ISO_Left_Tab, ShiftMask, 0, VKEY_TAB, MODIFIER_SHIFT},
      {XK_Home, 0, 0, VKEY_HOME, 0},
      {XK_Page_Down, 0, 0, VKEY_PAGEDOWN, 0},
      {XK_space, 0, ' ', VKEY_SPACE, 0},
      {XK_a, 0, 'a', 0, 0},
      {XK_A, ShiftMask, 'A', 0, MODIFIER_SHIFT},
      {XK_c, ControlMask, 'c', 0, MODIFIER_CONTROL},
      {XK_x, Mod1Mask, 'x', 0, MODIFIER_ALTERNATE},
      {XK_asciitilde, 0, '~', 0, 0},
      {XK_KP_5, Mod2Mask, '5', 0, 0},
      {XK_KP_Decimal, Mod2Mask, '.', 0, 0},
      {XK_eacute, 0, 0xe9, 0, 0},
      {0x10020ac, 0, 0x20ac, 0, 0},  // the euro sign as a Unicode key sym
      {XK_Shift_L, ShiftMask, 0, 0, 0},
      {XK_F5, ControlMask, 0, 0, 0},
      {NoSymbol, 0, 0, 0, 0},
  };
  // Keypad digits under Num Lock (Mod2Mask) yield the digit with no modifier, and a bare Shift key
  // or the unmapped F5 yields all zeros, modifiers included.
  for (const Case& c : cases) {
    const VstKeyCode code = kit::keyCodeFromX(c.keySym, c.state);
    EXPECT_EQ(code.character, c.character) << std::hex << c.keySym;
    EXPECT_EQ(code.virt, c.virt) << std::hex << c.keySym;
    EXPECT_EQ(code.modifier, c.modifier) << std::hex << c.keySym;
  }
}

// The cases set the limits: a second press of the same button within 400 ms and within 4 pixels on
// each axis is a double; 401 ms or 5 pixels is not.
TEST(X11Input, DoubleClicksNeedTheSameButtonSoonAndNearby) {
  struct Press {
    unsigned int button;
    std::uint32_t time;
    int x;
    int y;
    bool isDouble;
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
  } cases[] = {
      {"quick pair", {{1, 1000, 10, 10, false}, {1, 1300, 11, 9, true}}},
      {"at the limits", {{1, 1000, 10, 10, false}, {1, 1400, 14, 6, true}}},
      {"too slow", {{1, 1000, 10, 10, false}, {1, 1401, 10, 10, false}}},
      {"too far", {{1, 1000, 10, 10, false}, {1, 1100, 15, 10, false}}},
      {"other button", {{1, 1000, 10, 10, false}, {3, 1100, 10, 10, false}}},
      {"a third press starts again",
       {{1, 1000, 10, 10, false}, {1, 1100, 10, 10, true}, {1, 1200, 10, 10, false}, {1, 1300, 10, 10, true}}},
      {"slow then quick", {{1, 1000, 10, 10, false}, {1, 2000, 10, 10, false}, {1, 2100, 10, 10, true}}},
      {"across the wrap of the server clock", {{1, 0xffffff00u, 10, 10, false}, {1, 0x40, 10, 10, true}}},
  };
  // A fresh counter for each case, so no press carries over; after a double, the next press counts
  // as a first press again.
  for (const Case& c : cases) {
    kit::ClickCounter counter;
    // Times are 32-bit server milliseconds; from 0xffffff00 to 0x40 the unsigned difference is
    // 0x140, or 320 ms, so that pair still counts.
    for (std::size_t i = 0; i < c.presses.size(); ++i) {
      const Press& p = c.presses[i];
      EXPECT_EQ(counter.press(p.button, p.time, p.x, p.y), p.isDouble) << c.name << ", press " << i;
    }
  }
}

// A request with a title, a folder without a trailing slash, a default save name and two filters;
// the cases below clear or change fields of it.
kit::FileSelectorRequest presetRequest(Style style) {
  kit::FileSelectorRequest request;
  request.style = style;
  request.title = "Load preset";
  request.initialDirectory = "/home/user/presets";
  request.defaultSaveName = "Warm.voq";
  request.extensions = {{"VOQ Preset", "voq"}, {"VOQ Bank", "voqb"}};
  return request;
}

// Each case compares the whole argument vector: the folder gains a trailing slash, a save joins it
// with the default name, directory picks drop the filters, and file picks end the filter list with
// an all-files pattern.
TEST(X11FileDialog, CommandLinesForZenityAndKDialog) {
  auto multiple = presetRequest(Style::Open);
  multiple.multipleFiles = true;
  auto untitled = presetRequest(Style::Open);
  untitled.title.clear();
  untitled.initialDirectory.clear();
  untitled.extensions.clear();
  struct Case {
    const char* name;
    FileDialogProgram program;
    kit::FileSelectorRequest request;
    Strings arguments;
  } cases[] = {
      {"zenity open",
       FileDialogProgram::Zenity,
       presetRequest(Style::Open),
       {"zenity", "--file-selection", "--title=Load preset", "--filename=/home/user/presets/",
        "--file-filter=VOQ Preset | *.voq", "--file-filter=VOQ Bank | *.voqb", "--file-filter=All files | *"}},
      {"zenity save",
       FileDialogProgram::Zenity,
       presetRequest(Style::Save),
       {"zenity", "--file-selection", "--title=Load preset", "--save", "--confirm-overwrite",
        "--filename=/home/user/presets/Warm.voq", "--file-filter=VOQ Preset | *.voq", "--file-filter=VOQ Bank | *.voqb",
        "--file-filter=All files | *"}},
      {"zenity directory",
       FileDialogProgram::Zenity,
       presetRequest(Style::Directory),
       {"zenity", "--file-selection", "--title=Load preset", "--directory", "--filename=/home/user/presets/"}},
      {"zenity several",
       FileDialogProgram::Zenity,
       multiple,
       {"zenity", "--file-selection", "--title=Load preset", "--multiple", "--separator=\n",
        "--filename=/home/user/presets/", "--file-filter=VOQ Preset | *.voq", "--file-filter=VOQ Bank | *.voqb",
        "--file-filter=All files | *"}},
      {"zenity bare", FileDialogProgram::Zenity, untitled, {"zenity", "--file-selection"}},
      {"kdialog open",
       FileDialogProgram::KDialog,
       presetRequest(Style::Open),
       {"kdialog", "--title", "Load preset", "--getopenfilename", "/home/user/presets/",
        "*.voq|VOQ Preset\n*.voqb|VOQ Bank\n*|All files"}},
      {"kdialog save",
       FileDialogProgram::KDialog,
       presetRequest(Style::Save),
       {"kdialog", "--title", "Load preset", "--getsavefilename", "/home/user/presets/Warm.voq",
        "*.voq|VOQ Preset\n*.voqb|VOQ Bank\n*|All files"}},
      {"kdialog directory",
       FileDialogProgram::KDialog,
       presetRequest(Style::Directory),
       {"kdialog", "--title", "Load preset", "--getexistingdirectory", "/home/user/presets/"}},
      {"kdialog several",
       FileDialogProgram::KDialog,
       multiple,
       {"kdialog", "--title", "Load preset", "--getopenfilename", "/home/user/presets/",
        "*.voq|VOQ Preset\n*.voqb|VOQ Bank\n*|All files", "--multiple", "--separate-output"}},
  };
  // Empty title, folder and filters leave zenity with only its selection flag; kdialog takes title
  // and start path as separate arguments and its filters as one string of pattern|label lines
  // joined by newlines.
  for (const Case& c : cases) EXPECT_EQ(kit::fileDialogArguments(c.program, c.request), c.arguments) << c.name;
}

// Texts with markup characters and quotes reach the message as they are: no shell, no markup.
TEST(X11FileDialog, MessageBoxArguments) {
  // The text holds <, &, quotes and slashes; zenity gets --no-markup, and each text arrives as a
  // single argument, so nothing in it is interpreted.
  const kit::MessageRequest message{"Save preset", "The preset could not be saved to /tmp/<a & b>/\"x\".voq."};
  EXPECT_EQ(kit::messageDialogArguments(FileDialogProgram::Zenity, message),
            (std::vector<std::string>{"zenity", "--error", "--no-markup", "--title=Save preset",
                                      "--text=The preset could not be saved to /tmp/<a & b>/\"x\".voq."}));
  EXPECT_EQ(kit::messageDialogArguments(FileDialogProgram::KDialog, message),
            (std::vector<std::string>{"kdialog", "--title", "Save preset", "--error",
                                      "The preset could not be saved to /tmp/<a & b>/\"x\".voq."}));
}

// Output is split into lines with trailing carriage returns removed; empty lines are skipped, and
// only the first path is kept unless several files are requested.
TEST(X11FileDialog, OutputIsOnePathALine) {
  auto save = presetRequest(Style::Save);
  save.defaultExtension = CFileExtension{"VOQ Preset", "voq"};
  auto several = presetRequest(Style::Open);
  several.multipleFiles = true;
  struct Case {
    const char* name;
    kit::FileSelectorRequest request;
    std::string output;
    Strings paths;
  } cases[] = {
      {"one", presetRequest(Style::Open), "/home/user/presets/Bright.voq\n", {"/home/user/presets/Bright.voq"}},
      {"spaces kept", presetRequest(Style::Open), "/home/user/my presets/A b.voq\n", {"/home/user/my presets/A b.voq"}},
      {"carriage return", presetRequest(Style::Open), "/tmp/a.voq\r\n", {"/tmp/a.voq"}},
      {"nothing", presetRequest(Style::Open), "", {}},
      {"only the first unless several", presetRequest(Style::Open), "/tmp/a.voq\n/tmp/b.voq\n", {"/tmp/a.voq"}},
      {"several", several, "/tmp/a.voq\n\n/tmp/b.voq", {"/tmp/a.voq", "/tmp/b.voq"}},
      {"save gets the default extension", save, "/tmp/new\n", {"/tmp/new.voq"}},
      {"a dotted folder is no extension", save, "/tmp/v1.2/new\n", {"/tmp/v1.2/new.voq"}},
      {"an extension of its own stays", save, "/tmp/new.txt\n", {"/tmp/new.txt"}},
      {"open adds none", presetRequest(Style::Open), "/tmp/new\n", {"/tmp/new"}},
  };
  // A save with a default extension appends it only when the last path component has no dot:
  // "/tmp/v1.2/new" gains ".voq" while "/tmp/new.txt" keeps its own; opens never append.
  for (const Case& c : cases) EXPECT_EQ(kit::parseFileDialogOutput(c.output, c.request), c.paths) << c.name;
}

// Points $PATH at a folder of stand-in programs for as long as it lives.
class FakePrograms {
 public:
  FakePrograms() {
    if (const char* path = std::getenv("PATH")) oldPath = path;
    ::setenv("PATH", dir.path().c_str(), 1);
  }
  // Restores the earlier PATH, or removes it if there was none, so later tests see the environment
  // as before.
  ~FakePrograms() {
    if (oldPath)
      ::setenv("PATH", oldPath->c_str(), 1);
    else
      ::unsetenv("PATH");
  }
  FakePrograms(const FakePrograms&) = delete;
  FakePrograms& operator=(const FakePrograms&) = delete;

  // Writes a sh script and gives the owner all permissions so it can run; adding the same name
  // again overwrites it.
  void add(const std::string& name, const std::string& script) {
    const auto file = dir.path() / name;
    std::ofstream(file) << "#!/bin/sh\n" << script << "\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  }
  const std::filesystem::path& path() const noexcept { return dir.path(); }

 private:
  testsupport::TempDir dir;
  std::optional<std::string> oldPath;
};

// Prints each argument on a line of its own, as it arrived.
constexpr const char* kEchoArguments = "for a in \"$@\"; do printf '%s\\n' \"$a\"; done";

TEST(X11FileDialog, ProgramsGetTheirArgumentsVerbatimWithoutAShell) {
  FakePrograms programs;
  programs.add("echo-args", kEchoArguments);
  const auto marker = programs.path() / "injected";
  // Shell substitution, a command separator, quotes, a glob, an empty string and a space; each
  // must come back unchanged on a line of its own.
  const Strings hostile{
      "$(touch " + marker.string() + ")", "; touch " + marker.string(), "a'b\"c", "*", "", "two words"};
  Strings arguments{"echo-args"};
  arguments.insert(arguments.end(), hostile.begin(), hostile.end());

  const auto output = kit::runProgram(arguments);
  ASSERT_TRUE(output);
  std::string expected;
  for (const std::string& argument : hostile) expected += argument + "\n";
  EXPECT_EQ(*output, expected);
  // The marker file would exist only if some shell had run one of the arguments.
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(X11FileDialog, FailingOrMissingProgramsCancel) {
  FakePrograms programs;
  programs.add("cancelled", "echo /tmp/ignored.voq; exit 1");
  programs.add("killed", "echo /tmp/ignored.voq; kill -9 $$");
  programs.add("slow", "/bin/sleep 0.3; echo /tmp/late.voq");
  // A nonzero exit cancels even though the script printed a path first.
  EXPECT_FALSE(kit::runProgram({"cancelled"}));
  // Death by signal also cancels, as do a missing program and an empty argument list.
  EXPECT_FALSE(kit::runProgram({"killed"}));
  EXPECT_FALSE(kit::runProgram({"no-such-program"}));
  EXPECT_FALSE(kit::runProgram({}));

  int waits = 0;
  // The callback runs again and again while the program is still running, at least three times
  // over the 0.3 s sleep, and the output comes back once the program exits successfully.
  EXPECT_EQ(kit::runProgram({"slow"}, [&] { ++waits; }), "/tmp/late.voq\n");
  EXPECT_GE(waits, 3) << "the caller keeps its window alive while the dialog is up";
}

TEST(X11FileDialog, ZenityIsPreferredAndNeitherMeansCancel) {
  FakePrograms programs;
  const auto request = presetRequest(Style::Save);
  EXPECT_EQ(kit::findFileDialogProgram(), std::nullopt);
  EXPECT_TRUE(kit::runDesktopFileDialog(request).empty());

  programs.add("kdialog", "echo /from/kdialog.voq");
  EXPECT_EQ(kit::findFileDialogProgram(), FileDialogProgram::KDialog);
  EXPECT_EQ(kit::runDesktopFileDialog(request), Strings{"/from/kdialog.voq"});

  // Once both exist zenity is chosen; it echoes its arguments, and parsing keeps just the first
  // line because the request is not for several files.
  programs.add("zenity", kEchoArguments);
  EXPECT_EQ(kit::findFileDialogProgram(), FileDialogProgram::Zenity);
  const Strings lines = kit::runDesktopFileDialog(request);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "--file-selection") << "the first line zenity echoed: its first argument";
}

}  // namespace
