// kova-host controls, chunk and render on the test module's gain-and-tone effect: what a script
// reads back is what the effect holds and does.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/kova/host_cli_run.h"
#include "tests/support/spawned_tool.h"
#include "tests/support/temp_settings.h"
#include "tests/tools/cli_run.h"
#include "tools/kova/test_module/test_module_identity.h"

using toolstest::readSound;

namespace {

using namespace kovahosttest;
namespace fs = std::filesystem;

std::string module() { return testsupport::shellQuoted(EMBERLINE_KOVA_TEST_MODULE); }
std::string quoted(const fs::path& path) { return testsupport::shellQuoted(path.string()); }

TEST(HostCliControls, EveryControlWithItsMappingStepsValuesAndTexts) {
  const KovaRun run = runKovaHost("controls " + module());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.malformedLines, 0);
  EXPECT_EQ(run.at("control.count"), "6");
  struct Control {
    const char *name, *mapping, *steps, *value, *text, *minText, *maxText;
  };
  const Control controls[] = {
      {"Master Bypass", "on-off", "2", "-2147483648", "Off", "Off", "On"},
      {"Gain", "linear", "97", "0", "0.0 dB", "-24.0 dB", "24.0 dB"},
      {"Tone Frequency", "log", "200", "2147483647", "20.0 kHz", "20.0 Hz", "20.0 kHz"},
      {"Tone Shape", "index", "3", "2147483647", "2", "0", "2"},
      {"Invert", "on-off", "2", "-2147483648", "Off", "Off", "On"},
      {"Mix", "piecewise", "101", "2147483647", "100.0 %", "0.0 %", "100.0 %"},
  };
  for (int n = 1; n <= 6; ++n) {
    const Control& c = controls[n - 1];
    const std::string key = "control." + std::to_string(n) + ".";
    EXPECT_EQ(run.at(key + "name"), c.name);
    EXPECT_EQ(run.at(key + "mapping"), c.mapping) << c.name;
    EXPECT_EQ(run.at(key + "steps"), c.steps) << c.name;
    EXPECT_EQ(run.at(key + "value"), c.value) << c.name;
    EXPECT_EQ(run.at(key + "default"), c.value) << c.name;
    EXPECT_EQ(run.at(key + "text"), c.text) << c.name;
    EXPECT_EQ(run.at(key + "min_text"), c.minText) << c.name;
    EXPECT_EQ(run.at(key + "max_text"), c.maxText) << c.name;
  }
  EXPECT_EQ(run.at("latency"), "0");
}

TEST(HostCliControls, SetValuesShowInValueAndTextButNotInTheDefault) {
  const KovaRun run = runKovaHost("controls " + module() + " --set 2=0x7FFFFFFF --set 3=0 --set 1=0 --set 4=-2147483648");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.at("control.2.value"), "2147483647");
  EXPECT_EQ(run.at("control.2.text"), "24.0 dB");
  EXPECT_EQ(run.at("control.2.default"), "0");
  EXPECT_EQ(run.at("control.3.text"), "632.5 Hz") << "the middle of a log range is the geometric mean";
  EXPECT_EQ(run.at("control.1.text"), "On") << "a bypass value >= 0 is on";
  EXPECT_EQ(run.at("control.4.text"), "0");
  // A control number the instance does not have is refused (see the refusals below).
  EXPECT_EQ(runKovaHost("controls " + module() + " --set 7=5").exitCode, 1);
  EXPECT_EQ(runKovaHost("controls " + module() + " --set 2=half").exitCode, 2);
  EXPECT_EQ(runKovaHost("controls " + module() + " --type none").exitCode, 1);
}

TEST(HostCliChunk, TheControlsChunkTravelsThroughFilesIntoAnotherInstance) {
  testsupport::TempDir dir;
  const fs::path saved = dir.path() / "state.chunk";
  const KovaRun written =
      runKovaHost("chunk " + module() + " --set 2=0x7FFFFFFF --set 5=0x7FFFFFFF --write-chunk elck " + quoted(saved));
  ASSERT_EQ(written.exitCode, 0) << written.output;
  EXPECT_EQ(written.at("chunk.count"), "1");
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(written.at("chunk.elck.size"), std::to_string(fs::file_size(saved)));
  EXPECT_EQ(written.at("chunk.elck.size"), "132") << "56 header, 4 magic, 4 doubles of 16 and 2 longs of 12";
  EXPECT_EQ(written.at("chunk.elck.sha256").size(), 64u);

  const KovaRun restored = runKovaHost("controls " + module() + " --read-chunk elck " + quoted(saved));
  ASSERT_EQ(restored.exitCode, 0) << restored.output;
  EXPECT_EQ(restored.at("control.2.text"), "24.0 dB");
  EXPECT_EQ(restored.at("control.5.text"), "On");
  EXPECT_EQ(restored.at("control.1.text"), "Off") << "the master bypass is not in the chunk";
  // Applied after --set: the chunk wins.
  const KovaRun after = runKovaHost("controls " + module() + " --set 2=0 --read-chunk elck " + quoted(saved));
  EXPECT_EQ(after.at("control.2.text"), "24.0 dB");
  const KovaRun reread = runKovaHost("chunk " + module() + " --read-chunk elck " + quoted(saved));
  EXPECT_EQ(reread.at("setchunk.result"), "0");
}

TEST(HostCliChunk, BrokenChunkFilesAreRefusedAndForeignChunksLeaveTheControls) {
  testsupport::TempDir dir;
  const fs::path saved = dir.path() / "state.chunk";
  ASSERT_EQ(runKovaHost("chunk " + module() + " --set 2=0x7FFFFFFF --write-chunk elck " + quoted(saved)).exitCode, 0);
  const std::string bytes = toolstest::fileBytes(saved);
  ASSERT_EQ(bytes.size(), 132u);
  const auto write = [&](const std::string& name, std::string content) {
    const fs::path path = dir.path() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  };
  // Files the host itself refuses: the size field must be the file's length.
  for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
           {"short", bytes.substr(0, 40)}, {"cut", bytes.substr(0, 100)}, {"long", bytes + "xxxx"}}) {
    const KovaRun run = runKovaHost("controls " + module() + " --read-chunk elck " + quoted(write(name, content)));
    EXPECT_EQ(run.exitCode, 1) << name;
  }
  // Chunks the module refuses or reads as empty leave every control as it was. A damaged one is read
  // as empty, answered 0 and ends `chunk` with 0.
  std::string otherMaker = bytes;
  otherMaker[8] ^= 0x20;
  std::string badMagic = bytes;
  badMagic[56] = 0;
  const auto cutTo = [&](std::size_t size) {
    std::string cut = bytes.substr(0, size);
    const auto field = static_cast<std::uint32_t>(size);
    std::memcpy(cut.data(), &field, sizeof field);
    return cut;
  };
  std::string unknownType = bytes;
  unknownType[60] = 'x';
  for (const auto& [name, content, result] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"maker", otherMaker, "-7157"},
           {"magic", badMagic, "0"},
           {"magic only", cutTo(60), "0"},
           {"an entry cut short", cutTo(100), "0"},
           {"an unknown type", unknownType, "0"}}) {
    const fs::path path = write(name, content);
    const KovaRun chunk = runKovaHost("chunk " + module() + " --set 2=-2147483648 --read-chunk elck " + quoted(path));
    EXPECT_EQ(chunk.at("setchunk.result"), result) << name;
    EXPECT_EQ(chunk.exitCode, result == "0" ? 0 : 1) << name;
    const KovaRun controls = runKovaHost("controls " + module() + " --set 2=-2147483648 --read-chunk elck " + quoted(path));
    EXPECT_EQ(controls.at("control.2.text"), "-24.0 dB") << name;
  }
}

// What kova-host refuses, with its exit status and what it says: 2 for a command line it cannot
// read, 1 for what the module cannot do; the output file never appears, not even in part. An output
// that is a file the command reads, under any name, is a command line it cannot carry out: the
// file stays as it was (a copy of the module, so that a command that wrote over it would spoil no
// other test).
TEST(HostCliRefusals, ExitStatusMessageAndNoOutputFile) {
  testsupport::TempDir dir;
  const fs::path saved = dir.path() / "state.chunk";
  ASSERT_EQ(runKovaHost("chunk " + module() + " --write-chunk elck " + quoted(saved)).exitCode, 0);
  std::string otherMaker = toolstest::fileBytes(saved);
  otherMaker[8] ^= 0x20;
  const fs::path foreign = dir.path() / "foreign.chunk";
  std::ofstream(foreign, std::ios::binary) << otherMaker;
  const fs::path cut = dir.path() / "cut.chunk";
  std::ofstream(cut, std::ios::binary) << otherMaker.substr(0, 40);
  const fs::path in = dir.path() / "in.wav";
  ASSERT_TRUE(toolstest::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, std::vector<float>(100, 0.25f)));
  // Render takes mono and stereo files, as vst-host's render does.
  const fs::path surround = dir.path() / "surround.wav";
  ASSERT_TRUE(toolstest::writeSound(surround, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 3, std::vector<float>(300)));
  const fs::path octo = dir.path() / "octo.wav";
  ASSERT_TRUE(toolstest::writeSound(octo, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 8, std::vector<float>(800)));
  const fs::path out = dir.path() / "out";  // the file each case must not leave, with an extension added
  const std::string m = module();
  const std::string q = quoted(out);
  const fs::path copy = dir.path() / "module.so";
  const fs::path resources = dir.path() / "module.so.rsr";
  fs::copy_file(EMBERLINE_KOVA_TEST_MODULE, copy);
  fs::copy_file(std::string(EMBERLINE_KOVA_TEST_MODULE) + ".rsr", resources);
  fs::create_symlink(copy, dir.path() / "link.so");
  fs::create_hard_link(copy, dir.path() / "module.wav");
  fs::create_hard_link(resources, dir.path() / "hard.rsr");
  fs::create_directory(dir.path() / "sub");
  const std::string mc = quoted(copy);
  const std::string never = " never overwrites its input";
  struct Case {
    std::string arguments;
    int exitCode;
    std::string message;
    std::string output;  // the file that must not appear
  };
  std::vector<Case> cases = {
      {"chunk " + mc + " --write-chunk elck " + mc, 2, copy.string() + " is the module; chunk" + never, ""},
      {"chunk module.so --write-chunk elck ./module.so", 2, "./module.so is the module; chunk" + never, ""},
      {"chunk " + mc + " --write-chunk elck link.so", 2, "link.so is the module; chunk" + never, ""},
      {"chunk " + mc + " --write-chunk elck sub/../hard.rsr", 2,
       "sub/../hard.rsr is the module's resource file; chunk" + never, ""},
      {"chunk " + mc + " --read-chunk elck " + quoted(saved) + " --write-chunk elck " + quoted(saved), 2,
       saved.string() + " is the chunk file --read-chunk reads; chunk" + never, ""},
      {"render " + mc + " " + quoted(in) + " module.wav", 2, "module.wav is the module; render" + never, ""},
      {"chunk " + m + " --write-chunk abc " + q, 2, "--write-chunk wants a chunk ID, as `chunk` lists it", ""},
      {"chunk " + m + " --write-chunk All_ " + q, 1,
       out.string() + ": the instance offers no chunk All_; its chunks: elck", ""},
      {"chunk " + m + " --write-chunk elck " + quoted(dir.path() / "no-folder" / "x.chunk"), 1,
       "cannot write chunk elck to " + (dir.path() / "no-folder" / "x.chunk").string(), ""},
      {"chunk " + m + " --read-chunk abcd " + quoted(saved), 1,
       saved.string() + ": the instance offers no chunk abcd; its chunks: elck", ""},
      {"chunk " + m + " --read-chunk elck " + quoted(foreign) + " --write-chunk elck " + q, 1,
       "the module refused " + foreign.string() + " as chunk elck: setchunk.result=-7157", ""},
      {"controls " + m + " --read-chunk elck " + quoted(foreign), 1,
       "the module refused " + foreign.string() + " as chunk elck: setchunk.result=-7157", ""},
      {"controls " + m + " --read-chunk elck " + quoted(cut), 1, cut.string() + " is not a chunk file", ""},
      {"controls " + m + " --read-chunk elck " + quoted(dir.path() / "missing.chunk"), 1,
       "cannot read " + (dir.path() / "missing.chunk").string(), ""},
      {"controls " + m + " --read-chunk elck " + quoted(dir.path()), 1, "cannot read " + dir.path().string(), ""},
      {"controls " + m + " --set 999=5", 1, "--set 999=...: type KTmo has controls 1 to 6", ""},
      {"controls " + m + " --type KTs2 --set 7=0", 1, "--set 7=...: type KTs2 has controls 1 to 6", ""},
      {"controls " + m + " --set 0=5", 2, "--set wants N=VALUE, a control number from 1", ""},
      // Decimal values are signed 32-bit: beyond them is a usage error that names the value, not a
      // value wrapped to the other end of the range.
      {"controls " + m + " --set 6=2147483648", 2, "--set 6=2147483648: 2147483648 is no 32-bit control value", ""},
      {"render " + m + " " + quoted(in) + " " + q + ".wav --set 2=4294967295", 2,
       "--set 2=4294967295: 4294967295 is no 32-bit control value", ".wav"},
      // An option that takes one chunk file is refused when given twice, rather than the first one
      // dropped unseen; nothing is written.
      {"chunk " + m + " --write-chunk elck " + q + ".chunk --write-chunk elck " + q, 2,
       "--write-chunk takes one chunk ID and one file, not also elck " + out.string(), ".chunk"},
      {"chunk " + m + " --write-chunk elck " + q + " --write-chunk elck " + q + ".chunk", 2,
       "--write-chunk takes one chunk ID and one file, not also elck " + out.string() + ".chunk", ""},
      {"controls " + m + " --read-chunk elck " + quoted(saved) + " --read-chunk elck " + quoted(foreign), 2,
       "--read-chunk takes one chunk ID and one file, not also elck " + foreign.string(), ""},
      {"chunk " + m + " --type none", 1, "the module has no type none; its types: KTmo KTs2 KTof", ""},
      {"render " + m + " " + quoted(in) + " " + q + ".wav --rate 44100", 2,
       "--rate 44100 does not match the 48000 Hz of " + in.string(), ".wav"},
      {"render " + m + " " + quoted(in) + " " + q + ".mp4", 2,
       out.string() + ".mp4: the name does not tell a sound format libsndfile writes", ".mp4"},
      {"render " + m + " " + quoted(in) + " " + quoted(in), 2, "is the input file; render never overwrites its input",
       ""},
      {"render " + m + " " + quoted(in) + " " + quoted(dir.path()), 2, "is a folder; render wants the name", ""},
      {"render " + m + " " + quoted(dir.path() / "missing.wav") + " " + q + ".wav", 1,
       "cannot read " + (dir.path() / "missing.wav").string(), ".wav"},
      {"render " + m + " " + quoted(in) + " " + q + ".wav --set 9=0", 1, "--set 9=...: type KTmo has controls 1 to 6",
       ".wav"},
      {"render " + m + " " + quoted(in) + " " + q + ".wav --type none", 1, "the module has no type none", ".wav"},
      {"render " + m + " " + quoted(surround) + " " + q + ".wav", 1,
       surround.string() + " has 3 channels; render takes mono or stereo files", ".wav"},
      {"render " + m + " " + quoted(octo) + " " + q + ".wav --offline", 1,
       octo.string() + " has 8 channels; render takes mono or stereo files", ".wav"},
      {"render " + m + " " + quoted(in) + " " + q + ".wav --type KTof", 1,
       "type KTof renders offline only; render it with --offline", ".wav"},
      {"render " + m + " " + quoted(in) + " " + quoted(dir.path() / "no-folder" / "out.wav"), 1,
       "cannot write " + (dir.path() / "no-folder" / "out.wav").string(), ""},
  };
#if defined(KOVA_HOST_VIEW)
  cases.push_back({"view " + mc + " " + mc, 2, copy.string() + " is the module; view" + never, ""});
#endif
#if defined(KOVA_HOST_EDITOR)
  // Refused before the display is opened: no display needed.
  cases.push_back({"editor " + mc + " " + quoted(resources), 2,
                   resources.string() + " is the module's resource file; editor" + never, ""});
#endif
  const std::string savedBytes = toolstest::fileBytes(saved);
  for (const Case& c : cases) {
    const testsupport::CliRun run = testsupport::runShell(
        "cd " + quoted(dir.path()) + " && " + testsupport::shellQuoted(EMBERLINE_KOVA_HOST_CLI) + " " + c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << '\n' << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << '\n' << run.output;
    const fs::path target = out.string() + c.output;
    EXPECT_FALSE(fs::exists(target)) << c.arguments;
    EXPECT_TRUE(testsupport::partialFilesOf(target).empty()) << c.arguments;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "no-folder"));
  const auto unchanged = [](const fs::path& copied, const std::string& original) {
    return testsupport::runShell("cmp -s " + quoted(copied) + " " + testsupport::shellQuoted(original)).exitCode == 0;
  };
  EXPECT_TRUE(unchanged(copy, EMBERLINE_KOVA_TEST_MODULE)) << "the module changed";
  EXPECT_TRUE(unchanged(resources, std::string(EMBERLINE_KOVA_TEST_MODULE) + ".rsr")) << "the resource file changed";
  EXPECT_EQ(toolstest::fileBytes(saved), savedBytes) << "the chunk file changed";
  for (const char* name : {"module.so", "module.so.rsr", "link.so", "module.wav", "hard.rsr", "state.chunk"})
    EXPECT_TRUE(testsupport::partialFilesOf(dir.path() / name).empty()) << name;
}

// Stopped half way through an output, by a signal or by the file size limit: no partial file stays
// behind, a signal still ends the tool as it would have, and the size limit turns into a message
// that names the file.
TEST(HostCliInterruptedOutput, NoPartialFileAfterASignalOrTheFileSizeLimit) {
  testsupport::TempDir dir;
  // A minute, far more than the render writes before it is stopped.
  const fs::path in = dir.path() / "in.wav";
  ASSERT_TRUE(
      toolstest::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, std::vector<float>(60 * 48000, 0.25f)));
  const std::string tool = EMBERLINE_KOVA_HOST_CLI;
  // AU, since libsndfile writes WAV only where it can seek.
  const fs::path au = dir.path() / "out.au";
  for (const auto& [extra, signal] : {std::pair{"--bypass", SIGINT}, std::pair{"--offline", SIGTERM}}) {
    const testsupport::InterruptedWrite run = testsupport::interruptWhileWriting(
        {tool, "render", EMBERLINE_KOVA_TEST_MODULE, in.string(), au.string(), extra}, au, signal);
    ASSERT_TRUE(run.wrote) << extra;
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal) << extra << ": status " << run.status;
    EXPECT_TRUE(testsupport::partialFilesOf(au).empty()) << extra;
    EXPECT_FALSE(fs::exists(au)) << extra;
  }

  const fs::path wav = dir.path() / "out.wav";
  const fs::path chunk = dir.path() / "state.chunk";
  const std::string quotedTool = testsupport::shellQuoted(tool);
  struct Case {
    std::string command;
    fs::path output;
    std::string message;
  };
  const Case cases[] = {
      {quotedTool + " render " + module() + " " + quoted(in) + " " + quoted(wav), wav, "cannot write " + wav.string()},
      {quotedTool + " render " + module() + " " + quoted(in) + " " + quoted(wav) + " --offline", wav,
       "cannot write " + wav.string()},
      {quotedTool + " chunk " + module() + " --write-chunk elck " + quoted(chunk), chunk,
       "cannot write chunk elck to " + chunk.string()},
  };
  for (const Case& c : cases) {
    // 64 KiB, short of the render's 11 MiB; nothing at all for the chunk.
    const std::string limit = c.output == chunk ? "0" : "64";
    const testsupport::CliRun run = testsupport::runShell("ulimit -f " + limit + "; " + c.command);
    EXPECT_EQ(run.exitCode, 1) << c.command << '\n' << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.command << '\n' << run.output;
    EXPECT_FALSE(fs::exists(c.output)) << c.command;
    EXPECT_TRUE(testsupport::partialFilesOf(c.output).empty()) << c.command;
  }
}

// Both hosts keep one rule: 2 for a command line they cannot read, before anything is loaded; 1
// for a library, a file or a part of the module that is not there. Every message names the tool
// and the command, and a missing file is worded alike in both, in our words rather than the
// loader's or the sound-file library's.
TEST(HostCliRefusals, BothToolsKeepOneExitRuleAndWordTheirMessagesAlike) {
  const testsupport::TempDir dir;
  const fs::path in = dir.path() / "in.wav";
  ASSERT_TRUE(toolstest::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, std::vector<float>(100, 0.25f)));
  const std::string kova = testsupport::shellQuoted(EMBERLINE_KOVA_HOST_CLI);
  const std::string vst = testsupport::shellQuoted(EMBERLINE_VST_HOST_CLI);
  const std::string m = module();
  struct Case {
    std::string command;
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {kova + " info " + m + " --open sideways", 2,
       "kova-host info: --open wants registered, host-open or both, not sideways"},
      {kova + " info", 2, "kova-host info: expected a module library"},
      {kova + " controls " + m + " --cards x", 2, "kova-host controls: --cards"},
      {kova + " info nosuch.so", 1, "kova-host info: cannot load nosuch.so: no such file\n"},
      {vst + " info nosuch.so", 1, "vst-host info: cannot load nosuch.so: no such file\n"},
      {kova + " info " + quoted(dir.path()), 1,
       "kova-host info: cannot load " + dir.path().string() + ": this is a folder"},
      {kova + " info " + testsupport::shellQuoted(EMBERLINE_NOT_A_MODULE), 1,
       std::string("kova-host info: cannot load ") + EMBERLINE_NOT_A_MODULE + ": not a KOVA module"},
      {kova + " render nosuch.so in.wav out.wav", 1, "kova-host render: cannot load nosuch.so: no such file\n"},
      {vst + " render nosuch.so in.wav out.wav", 1, "vst-host render: cannot load nosuch.so: no such file\n"},
      {kova + " render " + m + " nosuch.wav out.wav", 1, "kova-host render: cannot read nosuch.wav: no such file\n"},
      {vst + " render nosuch.so nosuch.wav out.wav", 1, "vst-host render: cannot read nosuch.wav: no such file\n"},
      {kova + " render " + m + " in.wav no-folder/out.wav", 1,
       "kova-host render: cannot write no-folder/out.wav: no such file or directory\n"},
      {kova + " controls " + m + " --type XXXX", 1, "kova-host controls: the module has no type XXXX; its types:"},
      {kova + " controls " + m + " --set 7=0", 1, "kova-host controls: --set 7=...: type KTmo has controls 1 to 6"},
      {kova + " controls " + m + " --read-chunk elck nosuch.chunk", 1,
       "kova-host controls: cannot read nosuch.chunk: no such file\n"},
      // What a command does not take is named and refused before anything loads: loading the module
      // named here, which is not there, would end with 1.
      {kova + " info nosuch.so extra", 2, "kova-host info: unexpected argument extra\n"},
      {kova + " controls nosuch.so extra", 2, "kova-host controls: unexpected argument extra\n"},
      {kova + " info nosuch.so -x", 2, "kova-host info: unknown option -x\n"},
      {kova + " info -v nosuch.so", 2, "kova-host info: unknown option -v\n"},
      {kova + " selectors nosuch.so -x", 2, "kova-host selectors: unknown option -x\n"},
      {kova + " chunk nosuch.so -x", 2, "kova-host chunk: unknown option -x\n"},
      {kova + " render nosuch.so in.wav out.wav -x", 2, "kova-host render: unknown option -x\n"},
      {vst + " info -x nosuch.so", 2, "vst-host info: unknown option -x\n"},
      {kova + " chunk nosuch.so --write-chunk elck .", 2,
       "kova-host chunk: . is a folder; --write-chunk wants the name of the file to write\n"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
#if defined(KOVA_HOST_VIEW)
  all.push_back({kova + " view nosuch.so .", 2, "kova-host view: . is a folder; view wants the name"});
#endif
#if defined(KOVA_HOST_EDITOR)
  all.push_back({kova + " editor nosuch.so .", 2, "kova-host editor: . is a folder; editor wants the name"});
#endif
  for (const Case& c : all) {
    const testsupport::CliRun run = testsupport::runShell("cd " + quoted(dir.path()) + " && " + c.command);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.command << '\n' << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.command << '\n' << run.output;
    EXPECT_EQ(run.output.find("System error"), std::string::npos) << c.command << '\n' << run.output;
    EXPECT_EQ(run.output.find("shared object"), std::string::npos) << c.command << '\n' << run.output;
  }
}

class HostCliRender : public ::testing::Test {
 protected:
  // Two channels of different sines under a ramp, so channels and block edges cannot mix unseen.
  fs::path writeInput(int channels, std::size_t frames) {
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i)
      for (int c = 0; c < channels; ++c)
        samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
            static_cast<float>(0.5 * std::sin(0.01 * static_cast<double>((c + 1) * i)) + 0.2 * double(i) / double(frames));
    const fs::path path = dir.path() / ("in" + std::to_string(channels) + ".wav");
    EXPECT_TRUE(toolstest::writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, channels, samples));
    return path;
  }
  testsupport::TempDir dir;
};

TEST_F(HostCliRender, RealTimeAndOfflineDeliverTheEffectSampleForSampleAtTheInputsLength) {
  const fs::path stereoIn = writeInput(2, 3001);
  const toolstest::SoundData in = toolstest::readSound(stereoIn);
  const double minus24 = std::pow(10.0, -24.0 / 20.0);
  struct Case {
    std::string args;
    int channels;
    double gain;
  };
  const Case cases[] = {
      {"", 1, 1.0},
      {"--quantum 64", 1, 1.0},
      {"--quantum 7", 1, 1.0},
      {"--offline", 1, 1.0},
      {"--type KTs2", 2, 1.0},
      {"--type KTs2 --set 2=-2147483648", 2, minus24},
      {"--offline --set 2=-2147483648 --set 5=0x7FFFFFFF", 1, -minus24},
      {"--bypass --set 2=-2147483648", 1, 1.0},
      {"--offline --bypass --set 2=-2147483648", 1, 1.0},
  };
  for (const Case& c : cases) {
    const fs::path out = dir.path() / "out.wav";
    const KovaRun run = runKovaHost("render " + module() + " " + quoted(stereoIn) + " " + quoted(out) + " " + c.args);
    ASSERT_EQ(run.exitCode, 0) << c.args << '\n' << run.output;
    EXPECT_EQ(run.at("frames"), "3001") << c.args;
    // A mono type hears the first channel of the stereo file.
    EXPECT_EQ(run.at("in.channels"), "2") << c.args;
    EXPECT_EQ(run.at("out.channels"), std::to_string(c.channels)) << c.args;
    EXPECT_EQ(run.at("latency"), "0");
    EXPECT_EQ(run.at("out.nonfinite"), "0");
    const toolstest::SoundData rendered = toolstest::readSound(out);
    ASSERT_EQ(rendered.channels, c.channels) << c.args;
    ASSERT_EQ(rendered.frames(), 3001u) << c.args;
    EXPECT_EQ(rendered.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    double peak = 0.0;
    for (std::size_t i = 0; i < rendered.frames(); ++i)
      for (int ch = 0; ch < c.channels; ++ch) {
        const float expected = static_cast<float>(in.at(i, ch) * c.gain);
        ASSERT_NEAR(rendered.at(i, ch), expected, 1e-6) << c.args << " frame " << i << " channel " << ch;
        peak = std::max(peak, std::fabs(double(rendered.at(i, ch))));
      }
    EXPECT_NEAR(std::stod(run.at("out.peak")), peak, 1e-6) << c.args;
  }
}

// The format follows the output's name as in vst-host; each render says which module, type and mode
// it was and what it wrote, with the levels on both sides.
TEST_F(HostCliRender, TheOutputsFormatFollowsItsNameAndTheRenderSaysWhatItWas) {
  const fs::path in = writeInput(1, 2000);
  struct Case {
    const char* name;
    const char* args;
    int format;
    const char* type;
    const char* mode;
    const char* outChannels;
  };
  const Case cases[] = {
      {"out.flac", "", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "KTmo", "real time", "1"},
      {"out.aiff", "--offline", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "KTof", "offline", "1"},
      {"OUT.WAV", "--type KTs2", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "KTs2", "real time", "2"},
  };
  for (const Case& c : cases) {
    const fs::path out = dir.path() / c.name;
    const KovaRun run = runKovaHost("render " + module() + " " + quoted(in) + " " + quoted(out) + " " + c.args +
                                    " --set 2=-2147483648");
    ASSERT_EQ(run.exitCode, 0) << c.name << '\n' << run.output;
    EXPECT_EQ(readSound(out).format, c.format) << c.name;
    EXPECT_EQ(run.at("module"), EMBERLINE_KOVA_TEST_MODULE);
    EXPECT_EQ(run.at("mode"), c.mode) << c.name;
    EXPECT_EQ(run.at("type"), c.type) << c.name;
    EXPECT_EQ(run.at("input"), in.string());
    EXPECT_EQ(run.at("output"), out.string());
    EXPECT_EQ(run.at("rate"), "48000");
    EXPECT_EQ(run.at("in.channels"), "1") << c.name;
    EXPECT_EQ(run.at("out.channels"), c.outChannels) << c.name;
    // -24 dB of gain, so the output's levels are the input's less 24 dB.
    const double inPeak = std::stod(run.at("in.peak"));
    EXPECT_GT(inPeak, 0.5);
    EXPECT_NEAR(std::stod(run.at("out.peak")), inPeak * std::pow(10.0, -24.0 / 20.0), 1e-4) << c.name;
    EXPECT_NEAR(std::stod(run.at("out.rms_dbfs")) - std::stod(run.at("in.rms_dbfs")), -24.0, 0.02) << c.name;
    EXPECT_EQ(run.at("in.nonfinite"), "0");
  }
  const testsupport::CliRun help =
      testsupport::runShell(testsupport::shellQuoted(EMBERLINE_KOVA_HOST_CLI) + " render --help");
  EXPECT_NE(help.output.find("in the format its extension names"), std::string::npos) << help.output;
  EXPECT_EQ(help.output.find("into a 32-bit float WAV"), std::string::npos) << help.output;
}

// A render reads, renders and writes a chunk at a time, in real time as offline: a long file takes
// no more memory than a short one.
TEST_F(HostCliRender, ALongFileTakesNoMoreMemoryThanAShortOne) {
  const auto input = [&](const std::string& name, std::size_t frames) {
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) samples[i] = static_cast<float>(0.5 * std::sin(0.01 * double(i)));
    const fs::path path = dir.path() / name;
    EXPECT_TRUE(toolstest::writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, samples));
    return path.string();
  };
  const std::string shortInput = input("short.wav", 4800);
  const std::string longInput = input("long.wav", 20 * 48000);
  const std::string out = (dir.path() / "out.wav").string();
  for (const std::string mode : {"--bypass", "--offline"}) {
    const auto peakKilobytes = [&](const std::string& in) {
      const testsupport::ToolRun run =
          testsupport::runTool({EMBERLINE_KOVA_HOST_CLI, "render", EMBERLINE_KOVA_TEST_MODULE, in, out, mode});
      EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << mode << ' ' << in;
      return run.peakKilobytes;
    };
    const long shortPeak = peakKilobytes(shortInput);
    const long longPeak = peakKilobytes(longInput);
    // 20 s of mono held whole, read, rendered and interleaved, would take 11 MB more.
    EXPECT_LT(longPeak - shortPeak, 4 * 1024)
        << mode << ": " << shortPeak << " KB for 0.1 s, " << longPeak << " KB for 20 s";
  }
}

TEST_F(HostCliRender, AStereoTypeHearsAMonoFileOnBothInputs) {
  const fs::path monoIn = writeInput(1, 500);
  const fs::path out = dir.path() / "out.wav";
  ASSERT_EQ(runKovaHost("render " + module() + " " + quoted(monoIn) + " " + quoted(out) + " --type KTs2").exitCode, 0);
  const toolstest::SoundData rendered = toolstest::readSound(out);
  ASSERT_EQ(rendered.channels, 2);
  for (std::size_t i = 0; i < rendered.frames(); ++i) EXPECT_EQ(rendered.at(i, 0), rendered.at(i, 1));
}

TEST_F(HostCliRender, UsageErrors) {
  const fs::path in = writeInput(1, 10);
  const std::string files = " " + quoted(in) + " " + quoted(dir.path() / "o.wav");
  EXPECT_EQ(runKovaHost("render " + module() + " " + quoted(in)).exitCode, 2);
  EXPECT_EQ(runKovaHost("render " + module() + files + " --quantum 0").exitCode, 2);
  EXPECT_EQ(runKovaHost("render " + module() + " /nonexistent.wav " + quoted(dir.path() / "o.wav")).exitCode, 1);
}

// Cards presented with --cards reach the module: query 32 follows them (the mono type takes the
// option of the first family present, the stereo type is a DSP type), every command runs with them,
// and a render with cards equals the render without.
TEST_F(HostCliRender, CardsReachTheModuleAndChangeNoRender) {
  struct Case {
    const char* cards;
    const char* monoQuery32;
  };
  for (const Case& c : {Case{"", "0"}, Case{"21", "1"}, Case{"18:2", "0"}, Case{"26:2,21", "5"}}) {
    const std::string option = *c.cards ? std::string(" --cards ") + c.cards : "";
    const KovaRun info = runKovaHost("info " + module() + option);
    ASSERT_EQ(info.exitCode, 0) << c.cards << '\n' << info.output;
    EXPECT_EQ(info.at("cards"), c.cards);
    EXPECT_EQ(info.at("type.1.query.32"), c.monoQuery32) << c.cards;
    EXPECT_EQ(info.at("type.2.query.32"), "6") << "the general option";
    const KovaRun selectors = runKovaHost("selectors " + module() + option);
    ASSERT_EQ(selectors.exitCode, 0) << selectors.output;
    EXPECT_EQ(selectors.at("lock.leaks"), "0");
  }
  const fs::path in = writeInput(2, 1000);
  for (const char* type : {"KTmo", "KTs2"}) {
    const fs::path plain = dir.path() / "plain.wav";
    const fs::path cards = dir.path() / "cards.wav";
    const std::string files = " " + quoted(in) + " ";
    ASSERT_EQ(runKovaHost("render " + module() + files + quoted(plain) + " --type " + type).exitCode, 0);
    ASSERT_EQ(runKovaHost("render " + module() + files + quoted(cards) + " --type " + type + " --cards 26:2,21,18")
                  .exitCode,
              0);
    const toolstest::SoundData a = toolstest::readSound(plain);
    const toolstest::SoundData b = toolstest::readSound(cards);
    ASSERT_EQ(a.frames(), b.frames());
    for (std::size_t i = 0; i < a.frames(); ++i)
      for (int ch = 0; ch < a.channels; ++ch) ASSERT_EQ(a.at(i, ch), b.at(i, ch)) << type << " frame " << i;
  }
  // A --cards value that cannot be read is a command-line error: nothing is loaded.
  EXPECT_EQ(runKovaHost("info " + module() + " --cards 26:9").exitCode, 2);
  EXPECT_EQ(runKovaHost("controls " + module() + " --cards x").exitCode, 2);
}

// A render with cards runs its instance on a simulated DSP of each kind the library knows: placed,
// its DSP code loaded, the DSP given back when the instance goes; the output is the render without
// cards. An instance without a usable DSP runs on the host's processor, its DSP given back at once.
// A module the host opened with WinPlugInOpen hands no instance to the DSP manager.
TEST_F(HostCliRender, EachInstanceRunsOnADSPOfTheCardsAndGivesItBack) {
  struct Case {
    const char* cards;
    const char* open;  // --open, none when empty
    const char* dsp;
    const char* result;    // "<missing>" when nothing was placed
    const char* released;  // likewise
  };
  const Case cases[] = {
      {"18:2", "", "card 1 dsp 1", "0", "1"},
      {"21", "", "card 1 dsp 1", "0", "1"},
      {"26:2,21", "", "card 1 dsp 1", "0", "1"},
      {"28", "", "card 1 dsp 1", "0", "1"},
      {"31:3", "", "card 1 dsp 1", "0", "1"},
      {"22", "", "none", "-7401", "1"},
      {"", "", "none", "<missing>", "<missing>"},
      {"18:2", "registered", "card 1 dsp 1", "0", "1"},
      {"18:2", "both", "none", "<missing>", "<missing>"},
      {"18:2", "host-open", "none", "<missing>", "<missing>"},
  };
  const fs::path in = writeInput(2, 1000);
  for (const char* type : {"KTs2", "KTmo"}) {
    const fs::path plain = dir.path() / "plain.wav";
    ASSERT_EQ(runKovaHost("render " + module() + " " + quoted(in) + " " + quoted(plain) + " --type " + type).exitCode,
              0);
    const toolstest::SoundData expected = toolstest::readSound(plain);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(type) + " --cards " + c.cards + " --open " + c.open);
      const fs::path out = dir.path() / "cards.wav";
      std::string option = *c.cards ? std::string(" --cards ") + c.cards : "";
      if (*c.open) option += std::string(" --open ") + c.open;
      const KovaRun run =
          runKovaHost("render " + module() + " " + quoted(in) + " " + quoted(out) + " --type " + type + option);
      ASSERT_EQ(run.exitCode, 0) << run.output;
      EXPECT_EQ(run.at("instance.1.dsp"), c.dsp);
      EXPECT_EQ(run.at("instance.1.dsp.result"), c.result);
      EXPECT_EQ(run.at("instance.1.dsp.released"), c.released);
      if (std::string(c.result) == "0") {
        EXPECT_EQ(run.at("instance.1.dsp.code_words"), std::to_string(kovatestmodule::kDSPCodeWords));
      }
      const toolstest::SoundData rendered = toolstest::readSound(out);
      ASSERT_EQ(rendered.frames(), expected.frames());
      for (std::size_t i = 0; i < rendered.frames(); ++i)
        for (int ch = 0; ch < rendered.channels; ++ch) ASSERT_EQ(rendered.at(i, ch), expected.at(i, ch)) << i;
    }
  }
}

}  // namespace

#if defined(KOVA_HOST_VIEW)
namespace {

// The test module keeps views on: its dialog is drawn through the host's view selectors, and a
// drag on the gain slider reaches the process's control.
TEST(HostCliView, DrawsTheDialogAndADragMovesTheGain) {
  const fs::path dir = fs::temp_directory_path() / ("kova-view-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const KovaRun drawn = runKovaHost("view " + module() + " " + quoted(dir / "view.png"));
  ASSERT_EQ(drawn.exitCode, 0) << drawn.output;
  EXPECT_EQ(drawn.at("view.width"), "320");
  EXPECT_EQ(drawn.at("view.height"), "200");
  EXPECT_GT(fs::file_size(dir / "view.png"), 0u);
  EXPECT_FALSE(drawn.has("control.2.value"));

  const KovaRun dragged = runKovaHost("view " + module() + " " + quoted(dir / "dragged.png") + " --drag 40,108,0,-30");
  ASSERT_EQ(dragged.exitCode, 0) << dragged.output;
  ASSERT_TRUE(dragged.has("control.2.value"));
  EXPECT_GT(std::stoll(dragged.at("control.2.value")), 0) << "the gain should rise from 0 dB";
  fs::remove_all(dir);
}

}  // namespace
#endif
