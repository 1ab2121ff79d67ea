// vst-host run as a person runs it, on the test plug-in library.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/cli.h"
#include "tests/support/damaged_libraries.h"
#include "tests/support/temp_settings.h"

namespace {

using testsupport::CliRun;
using testsupport::runCli;
using testsupport::shellQuoted;

// Each expected line only has to appear somewhere in the output; order is not checked. Names
// appear cut to 63 characters by the host, and the 16-byte chunk is the bank form: tag, two floats
// and the program.
TEST(VstHostCli, InfoPrintsWhatThePlugInTellsAHost) {
  const CliRun run = runCli("info " + shellQuoted(EMBERLINE_TEST_PLUGIN) + " --rate 48000 --block 256");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string_view expectedLines[] = {
      "sample rate: 48000\n",
      "block size: 256\n",
      "effect name: Emberline Test Plug-in\n",
      "product: Emberline Test\n",
      "vendor: VOQ-tonesmith\n",
      "vendor version: 1234\n",
      "unique id: EmTp (1164792944)\n",
      "category: 1 (effect)\n",
      "inputs: 2\n",
      "outputs: 2\n",
      "flags: 0x1031 (editor: yes, replacing: yes, double replacing: yes, program chunks: yes)\n",
      "latency: 0 samples\n",
      "parameters: 2\n",
      "  0: name \"Output gain applied to every channel after the whole processing\" label \"x\" display \"1.00\" "
      "value 0.5\n",
      "  1: name \"Polarity of the right channel, inverted when switched on, for c\" label \"\" display \"normal\" "
      "value 0\n",
      "programs: 3\n",
      "  0: \"Init\"\n",
      "  1: \"Warm\"\n",
      "  2: \"A program whose name runs on far beyond every bound that a host\"\n",
      "chunk size: 16 bytes\n",
  };
  for (const std::string_view line : expectedLines)
    EXPECT_NE(run.output.find(line), std::string::npos) << "missing: " << line << "in:\n" << run.output;
  // No output may mention a warning, and there must be no index 3 line, which would mean the
  // listing ran past the three programs.
  EXPECT_EQ(run.output.find("warning"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("  3: "), std::string::npos) << run.output;
}

// Load failures exit with 1 and argument mistakes with 2. The message is matched as a substring of
// the combined output.
TEST(VstHostCli, FailuresExitNonZeroWithAReason) {
  struct Case {
    std::string arguments;
    int exitCode;
    std::string_view message;
  };
  const Case cases[] = {
      {"info /nonexistent/plugin.so", 1, "cannot load /nonexistent/plugin.so"},
      // A bare name is a file here, not a library the loader would search for.
      {"info libm.so.6", 1, "cannot load libm.so.6: no such file"},
      {"info /", 1, "cannot load /: this is a folder"},
      {"", 2, "usage:"},
      {"frobnicate x.so", 2, "unknown command frobnicate"},
      {"info", 2, "expected one plug-in library"},
      {"info " + shellQuoted(EMBERLINE_TEST_PLUGIN) + " --rate fast", 2, "--rate wants a positive number"},
      // The same range as render: no rate a plug-in could not hold.
      {"info " + shellQuoted(EMBERLINE_TEST_PLUGIN) + " --rate 0", 2,
       "--rate wants a positive number of Hz up to 1000000"},
      {"info " + shellQuoted(EMBERLINE_TEST_PLUGIN) + " --rate inf", 2,
       "--rate wants a positive number of Hz up to 1000000"},
      {"info " + shellQuoted(EMBERLINE_TEST_PLUGIN) + " --rate 1e39", 2,
       "--rate wants a positive number of Hz up to 1000000"},
      {"info " + shellQuoted(EMBERLINE_TEST_PLUGIN) + " --block 0", 2, "--block wants a positive whole number"},
      {"info " + shellQuoted(EMBERLINE_TEST_PLUGIN) + " --block", 2, "needs a value"},
      {"info " + shellQuoted(EMBERLINE_TEST_PLUGIN) + " --speed 2", 2, "unknown option --speed"},
  };
  // Each case is a separate run, and exit code and message are checked independently, so one
  // failure does not hide the other.
  for (const Case& c : cases) {
    const CliRun run = runCli(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
  }
}

// An interrupted copy of a plug-in used to kill vst-host inside the loader.
TEST(VstHostCli, ALibraryCutShortIsRefusedWithAReason) {
  // Damaged copies of the test plug-in go into a temporary folder. Each must give exit code 1 and
  // its own reason, not a crash.
  const testsupport::TempDir dir;
  for (const testsupport::DamagedLibrary& library :
       testsupport::writeDamagedLibraries(EMBERLINE_TEST_PLUGIN, dir.path())) {
    const CliRun run = runCli("info " + shellQuoted(library.path.string()));
    EXPECT_EQ(run.exitCode, 1) << library.what << "\n" << run.output;
    EXPECT_NE(run.output.find(library.reason), std::string::npos) << library.what << "\n" << run.output;
  }
}

}  // namespace
