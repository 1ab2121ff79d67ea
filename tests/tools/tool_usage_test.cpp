// The command-line tools asked for help: they print how to use them and do nothing else, least of
// all create a folder named after the option.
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
