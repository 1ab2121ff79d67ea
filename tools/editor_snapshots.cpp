// editor-snapshots: opens an edition's editor headless on a fresh effect, works it the way a user
// would, and writes what the window shows at each step to OUTDIR as PNG files, so that the editor
// can be looked at without a host or a display.
//
//   editor-snapshots [--edition emberline|emberlet|emberline2] OUTDIR
//
// Without --edition the full edition's editor (emberline2) is shown.
//
// The effect runs on a settings folder of its own, removed again at the end: the pictures show the
// defaults, not whatever the user last chose, and the user's settings stay untouched.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editions/emberlet/emberlet.h"
#include "editions/emberlet/emberlet_editor.h"
#include "editions/emberline/emberline.h"
#include "editions/emberline/emberline_editor.h"
#include "editions/emberline2/emberline2.h"
#include "editions/emberline2/emberline2_editor.h"
#include "editor/emberlet_layout.h"
#include "editor/emberline1_layout.h"
#include "editor/emberline2_layout.h"
#include "platform/kit/headless_window.h"
#include "platform/kit/kit.h"
#include "platform/kit/popup_menu_view.h"
#include "tools/picture_arguments.h"
#include "tools/png_writer.h"

namespace {

namespace fs = std::filesystem;

// A settings folder for the run, set as the effect's settings root and removed with the object.
class PrivateSettings {
 public:
  PrivateSettings() {
    std::string pattern = (fs::temp_directory_path() / "editor-snapshots-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    root = pattern;
    ::setenv("VOQ_SETTINGS_ROOT", root.c_str(), 1);
  }
  ~PrivateSettings() {
    std::error_code error;
    if (!root.empty()) fs::remove_all(root, error);
  }
  PrivateSettings(const PrivateSettings&) = delete;
  PrivateSettings& operator=(const PrivateSettings&) = delete;

  bool ok() const noexcept { return !root.empty(); }

 private:
  fs::path root;
};

// What differs between the editions for the pictures: the effect with its editor, where the layout
// puts a control, and the knob the pointer rests on.
struct Edition {
  std::string_view name;
  std::unique_ptr<AudioEffect> (*makeEffect)();
  effect::MeterHandOff& (*meters)(AudioEffect& effect);
  const editor::layout::LayoutTables& (*layout)() noexcept;
  std::string_view hoveredKnob;
};

template <class Effect, class Editor>
std::unique_ptr<AudioEffect> makeEffect() {
  return std::make_unique<Effect>(nullptr, [](auto& effect) { return std::make_unique<Editor>(&effect); });
}

template <class Effect>
effect::MeterHandOff& metersOf(AudioEffect& effect) {
  return static_cast<Effect&>(effect).meters();
}

const Edition kEditions[] = {
    {"emberline2", makeEffect<emberline2::Emberline, emberline2::EmberlineEditor>, metersOf<emberline2::Emberline>,
     emberline2::layout::tables, "highFreqKnob"},
    {"emberline", makeEffect<emberline::Emberline, emberline::EmberlineEditor>, metersOf<emberline::Emberline>,
     emberline::layout::tables, "highFreqKnob"},
    {"emberlet", makeEffect<emberlet::Emberlet, emberlet::EmberlineEditor>, metersOf<emberlet::Emberlet>,
     emberlet::layout::tables, "highAdjustKnob"},
};

const Edition* findEdition(std::string_view name) {
  for (const Edition& edition : kEditions)
    if (edition.name == name) return &edition;
  return nullptr;
}

// The pop-up the program menu asked for, drawn over the editor where a window system would put it:
// below the menu when it fits, else above it, kept inside the picture.
kit::Image withPopup(const kit::Image& editor, const kit::PopupMenuRequest& request) {
  kit::Image picture = editor;
  const auto list = makeOwned<kit::PopupMenuView>(request);
  const CCoord width = list->getWidth();
  const CCoord height = list->getHeight();
  const CCoord left = std::clamp(request.anchor.left, 0.0, std::max(0.0, picture.width() - width));
  CCoord top = request.anchor.bottom;
  if (top + height > picture.height() && request.anchor.top - height >= 0) top = request.anchor.top - height;
  top = std::clamp(top, 0.0, std::max(0.0, picture.height() - height));
  CDrawContext context(picture);
  context.setOffset(CPoint(left, top));
  context.setClipRect(CRect(0, 0, width, height));
  list->draw(&context);
  return picture;
}

class SnapshotSession {
 public:
  SnapshotSession(fs::path folder, const Edition& edition)
      : folder(std::move(folder)), edition(edition), plugin(edition.makeEffect()) {}

  bool open() {
    editor = dynamic_cast<editor::ProductEditor*>(plugin->getEditor());
    if (editor == nullptr || !editor->open(kit::headlessParentWindow())) return false;
    window = kit::headlessWindowOf(editor->getFrame());
    return window != nullptr;
  }

  void close() {
    if (editor) editor->close();
  }

  bool write(const std::string& name, const kit::Image& picture) {
    const fs::path path = folder / (name + ".png");
    if (!tools::writePng(path, picture)) {
      std::cerr << "editor-snapshots: cannot write " << path << "\n";
      return false;
    }
    std::cout << path.string() << "\n";
    return true;
  }
  bool snapshot(const std::string& name) {
    settle();
    return write(name, editor->getFrame()->getBackBuffer());
  }

  // Two idle calls: the first feeds the meters after drawing, the second draws what it fed.
  void settle() {
    editor->idle();
    editor->idle();
  }

  bool atRest() { return snapshot("main-at-rest"); }

  bool metersAndLeds() {
    effect::MeterHandOff& handOff = edition.meters(*plugin);
    handOff.level[0].store(0.62f);
    handOff.level[1].store(1.18f);
    handOff.overFlag[0].store(1.0f);
    handOff.overFlag[1].store(1.0f);
    editor->idle();
    return snapshot("main-meters-and-leds");
  }

  bool hoverReadout() {
    window->mouseMove(centreOf(edition.hoveredKnob));
    for (int i = 0; i < emberline2::HoverReadout::kIdleCallsPerLook; ++i) editor->idle();
    return snapshot("main-hover-readout");
  }

  bool valueEntry() {
    window->mouseDown(centreOf("driveKnob"), CButtonState(kLButton | kDoubleClick));
    window->mouseUp(centreOf("driveKnob"));
    const bool written = snapshot("main-value-entry");
    window->pressKey(VKEY_ESCAPE);
    return written;
  }

  bool programMenu() {
    window->click(centreOf("programMenu"));
    settle();
    if (window->menuRequests().empty()) {
      std::cerr << "editor-snapshots: the program menu asked for no pop-up\n";
      return false;
    }
    return write("main-program-menu", withPopup(editor->getFrame()->getBackBuffer(), window->menuRequests().back()));
  }

  bool settingsPage() {
    window->mouseLeave();
    window->click(centreOf("mainPageSwitch"));
    return snapshot("settings-page");
  }

 private:
  CPoint centreOf(std::string_view field) const {
    const auto* spec = edition.layout().findControl(field);
    return spec ? spec->rect.getCenter() : CPoint();
  }

  fs::path folder;
  const Edition& edition;
  std::unique_ptr<AudioEffect> plugin;
  editor::ProductEditor* editor = nullptr;
  kit::HeadlessWindow* window = nullptr;
};

constexpr std::string_view kUsage =
    "usage: editor-snapshots [--edition emberline|emberlet|emberline2] OUTDIR\n"
    "    writes PNG pictures of the edition's editor at work (emberline2 unless --edition says otherwise)\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::vector<std::string_view> editionNames;
  for (const Edition& edition : kEditions) editionNames.push_back(edition.name);
  std::string problem;
  const auto arguments = tools::readPictureArguments(args, editionNames, false, problem);
  if (!arguments) {
    std::cerr << "editor-snapshots: " << problem << '\n' << kUsage;
    return 2;
  }
  if (arguments->help) {
    std::cout << kUsage;
    return 0;
  }
  const Edition* edition = findEdition(arguments->edition);
  const fs::path& folder = arguments->folder;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    std::cerr << "editor-snapshots: cannot create " << folder << ": " << error.message() << "\n";
    return 1;
  }
  const PrivateSettings settings;
  if (!settings.ok()) {
    std::cerr << "editor-snapshots: cannot make a settings folder\n";
    return 1;
  }

  SnapshotSession session(folder, *edition);
  if (!session.open()) {
    std::cerr << "editor-snapshots: the editor did not open\n";
    return 1;
  }
  const std::vector<std::function<bool()>> steps{
      [&] { return session.atRest(); },       [&] { return session.metersAndLeds(); },
      [&] { return session.hoverReadout(); }, [&] { return session.valueEntry(); },
      [&] { return session.programMenu(); },  [&] { return session.settingsPage(); },
  };
  bool ok = true;
  for (const auto& step : steps) ok = step() && ok;
  session.close();
  return ok ? 0 : 1;
}
