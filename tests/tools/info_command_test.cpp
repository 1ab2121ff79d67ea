// vst-host info on a plug-in that shows hosts one program and keeps a bank of its own.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_settings.h"
#include "tests/tools/cli_run.h"

namespace {

using namespace toolstest;

TEST(Info, TellsThatHostsSeeOneProgramAndTheListIsThePlugInsBank) {
  const testsupport::TempSettingsRoot settings;
  const CliRun run = runCli("info " + shellQuoted(EMBERLINE_EMBERLINE2));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string_view expectedLines[] = {
      "programs: 1 (what hosts see: one program; the plug-in switches programs itself)\n",
      "bank: 30 programs, the plug-in's own, listed by the names it gives for each index",
      "  0: \"Default\"\n",
      "  29: \"",
  };
  for (const std::string_view line : expectedLines) EXPECT_TRUE(contains(run.output, line)) << line << run.output;
  EXPECT_FALSE(contains(run.output, "  30: \"")) << run.output;
}

}  // namespace
