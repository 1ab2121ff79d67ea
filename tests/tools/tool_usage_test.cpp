// The command-line tools asked for help (--help or -h): they print how to use them and do nothing
// else, least of all create a folder named after the option; without what they need, or with an
// option they do not know, they print the usage and exit 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/cli.h"
#include "tests/support/temp_settings.h"

namespace {

using testsupport::shellQuoted;

TEST(ToolUsage, HelpPrintsTheUsageAndWritesNothing) {
  struct Case {
    std::string tool;
    std::string arguments;
    int exitCode;
    std::string_view text;
  };
  const std::string snapshots = shellQuoted(EMBERLINE_EDITOR_SNAPSHOTS);
  const std::string artwork = shellQuoted(EMBERLINE_RENDER_ARTWORK);
  const std::string host = shellQuoted(EMBERLINE_VST_HOST_CLI);
  const std::string ardourCheck = "bash " + shellQuoted(EMBERLINE_SOURCE_DIR "/tools/ardour_check.sh");
#ifdef EMBERLINE_KOVA_HOST_CLI
  const std::string kovaHost = shellQuoted(EMBERLINE_KOVA_HOST_CLI);
#endif
#ifdef EMBERLINE_SIDE_BY_SIDE_BENCH
  const std::string sideBySide = shellQuoted(EMBERLINE_SIDE_BY_SIDE_BENCH);
#endif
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
#endif
  };
  for (const Case& c : cases) {
    const testsupport::TempDir dir;
    const testsupport::CliRun run =
        testsupport::runShell("cd " + shellQuoted(dir.path().string()) + " && " + c.tool + " " + c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.tool << " " << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.text), std::string::npos) << c.tool << " " << c.arguments << "\n" << run.output;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.tool << " " << c.arguments;
  }
}

}  // namespace
