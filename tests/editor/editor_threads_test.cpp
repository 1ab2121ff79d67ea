// Hosts rename the program, restore and save chunks and automate on threads of their choice while
// their interface thread opens, idles and closes the editor. Only the editor's thread may touch the
// preset strip: what the host changes from elsewhere is shown at the editor's next idle. Run under
// ThreadSanitizer the storm shows the hand-over is race-free; in every build the other tests show
// what the strip ends up showing. The same editions also show how the program names that hosts,
// files and the strip hand in are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "editions/emberlet/emberlet.h"
#include "editions/emberlet/emberlet_editor.h"
#include "editions/emberline/emberline.h"
#include "editions/emberline/emberline_editor.h"
#include "editions/emberline2/emberline2.h"
#include "editions/emberline2/emberline2_editor.h"
#include "platform/kit/headless_window.h"
#include "platform/kit/kit.h"
#include "platform/kit/platform_window.h"
#include "platform/vsthost/vst_host.h"
#include "presets/preset_blobs.h"
#include "presets/preset_system_editor.h"
#include "presets/preset_system_effect.h"
#include "tests/support/temp_settings.h"
#ifdef EMBERLINE_KIT_X11
// Last: Xlib's macros must not reach the headers above.
#include <X11/Xlib.h>
#include <dlfcn.h>
#endif

namespace {

VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? kVstVersion : 0;
}

template <class Effect, class Editor>
AEffect* makeWithEditor() {
  auto* effect = new Effect(quietHost, [](auto& e) { return std::make_unique<Editor>(&e); });
  return effect->getAeffect();
}

struct Edition {
  const char* name;
  AEffect* (*make)();
};

const Edition kEditions[] = {
    {"Emberline2", makeWithEditor<emberline2::Emberline, emberline2::EmberlineEditor>},
    {"Emberline", makeWithEditor<emberline::Emberline, emberline::EmberlineEditor>},
    {"Emberlet", makeWithEditor<emberlet::Emberlet, emberlet::EmberlineEditor>},
};

// One instance as a host holds it: every call goes through the plug-in's dispatcher.
class Plugin {
 public:
  explicit Plugin(const Edition& edition) : aeffect(edition.make()) {}
  ~Plugin() { dispatch(effClose); }
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr) {
    return aeffect->dispatcher(aeffect, opcode, index, value, ptr, 0.0f);
  }
  CPresetSystemEffect& effect() const { return *static_cast<CPresetSystemEffect*>(aeffect->object); }
  CPresetSystemEditor& editor() const { return dynamic_cast<CPresetSystemEditor&>(*effect().getEditor()); }

  bool open(void* parent = kit::headlessParentWindow()) { return dispatch(effEditOpen, 0, 0, parent) != 0; }
  void idle() { dispatch(effEditIdle); }
  void close() { dispatch(effEditClose); }
  void rename(const char* name) {
    std::string text(name);
    dispatch(effSetProgramName, 0, 0, text.data());
  }
  std::vector<std::uint8_t> chunk() {
    void* data = nullptr;
    const auto size = static_cast<std::size_t>(dispatch(effGetChunk, 0, 0, &data));
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return {bytes, bytes + size};
  }
  VstIntPtr restore(std::vector<std::uint8_t> chunk) {
    return dispatch(effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data());
  }

  std::string fieldText() const { return editor().nameField()->getText(); }
  std::string menuTitle(int entry) const { return editor().programMenu()->getEntry(entry)->getTitle(); }

 private:
  AEffect* aeffect;
};

// The bank chunk: a 32-byte header whose fourth word is the current program, then the records,
// each a 24-byte name and the values.
std::vector<std::uint8_t> withProgram(std::vector<std::uint8_t> chunk, std::uint32_t current) {
  std::memcpy(chunk.data() + 12, &current, sizeof current);
  return chunk;
}

std::vector<std::uint8_t> withName(std::vector<std::uint8_t> chunk, const CPresetSystemEffect& effect, int program,
                                   const std::string& name) {
  const std::size_t record = 24 + 4 * static_cast<std::size_t>(effect.presetConfig().numParams);
  std::uint8_t* at = chunk.data() + 32 + static_cast<std::size_t>(program) * record;
  std::memset(at, 0, 24);
  std::memcpy(at, name.data(), name.size());
  return chunk;
}

class EditorThreads : public testing::TestWithParam<Edition> {
 protected:
  testsupport::TempSettingsRoot settings;
};

TEST_P(EditorThreads, ARenameFromAnotherThreadIsShownAtTheNextIdle) {
  Plugin plugin(GetParam());
  ASSERT_TRUE(plugin.open());
  const int current = plugin.effect().getCurrentProgramIndex();
  const std::string shown = plugin.fieldText();

  std::thread([&] { plugin.rename("From the host"); }).join();
  EXPECT_EQ(plugin.fieldText(), shown) << "the strip is the interface thread's";
  char name[kVstMaxProgNameLen + 1] = {};
  plugin.dispatch(effGetProgramName, 0, 0, name);
  EXPECT_STREQ(name, "From the host") << "stored at once";

  plugin.idle();
  EXPECT_EQ(plugin.fieldText(), "From the host");
  EXPECT_EQ(plugin.menuTitle(current), "From the host");

  // On the interface thread the rename shows at once, as it always did.
  plugin.rename("Typed by the host");
  EXPECT_EQ(plugin.fieldText(), "Typed by the host");
  EXPECT_EQ(plugin.menuTitle(current), "Typed by the host");
  plugin.close();
}

// A restored chunk brings its own names and current program. The strip must show them: a pick from
// a menu that still showed the old names would write one of them into the restored program.
TEST_P(EditorThreads, ARestoredChunkIsShownInTheStrip) {
  for (const bool otherThread : {false, true}) {
    SCOPED_TRACE(otherThread ? "from another thread" : "on the interface thread");
    Plugin plugin(GetParam());
    const std::vector<std::uint8_t> saved =
        withName(withName(withProgram(plugin.chunk(), 2), plugin.effect(), 2, "Restored two"), plugin.effect(), 5,
                 "Restored five");
    ASSERT_TRUE(plugin.open());
    ASSERT_NE(plugin.effect().getCurrentProgramIndex(), 2);

    if (otherThread) {
      std::thread([&] { EXPECT_EQ(plugin.restore(saved), 0); }).join();
      plugin.idle();
    } else {
      EXPECT_EQ(plugin.restore(saved), 0);
    }
    EXPECT_EQ(plugin.fieldText(), "Restored two");
    EXPECT_EQ(plugin.editor().programMenu()->getCurrentIndex(), 2);
    EXPECT_EQ(plugin.menuTitle(2), "Restored two");
    EXPECT_EQ(plugin.menuTitle(5), "Restored five");

    // A refused chunk changes nothing, shown or stored.
    std::vector<std::uint8_t> refused = withName(saved, plugin.effect(), 2, "Refused");
    refused.pop_back();
    EXPECT_EQ(plugin.restore(refused), -1);
    plugin.idle();
    EXPECT_EQ(plugin.menuTitle(2), "Restored two");
    plugin.close();
  }
}

// The host's threads never stop while the interface thread opens, idles and closes the editor.
TEST_P(EditorThreads, NamesProgramsAndChunksFromAnotherThreadWhileTheEditorOpensAndCloses) {
  Plugin plugin(GetParam());
  const int programs = plugin.effect().presetConfig().numPrograms;
  const std::vector<std::uint8_t> first = withName(withProgram(plugin.chunk(), 1), plugin.effect(), 1, "First");
  const std::vector<std::uint8_t> second = withName(withProgram(plugin.chunk(), 3), plugin.effect(), 3, "Second");
  std::atomic<bool> stop{false};

  std::thread host([&] {
    static constexpr std::array<const char*, 3> kNames = {"Night", "A name longer than any program holds",
                                                          "Caf\xC3\xA9"};
    char text[kVstMaxProgNameLen + 1] = {};
    for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
      plugin.rename(kNames[static_cast<std::size_t>(i) % kNames.size()]);
      plugin.dispatch(effSetProgram, 0, i % programs);
      plugin.dispatch(effGetProgramNameIndexed, i % programs, 0, text);
      plugin.dispatch(effGetProgramName, 0, 0, text);
      plugin.restore(i % 2 == 0 ? first : second);
      (void)plugin.chunk();
      plugin.effect().setParameter(4, static_cast<float>(i % 9) / 8.0f);
    }
  });

  constexpr int kRounds = 12, kIdles = 4;
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_TRUE(plugin.open());
    for (int i = 0; i < kIdles; ++i) plugin.idle();
    plugin.close();
  }
  stop.store(true);
  host.join();

  // Whatever the storm left, the reopened strip shows the store.
  ASSERT_TRUE(plugin.open());
  plugin.idle();
  const int current = plugin.effect().getCurrentProgramIndex();
  EXPECT_EQ(plugin.editor().programMenu()->getCurrentIndex(), current);
  for (int k = 0; k < programs; ++k) EXPECT_EQ(plugin.menuTitle(k), plugin.effect().programName(k).data()) << k;
  EXPECT_EQ(plugin.fieldText(), plugin.effect().programName(current).data());
  plugin.close();
}

INSTANTIATE_TEST_SUITE_P(Editions, EditorThreads, testing::ValuesIn(kEditions),
                         [](const auto& info) { return std::string(info.param.name); });

// Where a host opens its editors: headless, or X11 windows of its own (only with a display).
enum class BackEnd { Headless, X11 };

// The host's parent windows, one per editor: on a connection of the test's own, unmapped, so that
// nothing shows on a display other tests may be looking at.
class ParentWindows {
 public:
  ParentWindows(BackEnd backEnd, int count) {
#ifdef EMBERLINE_KIT_X11
    if (backEnd == BackEnd::X11 && (display = XOpenDisplay(nullptr)) != nullptr)
      for (int i = 0; i < count; ++i)
        windows.push_back(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 500, 500, 0, 0, 0));
    if (display) XSync(display, False);
#endif
    if (backEnd == BackEnd::Headless) windows.assign(static_cast<std::size_t>(count), 0);
  }
  ~ParentWindows() {
#ifdef EMBERLINE_KIT_X11
    if (display) XCloseDisplay(display);
#endif
  }
  ParentWindows(const ParentWindows&) = delete;
  ParentWindows& operator=(const ParentWindows&) = delete;

  bool available() const noexcept {
    return !windows.empty();
  }
#ifdef EMBERLINE_KIT_X11
  Display* connection() const noexcept {
    return display;
  }
#endif
  void* operator[](std::size_t i) const {
    return windows[i] != 0 ? reinterpret_cast<void*>(static_cast<std::uintptr_t>(windows[i]))
                           : kit::headlessParentWindow();
  }

 private:
#ifdef EMBERLINE_KIT_X11
  Display* display = nullptr;
#endif
  std::vector<unsigned long> windows;
};

// Instances of an edition with one of another edition beside them in the same process.
struct Neighbours {
  const char* name;
  const Edition& edition;
  const Edition& beside;
};

const Neighbours kNeighbours[] = {
    {"Emberline2WithEmberline", kEditions[0], kEditions[1]},
    {"EmberletWithEmberline2", kEditions[2], kEditions[0]},
};

class EditorsOnTheirOwnThreads : public testing::TestWithParam<std::tuple<Neighbours, BackEnd>> {
 protected:
  testsupport::TempSettingsRoot settings;
};

// A host may open each plug-in window on a thread of its own. What the kit keeps for every
// instance (the pictures, the display connections, the knob mode) is then used from all of those
// threads at once, while each editor's widgets stay on the thread that opened them.
TEST_P(EditorsOnTheirOwnThreads, OpenIdleAndCloseAtOnce) {
  const Neighbours& neighbours = std::get<0>(GetParam());
  const BackEnd backEnd = std::get<1>(GetParam());
  constexpr int kOfTheEdition = 3, kRounds = 2, kIdles = 2;
  std::vector<std::unique_ptr<Plugin>> plugins;
  for (int i = 0; i < kOfTheEdition; ++i) plugins.push_back(std::make_unique<Plugin>(neighbours.edition));
  plugins.push_back(std::make_unique<Plugin>(neighbours.beside));
  const ParentWindows parents(backEnd, static_cast<int>(plugins.size()));
  if (!parents.available()) GTEST_SKIP() << "no X display; run under tools/with_xvfb.sh";

  std::latch start(static_cast<std::ptrdiff_t>(plugins.size()));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < plugins.size(); ++i)
    threads.emplace_back([&, i] {
      Plugin& plugin = *plugins[i];
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(plugin.open(parents[i]));
        EXPECT_EQ(kit::headlessWindowOf(plugin.editor().getFrame()) == nullptr, backEnd == BackEnd::X11);
        for (int k = 0; k < kIdles; ++k) plugin.idle();
        plugin.close();
      }
    });
  for (std::thread& thread : threads) thread.join();
}

INSTANTIATE_TEST_SUITE_P(Neighbours, EditorsOnTheirOwnThreads,
                         testing::Combine(testing::ValuesIn(kNeighbours),
                                          testing::Values(BackEnd::Headless, BackEnd::X11)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == BackEnd::X11 ? "OnX11" : "Headless");
                         });

#ifdef EMBERLINE_KIT_X11
// The host's own X error handlers, counting what reaches them.
std::atomic<int> hostErrors{0};
std::atomic<int> hostIOErrors{0};
int hostErrorHandler(Display*, XErrorEvent*) {
  ++hostErrors;
  return 0;
}
int hostIOErrorHandler(Display*) {
  ++hostIOErrors;
  return 0;
}

// Puts the handlers the process had back when the test ends, however it ends.
class HostHandlers {
 public:
  HostHandlers()
      : previous(XSetErrorHandler(&hostErrorHandler)), previousIO(XSetIOErrorHandler(&hostIOErrorHandler)) {}
  ~HostHandlers() {
    XSetErrorHandler(previous);
    XSetIOErrorHandler(previousIO);
  }
  HostHandlers(const HostHandlers&) = delete;
  HostHandlers& operator=(const HostHandlers&) = delete;

  // Whether the process's handlers are the host's now; whatever they are, they stay.
  static bool inPlace() {
    const XErrorHandler error = XSetErrorHandler(&hostErrorHandler);
    XSetErrorHandler(error);
    const XIOErrorHandler io = XSetIOErrorHandler(&hostIOErrorHandler);
    XSetIOErrorHandler(io);
    return error == &hostErrorHandler && io == &hostIOErrorHandler;
  }

 private:
  XErrorHandler previous;
  XIOErrorHandler previousIO;
};

// A BadWindow on the host's own connection: a window of its own, destroyed, then mapped.
void provokeHostError(Display* display) {
  const Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(display, gone);
  XMapWindow(display, gone);
  XSync(display, False);
}

bool loaded(const std::filesystem::path& library) {
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  ::dlclose(handle);
  return true;
}

// The plug-in libraries of two editions, as a host loads them from their files.
struct LibraryPair {
  const char* name;
  const char* first;
  const char* second;
};

const LibraryPair kLibraryPairs[] = {
    {"Emberline2AndEmberlet", "VOQ Emberline2.so", "VOQ Emberlet.so"},
    {"Emberline2AndEmberline", "VOQ Emberline2.so", "VOQ Emberline.so"},
    {"EmberlineAndEmberlet", "VOQ Emberline.so", "VOQ Emberlet.so"},
};

class LibrariesOnTheirOwnThreads : public testing::TestWithParam<LibraryPair> {
 protected:
  testsupport::TempSettingsRoot settings;
};

// Each library catches the X errors of its own connections. Whatever the order in which editors
// of both libraries open and close on the host's threads, afterwards the process's handlers are the
// host's: an error of the host's connection reaches the host, before and after the libraries are
// unloaded.
TEST_P(LibrariesOnTheirOwnThreads, LeaveTheHostsErrorHandlersInPlace) {
  constexpr int kPerLibrary = 3, kRounds = 3, kIdles = 2;
  const std::filesystem::path folder(EMBERLINE_VST_DIR);
  const std::filesystem::path libraries[] = {folder / GetParam().first, folder / GetParam().second};
  const ParentWindows parents(BackEnd::X11, 2 * kPerLibrary);
  if (!parents.available()) GTEST_SKIP() << "no X display; run under tools/with_xvfb.sh";
  const HostHandlers handlers;
  hostErrors = 0;
  hostIOErrors = 0;

  std::vector<std::unique_ptr<vsthost::Host>> hosts;
  for (const std::filesystem::path& library : libraries)
    for (int i = 0; i < kPerLibrary; ++i) {
      hosts.push_back(std::make_unique<vsthost::Host>());
      ASSERT_TRUE(hosts.back()->load(library)) << hosts.back()->error();
      hosts.back()->open();
    }
  std::latch start(static_cast<std::ptrdiff_t>(hosts.size()));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < hosts.size(); ++i)
    threads.emplace_back([&, i] {
      vsthost::Host& host = *hosts[i];
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(host.openEditor(parents[i]));
        for (int k = 0; k < kIdles; ++k) host.editorIdle();
        host.closeEditor();
      }
    });
  for (std::thread& thread : threads) thread.join();

  EXPECT_TRUE(HostHandlers::inPlace()) << "the host's handlers once every editor closed";
  provokeHostError(parents.connection());
  EXPECT_EQ(hostErrors, 1) << "the host's error reached the host";

  for (auto& host : hosts) host->close();
  for (const std::filesystem::path& library : libraries) ASSERT_FALSE(loaded(library)) << library;
  EXPECT_TRUE(HostHandlers::inPlace()) << "the host's handlers once the libraries are unloaded";
  provokeHostError(parents.connection());
  EXPECT_EQ(hostErrors, 2) << "the host's error reached the host";
  EXPECT_EQ(hostIOErrors, 0);
}

INSTANTIATE_TEST_SUITE_P(TwoLibraries, LibrariesOnTheirOwnThreads, testing::ValuesIn(kLibraryPairs),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

// What hosts, files and the strip hand the plug-in as program names, and what it hands back.
class ProgramNames : public testing::TestWithParam<Edition> {
 protected:
  testsupport::TempSettingsRoot settings;
};

// A host may fill the 24 bytes of a name and leave out the terminator; the sanitized build sees any
// read past this exactly-sized allocation.
TEST_P(ProgramNames, AHostRenameIsNotReadPastTwentyFourBytes) {
  Plugin plugin(GetParam());
  const auto text = std::make_unique<char[]>(kVstMaxProgNameLen);
  std::fill_n(text.get(), kVstMaxProgNameLen, 'x');
  plugin.dispatch(effSetProgramName, 0, 0, text.get());
  char name[kVstMaxProgNameLen + 1] = {};
  plugin.dispatch(effGetProgramName, 0, 0, name);
  EXPECT_EQ(std::string(name), std::string(kVstMaxProgNameLen, 'x'));
}

// A 24-byte name in an 8-bit code page may end in a byte that UTF-8 reads as the start of a
// character. Whichever way it arrives, the program keeps all 24 bytes, so a saved session, bank or
// preset has them back; only the copies handed to the host are cut to a whole character.
TEST_P(ProgramNames, AStoredNameKeepsItsBytesAndOnlyTheHostsCopyIsCut) {
  const std::string eightBit = std::string("Mastering First Aid Caf") + '\xE9';
  ASSERT_EQ(eightBit.size(), kVstMaxProgNameLen);
  const auto withRecordName = [&](presets::ProgramData program) {
    std::copy(eightBit.begin(), eightBit.end(), program.name.begin());
    return program;
  };
  struct Case {
    const char* path;
    // Gives the program that is current afterwards the name, the way the path does.
    std::function<void(Plugin&)> name;
  };
  const Case cases[] = {
      {"the host's rename", [&](Plugin& p) { p.rename(eightBit.c_str()); }},
      {"a preset file",
       [&](Plugin& p) {
         const CPresetSystemEffect& e = p.effect();
         p.editor().decodePreset(
             presets::encodePresetBlob(e.presetConfig(), withRecordName(e.programData(e.getCurrentProgramIndex()))),
             false);
       }},
      {"a bank file",
       [&](Plugin& p) {
         std::vector<presets::ProgramData> bank = p.effect().allPrograms();
         bank[0] = withRecordName(bank[0]);
         p.editor().decodeBank(presets::encodeBankBlob(p.effect().presetConfig(), bank), false);
       }},
      {"a chunk", [&](Plugin& p) { p.restore(withName(withProgram(p.chunk(), 2), p.effect(), 2, eightBit)); }},
      {"the program menu",
       [&](Plugin& p) {
         p.restore(withName(withProgram(p.chunk(), 0), p.effect(), 2, eightBit));
         COptionMenu& menu = *p.editor().programMenu();
         menu.setValue(2.0f);
         p.editor().valueChanged(&menu);
       }},
      {"the rocker",
       [&](Plugin& p) {
         p.restore(withName(withProgram(p.chunk(), 0), p.effect(), 1, eightBit));
         CControl& rocker = *p.editor().stripControl(presets::kRockerTag);
         rocker.setValue(rocker.getMax());
         p.editor().valueChanged(&rocker);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Plugin plugin(GetParam());
    ASSERT_TRUE(plugin.open());
    c.name(plugin);
    const int current = plugin.effect().getCurrentProgramIndex();
    const presets::ProgramData stored = plugin.effect().programData(current);
    EXPECT_EQ(std::string(stored.name.begin(), stored.name.end()), eightBit) << "program " << current;

    const std::string cut = eightBit.substr(0, kVstMaxProgNameLen - 1);
    char text[kVstMaxProgNameLen + 1] = {};
    plugin.dispatch(effGetProgramName, 0, 0, text);
    EXPECT_EQ(std::string(text), cut);
    plugin.dispatch(effGetProgramNameIndexed, current, 0, text);
    EXPECT_EQ(std::string(text), cut);
    plugin.close();
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, ProgramNames, testing::ValuesIn(kEditions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
