// vst-host stopped half way through writing an output, by a signal or by the file size limit: no
// partial file stays behind, a signal still ends the tool as it would have, and the size limit
// turns into a message that names the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/spawned_tool.h"
#include "tests/support/temp_settings.h"
#include "tests/tools/cli_run.h"

namespace {

using namespace toolstest;
namespace fs = std::filesystem;

class InterruptedOutput : public ::testing::Test {
 protected:
  // A second of stereo makes more output than a pipe holds, so a writer into an unread FIFO blocks.
  fs::path input() {
    const fs::path path = dir.path() / "in.wav";
    if (!fs::exists(path)) {
      EXPECT_TRUE(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, std::vector<float>(96000, 0.25f)));
    }
    return path;
  }

  testsupport::TempSettingsRoot settings;
  testsupport::TempDir dir;
};

TEST_F(InterruptedOutput, ASignalRemovesThePartialFileAndEndsTheTool) {
  // AU, since libsndfile writes WAV only where it can seek.
  const fs::path out = dir.path() / "out.au";
  const std::string tool = EMBERLINE_VST_HOST_CLI;
  struct Case {
    std::vector<std::string> arguments;
    int signal;
  };
  const Case cases[] = {
      {{tool, "make-test-signal", out.string()}, SIGINT},
      {{tool, "make-test-signal", out.string()}, SIGTERM},
      {{tool, "make-test-signal", out.string()}, SIGHUP},
      {{tool, "render", EMBERLINE_TEST_PLUGIN, input().string(), out.string()}, SIGTERM},
      {{tool, "render", EMBERLINE_TEST_PLUGIN, input().string(), out.string(), "--double"}, SIGINT},
  };
  for (const Case& c : cases) {
    const std::string what = c.arguments[1] + " " + strsignal(c.signal);
    const fs::path partial = out.string() + ".partial";
    const testsupport::InterruptedWrite run = testsupport::interruptWhileWriting(c.arguments, partial, c.signal);
    ASSERT_TRUE(run.wrote) << what;
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signal) << what << ": status " << run.status;
    EXPECT_FALSE(fs::exists(fs::symlink_status(partial))) << what;
    EXPECT_FALSE(fs::exists(out)) << what;
    fs::remove(partial);
  }
}

TEST_F(InterruptedOutput, TheFileSizeLimitIsAFailedWriteThatNamesTheFile) {
  const fs::path out = dir.path() / "out.wav";
  const std::string tool = shellQuoted(EMBERLINE_VST_HOST_CLI);
  const std::string commands[] = {
      tool + " make-test-signal " + quoted(out),
      tool + " render " + shellQuoted(EMBERLINE_TEST_PLUGIN) + " " + quoted(input()) + " " + quoted(out),
  };
  for (const std::string& command : commands) {
    // 64 KiB, well short of either output.
    const CliRun run = testsupport::runShell("ulimit -f 64; " + command);
    EXPECT_EQ(run.exitCode, 1) << command << '\n' << run.output;
    EXPECT_TRUE(contains(run.output, ": cannot write " + out.string() + ": ")) << command << '\n' << run.output;
    EXPECT_FALSE(fs::exists(out)) << command;
    EXPECT_FALSE(fs::exists(out.string() + ".partial")) << command;
  }
}

}  // namespace
