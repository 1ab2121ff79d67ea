// `cmake --install --strip` into a fresh prefix: the plug-ins land in the folder Linux VST 2 hosts
// search, under the names hosts list, linked with full RELRO and immediate binding, and load from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "platform/vsthost/vst_host.h"
#include "tests/support/cli.h"
#include "tests/support/elf_hardening.h"
#include "tests/support/temp_settings.h"

namespace {

namespace fs = std::filesystem;

TEST(Install, PutsTheThreePlugInsIntoLibVstWhereTheyLoad) {
  const testsupport::TempSettingsRoot settings;
  const testsupport::TempDir prefix;
  const std::string command = testsupport::shellQuoted(EMBERLINE_CMAKE) + " --install " +
                              testsupport::shellQuoted(EMBERLINE_BUILD_DIR) + " --strip --prefix " +
                              testsupport::shellQuoted(prefix.path().string());
  const testsupport::CliRun install = testsupport::runShell(command);
  ASSERT_EQ(install.exitCode, 0) << command << "\n" << install.output;

  // The folder Debian's VST 2 packages use, which Audacity and Ardour both scan.
  const fs::path folder = prefix.path() / "lib" / "vst";
  ASSERT_TRUE(fs::is_directory(folder));
  std::set<std::string> installed;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) installed.insert(entry.path().filename());
  const std::set<std::string> expected{"VOQ Emberline2.so", "VOQ Emberline.so", "VOQ Emberlet.so"};
  EXPECT_EQ(installed, expected);

  for (const std::string& file : installed) {
    SCOPED_TRACE(file);
    const fs::path path = folder / file;
    vsthost::Host fromInstall;
    ASSERT_TRUE(fromInstall.load(path)) << fromInstall.error();
    vsthost::Host fromBuild;
    ASSERT_TRUE(fromBuild.load(fs::path(EMBERLINE_VST_DIR) / path.filename())) << fromBuild.error();
    EXPECT_EQ(fromInstall.effect()->uniqueID, fromBuild.effect()->uniqueID);
    EXPECT_EQ(fromInstall.effect()->numParams, fromBuild.effect()->numParams);
    EXPECT_EQ(fromInstall.effectName(), fromBuild.effectName());
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::others_read, fs::perms::others_read);
    const testsupport::Hardening hardening = testsupport::hardeningOf(path);
    EXPECT_TRUE(hardening.relro);
    EXPECT_TRUE(hardening.bindNow);
  }
}

}  // namespace
