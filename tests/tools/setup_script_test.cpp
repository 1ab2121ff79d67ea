// tools/setup.sh on a machine of stand-ins: the package tools and everything that could change the
// machine's locales only record how they were called. The main job's setup installs what building
// needs and nothing of the tests', and neither setup touches the machine's locales.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/cli.h"
#include "tests/support/temp_settings.h"
#include "tests/tools/cli_run.h"

namespace {

namespace fs = std::filesystem;
using testsupport::shellQuoted;
using toolstest::writeStandIn;

TEST(SetupScript, InstallsWhatEachCommandNeedsAndLeavesTheLocalesAlone) {
  struct Case {
    std::string arguments;
    std::string_view installed;   // a package the setup installs
    std::string_view notInstalled;  // one it leaves out
  };
  const Case cases[] = {
      {"", "libsndfile1-dev", "locales"},
      {"", "g++", "libgtest-dev"},
      {"--tests", "locales", "ardour"},
      {"--tests", "libgtest-dev", "zam-plugins"},
  };
  for (const Case& c : cases) {
    const testsupport::TempDir dir;
    const fs::path log = dir.path() / "calls.log";
    // Root, on a machine where nothing is installed and no comma-decimal locale exists.
    writeStandIn(dir.path(), "id", "echo 0", log);
    writeStandIn(dir.path(), "dpkg-query", "exit 1", log);
    writeStandIn(dir.path(), "apt-get", "exit 0", log);
    writeStandIn(dir.path(), "locale", "echo C", log);
    for (const char* name : {"locale-gen", "localedef", "sed", "sudo"}) writeStandIn(dir.path(), name, "exit 0", log);
    const testsupport::CliRun run =
        testsupport::runShell("PATH=" + shellQuoted(dir.path().string()) + ":\"$PATH\" bash " +
                              shellQuoted(EMBERLINE_SOURCE_DIR "/tools/setup.sh") + " " + c.arguments);
    ASSERT_EQ(run.exitCode, 0) << c.arguments << '\n' << run.output;
    const std::string calls = toolstest::fileBytes(log);
    std::string install;
    for (std::size_t start = calls.find("apt-get install"); start != std::string::npos;
         start = calls.find("apt-get install", start + 1))
      install += calls.substr(start, calls.find('\n', start) - start) + ' ';
    const auto listed = [&install](std::string_view package) {
      return toolstest::contains(install, std::string(" ").append(package).append(" "));
    };
    EXPECT_TRUE(listed(c.installed)) << c.arguments << '\n' << calls;
    EXPECT_FALSE(listed(c.notInstalled)) << c.arguments << '\n' << calls;
    for (const std::string_view change : {"locale-gen", "localedef", "sed ", "locale.gen"})
      EXPECT_FALSE(toolstest::contains(calls, change)) << c.arguments << " ran " << change << '\n' << calls;
  }
}

}  // namespace
