// vst-host stopped half way through writing an output, by a signal or by the file size limit: no
// partial file stays behind, a signal still ends the tool as it would have, and the size limit
// turns into a message that names the file. Two runs that write one name at once both succeed, and
// the name holds the whole output of one of them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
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
  // A minute of stereo, far more than a render writes before it is stopped.
  fs::path input() {
    const fs::path path = dir.path() / "in.wav";
    if (!fs::exists(path)) {
      EXPECT_TRUE(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, std::vector<float>(60 * 96000, 0.25f)));
    }
    return path;
  }

  testsupport::TempSettingsRoot settings;
  testsupport::TempDir dir;
};

// Read whole at once: outputs of many megabytes, a byte at a time, take seconds in a checked build.
std::string contentsOf(const fs::path& path) {
  std::error_code failure;
  std::string bytes(fs::file_size(path, failure), '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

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
    const testsupport::InterruptedWrite run = testsupport::interruptWhileWriting(c.arguments, out, c.signal);
    ASSERT_TRUE(run.wrote) << what;
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signal) << what << ": status " << run.status;
    EXPECT_TRUE(testsupport::partialFilesOf(out).empty()) << what;
    EXPECT_FALSE(fs::exists(out)) << what;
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
    EXPECT_TRUE(testsupport::partialFilesOf(out).empty()) << command;
  }
}

TEST_F(InterruptedOutput, TwoRunsWritingOneNameAtOnceLeaveTheWholeOutputOfOne) {
  const std::string tool = EMBERLINE_VST_HOST_CLI;
  const std::string in = input().string();
  struct Case {
    std::string_view what;
    std::vector<std::string> first;  // the output's name last
    std::vector<std::string> second;
  };
  const Case cases[] = {
      {"make-test-signal",
       {tool, "make-test-signal", "--seconds", "20"},
       {tool, "make-test-signal", "--seconds", "15"}},
      {"render",
       {tool, "render", EMBERLINE_TEST_PLUGIN, in},
       {tool, "render", EMBERLINE_TEST_PLUGIN, in, "--set", "0=1"}},
  };
  const auto withOutput = [](std::vector<std::string> arguments, const fs::path& output) {
    arguments.push_back(output.string());
    return arguments;
  };
  for (const Case& c : cases) {
    const fs::path firstAlone = dir.path() / "first.wav";
    const fs::path secondAlone = dir.path() / "second.wav";
    ASSERT_EQ(testsupport::runTool(withOutput(c.first, firstAlone)).status, 0) << c.what;
    ASSERT_EQ(testsupport::runTool(withOutput(c.second, secondAlone)).status, 0) << c.what;
    const std::string firstBytes = contentsOf(firstAlone);
    const std::string secondBytes = contentsOf(secondAlone);
    ASSERT_NE(firstBytes, secondBytes) << c.what;

    // The second starts while the first is writing.
    const fs::path same = dir.path() / "same.wav";
    testsupport::PartialFileWatch watch(same);
    const pid_t first = testsupport::spawnTool(withOutput(c.first, same));
    int firstStatus = -1;
    const bool overlapping =
        watch.waitUntilWriting(first, firstStatus) == testsupport::PartialFileWatch::Outcome::Writing;
    const pid_t second = testsupport::spawnTool(withOutput(c.second, same));
    int secondStatus = -1;
    if (overlapping) ::waitpid(first, &firstStatus, 0);
    ::waitpid(second, &secondStatus, 0);
    ASSERT_TRUE(overlapping) << c.what << ": the first run ended before the second began, status " << firstStatus;

    EXPECT_EQ(firstStatus, 0) << c.what;
    EXPECT_EQ(secondStatus, 0) << c.what;
    const std::string written = contentsOf(same);
    EXPECT_TRUE(written == firstBytes || written == secondBytes)
        << c.what << ": " << written.size() << " bytes, the runs alone wrote " << firstBytes.size() << " and "
        << secondBytes.size();
    EXPECT_TRUE(testsupport::partialFilesOf(same).empty()) << c.what;
    for (const fs::path& file : {firstAlone, secondAlone, same}) fs::remove(file);
  }
}

}  // namespace
