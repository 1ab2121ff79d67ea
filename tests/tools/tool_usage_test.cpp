// The command-line tools asked for help (--help or -h): they print how to use them and do nothing
// else, least of all create a folder named after the option; without what they need, or with an
// option they do not know, they print the usage and exit 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/cli.h"
#include "tests/support/temp_settings.h"

namespace {

using testsupport::shellQuoted;

// Each case runs one command inside a fresh empty folder and checks three things: the exit code (0
// when help is asked for, 2 for a refusal), that the expected text appears somewhere in the
// combined output, and that the folder is still empty afterwards. The last check is what catches a
// tool that took --help, -h or help for the name of its output folder.
TEST(ToolUsage, HelpPrintsTheUsageAndWritesNothing) {
  // tool is a complete shell word or words, already quoted, so that a script can carry its bash
  // prefix; text is a substring looked for in the output, not the whole of it, so usage lines may
  // go on past it.
  struct Case {
    std::string tool;
    std::string arguments;
    int exitCode;
    std::string text;
  };
  // Each path is shell-quoted once here, so that a build or source directory containing spaces
  // still reaches the shell as a single word in every case that uses it.
  const std::string snapshots = shellQuoted(EMBERLINE_EDITOR_SNAPSHOTS);
  const std::string artwork = shellQuoted(EMBERLINE_RENDER_ARTWORK);
  const std::string host = shellQuoted(EMBERLINE_VST_HOST_CLI);
  // The scripts are run through bash instead of being executed directly, so their file mode does
  // not matter.
  const std::string ardourCheck = "bash " + shellQuoted(EMBERLINE_SOURCE_DIR "/tools/ardour_check.sh");
  const std::string runScript = "bash " + shellQuoted(EMBERLINE_SOURCE_DIR "/tools/run.sh");
  const std::string testScript = "bash " + shellQuoted(EMBERLINE_SOURCE_DIR "/tools/test.sh");
  const std::string setupScript = "bash " + shellQuoted(EMBERLINE_SOURCE_DIR "/tools/setup.sh");
  const std::string withXvfb = "bash " + shellQuoted(EMBERLINE_SOURCE_DIR "/tools/with_xvfb.sh");
  const std::string checkLayout = "bash " + shellQuoted(EMBERLINE_SOURCE_DIR "/tools/check_layout.sh");
  const std::string soundSamples = shellQuoted(EMBERLINE_SOUND_SAMPLES);
#ifdef EMBERLINE_KOVA_HOST_CLI
  const std::string kovaHost = shellQuoted(EMBERLINE_KOVA_HOST_CLI);
#endif
#ifdef EMBERLINE_SIDE_BY_SIDE_BENCH
  const std::string sideBySide = shellQuoted(EMBERLINE_SIDE_BY_SIDE_BENCH);
#endif
  // An empty arguments string runs the tool with nothing after it, which each tool given such a
  // case must refuse with 2 and its usage.
  const Case cases[] = {
      {snapshots, "--help", 0, "usage: editor-snapshots [--edition"},
      {snapshots, "--edition emberlet --help", 0, "usage: editor-snapshots"},
      {snapshots, "-x", 2, "usage: editor-snapshots"},
      {snapshots, "", 2, "usage: editor-snapshots"},
      {artwork, "--help", 0, "usage: render-artwork [--edition"},
      {artwork, "--sheets --help", 0, "usage: render-artwork"},
      {artwork, "--bogus", 2, "usage: render-artwork"},
      {host, "--help", 0, "usage:\n  vst-host info"},
      {host, "render --help", 0, "usage: vst-host render PLUGIN.so IN.wav OUT.wav"},
      {host, "make-test-signal --help", 0, "usage: vst-host make-test-signal OUT.wav"},
      // -h is --help everywhere.
      {snapshots, "-h", 0, "usage: editor-snapshots [--edition"},
      {artwork, "-h", 0, "usage: render-artwork [--edition"},
      {host, "-h", 0, "usage:\n  vst-host info"},
      {host, "render -h", 0, "usage: vst-host render PLUGIN.so IN.wav OUT.wav"},
      {ardourCheck, "-h", 0, "usage: tools/ardour_check.sh PLUGIN.so"},
      {ardourCheck, "--help", 0, "usage: tools/ardour_check.sh PLUGIN.so"},
      {ardourCheck, "", 2, "usage: tools/ardour_check.sh PLUGIN.so"},
      {ardourCheck, "a.so b c", 2, "usage: tools/ardour_check.sh PLUGIN.so"},
      // The scripts answer -h without building, installing or rendering anything, and name what
      // they do not take.
      {ardourCheck, "--bogus", 2, "ardour_check.sh: unknown option --bogus\nusage:"},
      {runScript, "-h", 0, "usage: tools/run.sh\n"},
      {runScript, "--help", 0, "usage: tools/run.sh\n"},
      {runScript, "--bogus", 2, "run.sh: unknown option --bogus\nusage: tools/run.sh"},
      {testScript, "-h", 0, "usage: tools/test.sh\n"},
      {testScript, "--bogus", 2, "test.sh: unknown option --bogus\nusage: tools/test.sh"},
      {setupScript, "--help", 0, "usage: tools/setup.sh [--tests]\n"},
      {setupScript, "--bogus", 2, "setup.sh: unknown option --bogus\nusage: tools/setup.sh"},
      {setupScript, "everything", 2, "setup.sh: takes no arguments but --tests, not everything"},
      {withXvfb, "-h", 0, "COMMAND [ARGS...]\n"},
      {withXvfb, "--bogus", 2, "with_xvfb.sh: unknown option --bogus"},
      {checkLayout, "-h", 0, "usage: tools/check_layout.sh\n"},
      {checkLayout, "--bogus", 2, "check_layout.sh: unknown option --bogus\nusage: tools/check_layout.sh"},
      {checkLayout, "extra", 2, "check_layout.sh: takes no arguments, not extra\nusage: tools/check_layout.sh"},
      {soundSamples, "-h", 0, "usage:\n  sound-samples pad IN OUT --frames N"},
      {soundSamples, "compare a.wav b.wav --bogus", 2, "sound-samples compare: unknown option --bogus"},
      // "help" asks for help here as it does of vst-host, rather than naming the output folder.
      {snapshots, "help", 0, "usage: editor-snapshots [--edition"},
      {artwork, "help", 0, "usage: render-artwork [--edition"},
      {snapshots, "-x out", 2, "editor-snapshots: unknown option -x"},
      {snapshots, "--edition nope out", 2, "editor-snapshots: --edition wants emberline2, emberline or emberlet, not nope"},
      {snapshots, "--edition", 2, "editor-snapshots: --edition needs a value"},
      {snapshots, "one two", 2, "editor-snapshots: one output folder, not one and two"},
      {artwork, "--edition nope out", 2, "render-artwork: --edition wants emberline2, emberline or emberlet, not nope"},
      {artwork, "--sheets", 2, "render-artwork: expected an output folder"},
#ifdef EMBERLINE_KOVA_HOST_CLI
      {kovaHost, "-h", 0, "usage:\n  kova-host info"},
      {kovaHost, "chunk -h", 0, "usage: kova-host chunk MODULE.so"},
      {kovaHost, "render --help", 0, "usage: kova-host render MODULE.so IN.wav OUT.wav"},
#endif
#ifdef EMBERLINE_SIDE_BY_SIDE_BENCH
      {sideBySide, "--help", 0, "usage: side_by_side_bench [--rounds N]"},
      {sideBySide, "-h", 0, "usage: side_by_side_bench [--rounds N]"},
      {sideBySide, "--bogus", 2, "usage: side_by_side_bench [--rounds N]"},
      {sideBySide, "--rounds", 2, "usage: side_by_side_bench [--rounds N]"},
      {sideBySide, "--rounds 0", 2, "usage: side_by_side_bench [--rounds N]"},
      {sideBySide, "--bogus 3", 2, "side_by_side_bench: unknown option --bogus"},
      {sideBySide, "--frames x", 2, "side_by_side_bench: --frames wants a whole number from 1, not x"},
#endif
  };
  // The fixed table is copied into a vector so that cases built at run time from the benchmark
  // program list can be appended to it.
  std::vector<Case> all(std::begin(cases), std::end(cases));
#ifdef EMBERLINE_BENCH_PROGRAMS
  // The Google Benchmark programs: our usage with Google Benchmark's options, and their refusals.
  std::string_view programs = EMBERLINE_BENCH_PROGRAMS;
  // EMBERLINE_BENCH_PROGRAMS is a list of paths separated by '|'. Each pass takes the text up to
  // the next '|', or all of it when there is none, then drops that text and its separator. For
  // "a|b": program "a", 2 characters removed, leaving "b"; then program "b", and min(1, 2) removes
  // 1, leaving nothing, which ends the loop without reading past the end.
  while (!programs.empty()) {
    const std::string_view program = programs.substr(0, programs.find('|'));
    programs.remove_prefix(std::min(programs.size(), program.size() + 1));
    // The expected usage names the program by its file name alone, so the expected text is built
    // from filename() rather than the full path.
    const std::string name = std::filesystem::path(program).filename().string();
    const std::string quotedProgram = shellQuoted(program);
    all.push_back({quotedProgram, "-h", 0, "usage: " + name + " [--benchmark_filter=REGEX]"});
    all.push_back({quotedProgram, "--bogus", 2, name + ": unknown option --bogus\nusage: " + name});
  }
#endif
  for (const Case& c : all) {
    // A new TempDir for each case keeps a stray file from one case from failing a later case's
    // emptiness check, and the cd makes any relative output land inside it.
    const testsupport::TempDir dir;
    const testsupport::CliRun run =
        testsupport::runShell("cd " + shellQuoted(dir.path().string()) + " && " + c.tool + " " + c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.tool << " " << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.text), std::string::npos) << c.tool << " " << c.arguments << "\n" << run.output;
    // is_empty on the working folder is the check that fails when a tool created anything, for
    // instance a folder named after an option.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.tool << " " << c.arguments;
  }
}

}  // namespace
