// tools/ardour_check.sh on a machine of stand-ins where Ardour is missing: whatever is wrong with
// its arguments, and -h or --help wherever it stands, is answered before it installs, renders or
// compares anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/cli.h"
#include "tests/support/temp_settings.h"
#include "tests/tools/cli_run.h"

namespace {

namespace fs = std::filesystem;
using testsupport::shellQuoted;

struct Case {
  std::string arguments;  // PLUGIN stands for a plug-in library that exists
  int exitCode;
  std::string text;
};

// Runs the script on a machine whose Ardour, package tools and sox are stand-ins that log any call,
// in a build folder that holds the real vst-host and sound-samples when withTools is set; checks
// that the script answered as the case says and called none of the stand-ins.
void expectAnswerBeforeAnythingRuns(const Case& c, bool withTools) {
  const testsupport::TempDir dir;
  const fs::path standIns = dir.path() / "bin";
  const fs::path build = dir.path() / "build";
  fs::create_directories(standIns);
  fs::create_directories(build / "bin");
  if (withTools) {
    fs::create_symlink(EMBERLINE_VST_HOST_CLI, build / "bin" / "vst-host");
    fs::create_symlink(EMBERLINE_SOUND_SAMPLES, build / "bin" / "sound-samples");
  }
  const fs::path log = dir.path() / "calls.log";
  toolstest::writeStandIn(standIns, "dpkg-query", "exit 1", log);
  for (const char* name : {"apt-get", "sudo", "ardour7-lua", "sox"}) toolstest::writeStandIn(standIns, name, "exit 0", log);
  std::string arguments = c.arguments;
  if (const auto at = arguments.find("PLUGIN"); at != std::string::npos)
    arguments.replace(at, 6, shellQuoted(EMBERLINE_TEST_PLUGIN));
  const testsupport::CliRun run =
      testsupport::runShell("cd " + shellQuoted(dir.path().string()) + " && PATH=" + shellQuoted(standIns.string()) +
                            ":\"$PATH\" EMBERLINE_BUILD=" + shellQuoted(build.string()) + " bash " +
                            shellQuoted(EMBERLINE_SOURCE_DIR "/tools/ardour_check.sh") + " " + arguments);
  std::string expected = c.text;
  if (const auto at = expected.find("BUILD"); at != std::string::npos) expected.replace(at, 5, build.string());
  EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << '\n' << run.output;
  EXPECT_TRUE(toolstest::contains(run.output, expected)) << c.arguments << '\n' << run.output;
  EXPECT_EQ(toolstest::fileBytes(log), "") << c.arguments;
}

TEST(ArdourCheckScript, AnswersItsArgumentsBeforeInstallingOrRendering) {
  const Case cases[] = {
      {"PLUGIN --help", 0, "usage: tools/ardour_check.sh PLUGIN.so"},
      {"PLUGIN 0=0.5 -h", 0, "usage: tools/ardour_check.sh PLUGIN.so"},
      {"PLUGIN -x", 2, "ardour_check.sh: unknown option -x\nusage:"},
      {"PLUGIN 0=0.5 extra", 2, "ardour_check.sh: takes a plug-in library and a parameter list, not also extra"},
      {"missing.so", 2, "ardour_check.sh: no readable plug-in library at missing.so"},
      {".", 2, "ardour_check.sh: no readable plug-in library at ."},
      {"PLUGIN 0=1.5", 2, "from 0 to 1, not 0=1.5"},
      // A comma for the decimal point splits the list.
      {"PLUGIN 3=0,5", 2, "from 0 to 1, not 5"},
      {"PLUGIN volume=1", 2, "from 0 to 1, not volume=1"},
      // An empty item is a typo, wherever it stands, not a parameter to leave out.
      {"PLUGIN 0=0.5,,1=1", 2, "ardour_check.sh: the parameter list 0=0.5,,1=1 has an empty item"},
      {"PLUGIN 0=0.5,", 2, "ardour_check.sh: the parameter list 0=0.5, has an empty item"},
      {"PLUGIN ,0=0.5", 2, "ardour_check.sh: the parameter list ,0=0.5 has an empty item"},
      {"PLUGIN ,", 2, "ardour_check.sh: the parameter list , has an empty item"},
      // Arguments it takes, in a build folder without the tools: that is told, still before Ardour.
      {"PLUGIN 0=0.25,12=1,3=.5e-1", 1, "ardour_check.sh: no BUILD/bin/vst-host: build it with tools/run.sh"},
  };
  for (const Case& c : cases) expectAnswerBeforeAnythingRuns(c, false);
}

// The plug-in's parameter count, as vst-host reads it, bounds the indices: Ardour given one past the
// last crashes rather than refusing it.
TEST(ArdourCheckScript, RefusesAParameterThePluginDoesNotHaveBeforeRunningArdour) {
  const Case cases[] = {
      {"PLUGIN 2=0.5", 2, "ardour_check.sh: the plug-in has parameters 0 to 1, not 2 (in 2=0.5)"},
      {"PLUGIN 0=0.5,1=1,48=0.5", 2, "ardour_check.sh: the plug-in has parameters 0 to 1, not 48 (in 48=0.5)"},
      {"PLUGIN 999999999=0", 2, "ardour_check.sh: the plug-in has parameters 0 to 1, not 999999999"},
  };
  for (const Case& c : cases) expectAnswerBeforeAnythingRuns(c, true);
}

}  // namespace
