// Both adapter modules as our KOVA host meets them, through kova-host: their types, controls and
// state chunk, and renders of the default input that equal the editions' own through vst-host.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "hostlib/core/host_services.h"
#include "platform/vsthost/vst_host.h"
#include "tests/kova/host_cli_run.h"
#include "tests/support/cli.h"
#include "tests/support/elf_hardening.h"
#include "tests/tools/cli_run.h"
#include "tools/sound_file.h"

namespace {

namespace fs = std::filesystem;

struct Module {
  const char* wrapper;
  const char* plugin;
  const char* monoType;
  const char* stereoType;
  const char* offlineType;
  int controls;
};
// Names the module in test names instead of its bytes.
void PrintTo(const Module& module, std::ostream* out) {
  *out << module.wrapper;
}

const Module kModules[] = {
    {"VOQ Emberline Wrapper.so", "VOQ Emberline.so", "VELs", "VELm", "VELa", 49},
    {"VOQ Emberlet Wrapper.so", "VOQ Emberlet.so", "VETm", "VETs", "VETa", 23},
};

fs::path kovaDir() {
  return EMBERLINE_KOVA_DIR;
}

kovahosttest::KovaRun kovaHost(const std::string& arguments) {
  return kovahosttest::runKovaHost(arguments);
}

std::vector<float> samples(const fs::path& file) {
  std::string error;
  auto reader = vsthostcli::SoundFileReader::open(file, error);
  EXPECT_TRUE(reader) << error;
  if (!reader) return {};
  std::vector<float> all(static_cast<std::size_t>(reader->format().frames * reader->format().channels));
  reader->read(all);
  return all;
}

class ModuleCli : public ::testing::TestWithParam<Module> {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("adapter-module-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto made = testsupport::runCli("make-test-signal " + q(dir / "in.wav") + " --seconds 1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::string q(const fs::path& path) { return testsupport::shellQuoted(path.string()); }

  fs::path dir;
};

TEST_P(ModuleCli, TypesControlsAndStateChunk) {
  {
    const Module& module = GetParam();
    const fs::path path = kovaDir() / module.wrapper;
    const auto info = kovaHost("info " + q(path));
    ASSERT_EQ(info.exitCode, 0) << info.output;
    auto found = info.facts;
    EXPECT_EQ(found["group.name"], "VOQtonesmith");
    EXPECT_EQ(found["type.count"], "3");
    EXPECT_EQ(found["type.1.id"], module.monoType);
    EXPECT_EQ(found["type.2.id"], module.stereoType);
    EXPECT_EQ(found["type.3.id"], module.offlineType);
    EXPECT_EQ(found["type.1.manufacturer"], "VOQa");

    // The state written by one instance and read by another.
    const fs::path chunk = dir / "state.chunk";
    const auto written = kovaHost("chunk " + q(path) + " --set 8=-1073741824 --write-chunk 'All ' " + q(chunk));
    ASSERT_EQ(written.exitCode, 0) << written.output;
    ASSERT_TRUE(fs::exists(chunk));
    const auto read = kovaHost("controls " + q(path) + " --read-chunk 'All ' " + q(chunk));
    ASSERT_EQ(read.exitCode, 0) << read.output;
    // Restoring the plug-in's state moves its controls with it (a fresh instance has 0 or the maximum).
    found = read.facts;
    EXPECT_EQ(found["control.8.value"], "-1073741824");
    EXPECT_EQ(found["control.count"], std::to_string(module.controls));
    EXPECT_EQ(found["control.1.name"], "Master Bypass");
    EXPECT_EQ(found["control.2.name"].substr(0, 2), "0:");
  }
}

// A module is loaded into the host's process: linked with full RELRO and immediate binding.
TEST_P(ModuleCli, LinkedWithFullRelroAndImmediateBinding) {
  const testsupport::Hardening hardening = testsupport::hardeningOf(kovaDir() / GetParam().wrapper);
  EXPECT_TRUE(hardening.relro);
  EXPECT_TRUE(hardening.bindNow);
}

// `chunk` lists the state chunk as All_; that spelling and the four characters 'All ' both name it.
TEST_P(ModuleCli, TheStateChunkGoesByTheSpellingChunkListsAndByItsFourCharacters) {
  const fs::path path = kovaDir() / GetParam().wrapper;
  const fs::path saved = dir / "all.chunk";
  const auto written = kovaHost("chunk " + q(path) + " --set 8=-1073741824 --write-chunk All_ " + q(saved));
  ASSERT_EQ(written.exitCode, 0) << written.output;
  ASSERT_TRUE(written.has("chunk.All_.size"));
  EXPECT_EQ(written.at("chunk.All_.size"), std::to_string(fs::file_size(saved)));
  const auto read = kovaHost("chunk " + q(path) + " --read-chunk All_ " + q(saved) + " --write-chunk 'All ' " +
                             q(dir / "again.chunk"));
  ASSERT_EQ(read.exitCode, 0) << read.output;
  EXPECT_EQ(read.at("setchunk.result"), "0");
  EXPECT_EQ(read.at("chunk.All_.sha256"), written.at("chunk.All_.sha256"));
  EXPECT_EQ(testsupport::runShell("cmp " + q(saved) + " " + q(dir / "again.chunk")).exitCode, 0);
}

// A state the module takes comes back byte for byte: the controls follow the plug-in without
// writing their own values back. Values between two control steps would move onto one, and
// Emberline would copy the parameters it keeps equal in every program from the current one.
TEST_P(ModuleCli, ATakenStateComesBackByteForByte) {
  const Module& module = GetParam();
  const fs::path path = kovaDir() / module.wrapper;
  const fs::path saved = dir / "all.chunk";
  ASSERT_EQ(kovaHost("chunk " + q(path) + " --write-chunk All_ " + q(saved)).exitCode, 0);
  std::string chunk = toolstest::fileBytes(saved);

  vsthost::Host plugin;
  ASSERT_TRUE(plugin.load(fs::path(EMBERLINE_VST_DIR) / module.plugin)) << plugin.error();
  for (VstInt32 i = 0; i < plugin.effect()->numParams; ++i) plugin.setParameter(i, 1e-6f * static_cast<float>(i + 1));
  const std::vector<std::uint8_t> bank = plugin.getChunk();
  plugin.close();
  ASSERT_EQ(chunk.size(), 56 + bank.size() + 8);
  std::copy(bank.begin(), bank.end(), chunk.begin() + 56);
  const fs::path offGrid = dir / "off-grid.chunk";
  std::ofstream(offGrid, std::ios::binary) << chunk;

  const fs::path again = dir / "again.chunk";
  const auto run =
      kovaHost("chunk " + q(path) + " --read-chunk All_ " + q(offGrid) + " --write-chunk All_ " + q(again));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.at("setchunk.result"), "0");
  const std::string back = toolstest::fileBytes(again);
  ASSERT_EQ(back.size(), chunk.size());
  std::size_t changedWords = 0;
  for (std::size_t at = 0; at < chunk.size(); at += 4) changedWords += back.compare(at, 4, chunk, at, 4) != 0 ? 1 : 0;
  EXPECT_EQ(changedWords, 0u);
}

// A state chunk the module refuses ends kova-host with 1 and the module's answer and writes no chunk
// file. An instance that nothing changed since its creation holds the refused state as it came for
// the next save; one whose controls --set moved holds its own, the refusal changing nothing.
TEST_P(ModuleCli, ARefusedStateChunkEndsWithOneAndIsKeptUnlessTheInstanceWasChanged) {
  const fs::path path = kovaDir() / GetParam().wrapper;
  const fs::path saved = dir / "all.chunk";
  ASSERT_EQ(kovaHost("chunk " + q(path) + " --set 8=-1073741824 --write-chunk All_ " + q(saved)).exitCode, 0);
  std::string bytes;
  {
    std::ifstream file(saved, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), {});
  }
  ASSERT_GT(bytes.size(), 56u + 12u);
  const auto own = kovaHost("chunk " + q(path) + " --set 8=1073741824");
  ASSERT_EQ(own.exitCode, 0) << own.output;
  std::string flippedId = bytes;
  flippedId[56 + 4] ^= 0x01;  // a byte of the plug-in bank's unique ID
  std::string foreignMarker = bytes;
  foreignMarker[bytes.size() - 5] = 0x01;  // end marker 0x3001
  for (const auto& [name, content] :
       std::vector<std::pair<std::string, std::string>>{{"flipped-id", flippedId}, {"foreign-marker", foreignMarker}}) {
    SCOPED_TRACE(name);
    const fs::path damaged = dir / (name + ".chunk");
    std::ofstream(damaged, std::ios::binary) << content;
    const fs::path out = dir / (name + ".out");
    const auto read =
        kovaHost("chunk " + q(path) + " --read-chunk All_ " + q(damaged) + " --write-chunk All_ " + q(out));
    EXPECT_EQ(read.exitCode, 1) << read.output;
    EXPECT_EQ(read.at("setchunk.result"), "-7157");
    EXPECT_FALSE(fs::exists(out));
    const testsupport::CliRun sum = testsupport::runShell("sha256sum < " + q(damaged));
    EXPECT_EQ(sum.output.substr(0, 64), read.at("chunk.All_.sha256"));

    const auto changed = kovaHost("chunk " + q(path) + " --set 8=1073741824 --read-chunk All_ " + q(damaged));
    EXPECT_EQ(changed.exitCode, 1) << changed.output;
    EXPECT_EQ(changed.at("setchunk.result"), "-7157");
    EXPECT_EQ(changed.at("chunk.All_.sha256"), own.at("chunk.All_.sha256"));
  }
}

// The adapters' types switch the generic views off: `view` says so instead of drawing a blank picture.
TEST_P(ModuleCli, ViewSaysTheTypeHasNone) {
  const Module& module = GetParam();
  for (const char* type : {module.monoType, module.stereoType, module.offlineType}) {
    const testsupport::CliRun run =
        testsupport::runShell(testsupport::shellQuoted(EMBERLINE_KOVA_HOST_CLI) + " view " +
                              q(kovaDir() / module.wrapper) + " " + q(dir / "view.png") + " --type " + type);
    EXPECT_EQ(run.exitCode, 1) << type << '\n' << run.output;
    EXPECT_NE(run.output.find(std::string("type ") + type + " has no view"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find((dir / "view.png").string() + " not written"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(dir / "view.png"));
  }
}

TEST_P(ModuleCli, RealtimeRenderEqualsTheEditionsOwn) {
  {
    const Module& module = GetParam();
    const fs::path adapterOut = dir / "adapter.wav";
    const fs::path pluginOut = dir / "plugin.wav";
    const auto rendered = kovaHost("render " + q(kovaDir() / module.wrapper) + " " + q(dir / "in.wav") + " " +
                                   q(adapterOut) + " --type " + module.stereoType);
    ASSERT_EQ(rendered.exitCode, 0) << rendered.output;
    const auto reference = testsupport::runCli("render " + q(fs::path(EMBERLINE_VST_DIR) / module.plugin) + " " +
                                               q(dir / "in.wav") + " " + q(pluginOut) + " --block 32");
    ASSERT_EQ(reference.exitCode, 0) << reference.output;
    const std::vector<float> adapter = samples(adapterOut);
    ASSERT_FALSE(adapter.empty());
    EXPECT_EQ(adapter, samples(pluginOut));
  }
}

// The adapters use no card: with cards present they answer, render and close as without.
TEST_P(ModuleCli, CardsPresentChangeNothing) {
  const Module& module = GetParam();
  const fs::path path = kovaDir() / module.wrapper;
  const std::string cards = " --cards 26:2,21";
  const auto info = kovaHost("info " + q(path) + cards);
  ASSERT_EQ(info.exitCode, 0) << info.output;
  EXPECT_EQ(info.at("cards"), "26:2,21");
  const auto selectors = kovaHost("selectors " + q(path) + cards);
  ASSERT_EQ(selectors.exitCode, 0) << selectors.output;
  EXPECT_EQ(selectors.at("lock.leaks"), "0");
  const auto without = kovaHost("render " + q(path) + " " + q(dir / "in.wav") + " " + q(dir / "plain.wav") + " --type " +
                                module.stereoType);
  const auto with = kovaHost("render " + q(path) + " " + q(dir / "in.wav") + " " + q(dir / "cards.wav") + " --type " +
                             module.stereoType + cards);
  ASSERT_EQ(without.exitCode, 0) << without.output;
  ASSERT_EQ(with.exitCode, 0) << with.output;
  const std::vector<float> plain = samples(dir / "plain.wav");
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(samples(dir / "cards.wav"), plain);
}

// The offline type swallows the plug-in's latency at the start of the pass and reads ahead by as
// much, so its output is the real-time type's advanced by the latency, and not silence; each render
// says by how much its output lags the input.
TEST_P(ModuleCli, OfflineRenderIsTheRealtimeRenderWithoutTheLatency) {
  const Module& module = GetParam();
  const fs::path path = kovaDir() / module.wrapper;
  const auto realtime = kovaHost("render " + q(path) + " " + q(dir / "in.wav") + " " + q(dir / "rt.wav") + " --type " +
                                 module.monoType);
  ASSERT_EQ(realtime.exitCode, 0) << realtime.output;
  const auto offline = kovaHost("render " + q(path) + " " + q(dir / "in.wav") + " " + q(dir / "ol.wav") +
                                " --offline --type " + module.offlineType);
  ASSERT_EQ(offline.exitCode, 0) << offline.output;
  const std::size_t latency = std::stoul(realtime.at("latency"));
  ASSERT_GT(latency, 0u);
  EXPECT_EQ(realtime.at("output.lag"), realtime.at("latency"));
  EXPECT_EQ(offline.at("latency"), realtime.at("latency"));
  EXPECT_EQ(offline.at("output.lag"), "0");
  EXPECT_EQ(offline.at("out.peak"), realtime.at("out.peak"));
  const std::vector<float> rt = samples(dir / "rt.wav");
  const std::vector<float> ol = samples(dir / "ol.wav");
  ASSERT_EQ(rt.size(), ol.size());
  ASSERT_GT(rt.size(), latency);
  const std::vector<float> advanced(rt.begin() + static_cast<std::ptrdiff_t>(latency), rt.end());
  EXPECT_EQ(std::vector<float>(ol.begin(), ol.end() - static_cast<std::ptrdiff_t>(latency)), advanced);
}

TEST_P(ModuleCli, EditorPictureOfTheRealtimeAndTheOfflineType) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display; run under tools/with_xvfb.sh";
  const Module& module = GetParam();
  const fs::path path = kovaDir() / module.wrapper;
  const auto realtime = kovaHost("editor " + q(path) + " --type " + module.stereoType + " " + q(dir / "rt.png"));
  ASSERT_EQ(realtime.exitCode, 0) << realtime.output;
  auto found = realtime.facts;
  EXPECT_EQ(found["editor.width"], "450");
  const int height = std::stoi(found["editor.height"]);
  EXPECT_GT(fs::file_size(dir / "rt.png"), 1000u);
  // The offline instance's window keeps a strip below the editor, the same on every opening.
  const auto offline = kovaHost("editor " + q(path) + " --type " + module.offlineType + " " + q(dir / "ol.png"));
  ASSERT_EQ(offline.exitCode, 0) << offline.output;
  EXPECT_EQ(offline.at("editor.height"), std::to_string(height + 32));
}

// Without a display to open the editor on, `editor` names the display it tried and why it failed,
// before it makes an instance.
TEST_P(ModuleCli, EditorNamesTheDisplayItCannotOpen) {
  const fs::path path = kovaDir() / GetParam().wrapper;
  const std::string editor =
      testsupport::shellQuoted(EMBERLINE_KOVA_HOST_CLI) + " editor " + q(path) + " " + q(dir / "editor.png");
  struct Case {
    std::string environment;
    std::string message;
  };
  // No server listens at display 59999: its socket would be /tmp/.X11-unix/X59999.
  ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X59999"));
  const Case cases[] = {
      {"env DISPLAY=:59999 ",
       "kova-host editor: cannot open X display :59999 for the editor: no X server answers there"},
      {"env DISPLAY=unix:59999.0 ",
       "kova-host editor: cannot open X display unix:59999.0 for the editor: no X server answers there"},
      {"env -u DISPLAY ", "kova-host editor: no X display to open the editor on: DISPLAY is not set"},
      {"env DISPLAY= ", "kova-host editor: no X display to open the editor on: DISPLAY is not set"},
  };
  for (const Case& c : cases) {
    const testsupport::CliRun run = testsupport::runShell(c.environment + editor);
    EXPECT_EQ(run.exitCode, 1) << c.environment << '\n' << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.environment << '\n' << run.output;
    EXPECT_FALSE(fs::exists(dir / "editor.png"));
  }
}

// A server that ends when its last client leaves (Xvfb -terminate; without -noreset it resets then,
// refusing connections meanwhile) sees the editor through: kova-host holds its connection from
// before the instance is made until the end, so no connection the module opens and closes on the
// way can be the last one.
TEST_P(ModuleCli, EditorOnAServerThatEndsWithItsLastClient) {
  if (testsupport::runShell("command -v Xvfb").exitCode != 0) GTEST_SKIP() << "no Xvfb (Debian package xvfb)";
  const fs::path path = kovaDir() / GetParam().wrapper;
  const fs::path fifo = dir / "display";
  const std::string script =
      "mkfifo " + q(fifo) + " && { Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -terminate 3>" + q(fifo) +
      " >/dev/null 2>&1 & server=$!; read -r -t 30 display < " + q(fifo) + " || exit 99; DISPLAY=:$display " +
      testsupport::shellQuoted(EMBERLINE_KOVA_HOST_CLI) + " editor " + q(path) + " --type " + GetParam().stereoType +
      " " + q(dir / "editor.png") + "; status=$?; kill $server 2>/dev/null; wait $server; exit $status; }";
  const testsupport::CliRun run = testsupport::runShell("bash -c " + testsupport::shellQuoted(script));
  ASSERT_NE(run.exitCode, 99) << "Xvfb did not start";
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_GT(fs::exists(dir / "editor.png") ? fs::file_size(dir / "editor.png") : 0u, 1000u);
}

// What a host reads as the module's version, and what the module's own version texts read.
TEST_P(ModuleCli, ResourceFileCarriesTheVersion) {
  hostlib::VersionNumbers version;
  ASSERT_TRUE(hostlib::GetFileVersionNumbers((kovaDir() / GetParam().wrapper).string(), version));
  EXPECT_EQ(hostlib::FormatVersion(version), "251.0.0.0");
  // The texts name the module by its file name; both version texts are U+00FB.
  using hostlib::VersionText;
  const std::string wrapper = GetParam().wrapper;
  const std::pair<VersionText, std::string> texts[] = {
      {VersionText::InternalName, wrapper},    {VersionText::OriginalFilename, wrapper},
      {VersionText::ProductName, wrapper},     {VersionText::FileVersion, "\u00FB"},
      {VersionText::ProductVersion, "\u00FB"},
  };
  for (const auto& [text, expected] : texts) {
    const auto found = hostlib::GetVersionText((kovaDir() / wrapper).string(), text);
    ASSERT_TRUE(found) << static_cast<int>(text);
    EXPECT_EQ(*found, expected) << static_cast<int>(text);
  }
}

// A module whose plug-in is not beside it passes its audio through untouched, as a module must; the
// host's command line does not call that a render. Every command that needs an instance says that
// the plug-in could not be loaded, naming the file, and ends with 1, writing nothing.
TEST_P(ModuleCli, WithoutItsPluginNoCommandGoesThrough) {
  const Module& module = GetParam();
  const fs::path alone = dir / "alone";
  fs::create_directories(alone);
  fs::copy_file(kovaDir() / module.wrapper, alone / module.wrapper);
  fs::copy_file(kovaDir() / (std::string(module.wrapper) + ".rsr"), alone / (std::string(module.wrapper) + ".rsr"));
  const std::string wrapper = q(alone / module.wrapper);
  const fs::path out = dir / "out.wav";
  const std::string commands[] = {
      "controls " + wrapper,
      "chunk " + wrapper + " --write-chunk All_ " + q(dir / "state.chunk"),
      "render " + wrapper + " " + q(dir / "in.wav") + " " + q(out),
      "render " + wrapper + " " + q(dir / "in.wav") + " " + q(out) + " --offline",
      "render " + wrapper + " " + q(dir / "in.wav") + " " + q(out) + " --type " + module.stereoType,
      "view " + wrapper + " " + q(dir / "view.png"),
      "selectors " + wrapper,
  };
  const std::string missing = (alone / module.plugin).string();
  for (const std::string& command : commands) {
    const testsupport::CliRun run =
        testsupport::runShell(testsupport::shellQuoted(EMBERLINE_KOVA_HOST_CLI) + " " + command);
    EXPECT_EQ(run.exitCode, 1) << command << '\n' << run.output;
    EXPECT_NE(run.output.find("cannot be used: the module reported: Plug-in core lib failed to load."),
              std::string::npos)
        << command << '\n' << run.output;
    EXPECT_NE(run.output.find(missing), std::string::npos) << command << '\n' << run.output;
    for (const fs::path& written : {out, dir / "state.chunk", dir / "view.png"})
      EXPECT_FALSE(fs::exists(written)) << command;
  }
  // What needs no instance still answers: the types come from the resource file.
  const auto info = kovaHost("info " + wrapper);
  EXPECT_EQ(info.exitCode, 0) << info.output;
  EXPECT_EQ(info.at("type.count"), "3");
  // With the plug-in beside it, the same copy is the module it always was.
  fs::copy_file(kovaDir() / module.plugin, alone / module.plugin);
  const auto controls = kovaHost("controls " + wrapper);
  EXPECT_EQ(controls.exitCode, 0) << controls.output;
  EXPECT_EQ(controls.at("control.count"), std::to_string(module.controls));
}

// The plug-in an adapter loads is a file the command loads: no output replaces it, under its own
// name or another. Only the module knows which file it loads, so the refusal comes once it has
// loaded it, before anything is written. On copies, so that a command that wrote over the plug-in
// would spoil no other test.
TEST_P(ModuleCli, NoOutputReplacesThePlugInTheModuleLoads) {
  const Module& module = GetParam();
  const fs::path copies = dir / "copies";
  fs::create_directories(copies);
  for (const std::string& name :
       {std::string(module.wrapper), std::string(module.wrapper) + ".rsr", std::string(module.plugin)})
    fs::copy_file(kovaDir() / name, copies / name);
  const fs::path plugin = copies / module.plugin;
  fs::create_hard_link(plugin, dir / "plugin.wav");
  const std::string wrapper = q(copies / module.wrapper);
  struct Case {
    std::string arguments;
    fs::path output;
  };
  std::vector<Case> cases = {
      {"chunk " + wrapper + " --write-chunk All_ " + q(plugin), plugin},
      {"render " + wrapper + " " + q(dir / "in.wav") + " " + q(dir / "plugin.wav"), dir / "plugin.wav"},
      {"view " + wrapper + " " + q(plugin), plugin},
  };
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') cases.push_back({"editor " + wrapper + " " + q(plugin), plugin});
  for (const Case& c : cases) {
    const testsupport::CliRun run =
        testsupport::runShell(testsupport::shellQuoted(EMBERLINE_KOVA_HOST_CLI) + " " + c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.arguments << '\n' << run.output;
    EXPECT_NE(run.output.find(c.output.string() + " is a library kova-host has loaded;"), std::string::npos)
        << c.arguments << '\n'
        << run.output;
  }
  for (const fs::path& name : {plugin, dir / "plugin.wav"})
    EXPECT_EQ(testsupport::runShell("cmp -s " + q(name) + " " + q(kovaDir() / module.plugin)).exitCode, 0) << name;
}

INSTANTIATE_TEST_SUITE_P(Adapters, ModuleCli, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<Module>& info) {
                           return std::string(info.param.stereoType);
                         });

}  // namespace
