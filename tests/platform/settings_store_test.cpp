// The per-user settings store and the whole-file helpers under it.
#include "platform/settings/settings_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/atomic_file.h"
#include "tests/platform/scoped_env.h"
#include "tests/support/temp_settings.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> folderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SettingsRoot, FirstOfTheOverrideTheConfigFolderAndHomeWins) {
  const testsupport::TempSettingsRoot restoresOverride;
  struct Case {
    const char* settingsRoot;
    const char* configHome;
    const char* home;
    fs::path expected;
  };
  const Case cases[] = {
      {"/tmp/override", "/tmp/config", "/tmp/home", "/tmp/override"},
      {nullptr, "/tmp/config", "/tmp/home", "/tmp/config/VOQ-tonesmith"},
      {"", "/tmp/config", "/tmp/home", "/tmp/config/VOQ-tonesmith"},
      {nullptr, nullptr, "/tmp/home", "/tmp/home/.config/VOQ-tonesmith"},
      {nullptr, "", "/tmp/home", "/tmp/home/.config/VOQ-tonesmith"},
      {nullptr, nullptr, nullptr, fs::path()},
  };
  for (const Case& c : cases) {
    const testsupport::ScopedEnv root("VOQ_SETTINGS_ROOT", c.settingsRoot);
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
    const testsupport::ScopedEnv home("HOME", c.home);
    EXPECT_EQ(settings::settingsRoot(), c.expected) << c.expected;
  }
}

TEST(SettingsRoot, WithoutAnyHomeNothingIsStored) {
  const testsupport::TempSettingsRoot restoresOverride;
  const testsupport::ScopedEnv root("VOQ_SETTINGS_ROOT", nullptr);
  const testsupport::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  const testsupport::ScopedEnv home("HOME", nullptr);
  const settings::SettingsStore store("Emberline20");
  EXPECT_FALSE(store.writeString("knobmode", "1"));
  EXPECT_FALSE(store.readString("knobmode").has_value());
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  testsupport::TempSettingsRoot root;
  settings::SettingsStore store{"Emberline20"};
};

TEST_F(SettingsStoreTest, EachValueIsOneFileHoldingExactlyItsBytes) {
  const Bytes binary{0x00, 0xFF, 0x0A, 0x0D, 0x00, 0x7F};
  ASSERT_TRUE(store.write("DefaultBank", binary));
  ASSERT_TRUE(store.writeString("CurrDir", "/home/user/presets"));

  EXPECT_EQ(fileBytes(root.key("Emberline20") / "DefaultBank"), binary);
  EXPECT_EQ(fileBytes(root.key("Emberline20") / "CurrDir"),
            Bytes(std::begin("/home/user/presets"), std::end("/home/user/presets") - 1));
  EXPECT_EQ(store.read("DefaultBank"), binary);
  EXPECT_EQ(store.readString("CurrDir"), "/home/user/presets");
  EXPECT_EQ(folderEntries(root.key("Emberline20")), (std::vector<std::string>{"CurrDir", "DefaultBank"}));
}

TEST_F(SettingsStoreTest, ReplacingAValueLeavesNoTemporaryFilesBehind) {
  for (const char* value : {"a much longer first value", "short", ""}) {
    ASSERT_TRUE(store.writeString("MemoA", value));
    EXPECT_EQ(store.readString("MemoA"), value);
  }
  EXPECT_EQ(folderEntries(root.key("Emberline20")), std::vector<std::string>{"MemoA"});
}

TEST_F(SettingsStoreTest, AnEmptyValueIsThereAndAMissingOneIsNot) {
  ASSERT_TRUE(store.write("MemoB", Bytes{}));
  EXPECT_EQ(store.read("MemoB"), Bytes{});
  EXPECT_FALSE(store.read("MemoA").has_value());
  EXPECT_FALSE(settings::SettingsStore("Emberline10").read("MemoB").has_value());
}

TEST_F(SettingsStoreTest, NamesThatCouldLeaveTheKeyFolderAreRefused) {
  const std::string_view badNames[] = {
      "", ".", "..", "../escape", "a/b", "/etc/passwd", std::string_view("nul\0name", 8)};
  for (const std::string_view name : badNames) {
    EXPECT_FALSE(store.writeString(name, "x")) << name;
    EXPECT_FALSE(store.read(name).has_value()) << name;
    EXPECT_FALSE(store.remove(name)) << name;
  }
  for (const char* key : {"..", "../other", ""}) {
    const settings::SettingsStore escaping(key);
    EXPECT_FALSE(escaping.writeString("value", "x")) << key;
  }
  EXPECT_FALSE(fs::exists(root.path() / "escape"));
  EXPECT_FALSE(fs::exists(root.path().parent_path() / "value"));
}

TEST_F(SettingsStoreTest, RemoveDeletesOnlyThatValueAndSaysWhetherItWasThere) {
  ASSERT_TRUE(store.writeString("MemoA", "1"));
  ASSERT_TRUE(store.writeString("MemoB", "2"));
  EXPECT_TRUE(store.remove("MemoA"));
  EXPECT_FALSE(store.remove("MemoA"));
  EXPECT_FALSE(store.read("MemoA").has_value());
  EXPECT_EQ(store.readString("MemoB"), "2");
}

TEST_F(SettingsStoreTest, ValuesTooLargeToReadBackAreNotStored) {
  const Bytes bank(1 << 20, 0x55);
  EXPECT_TRUE(store.write("DefaultBank", bank));
  EXPECT_EQ(store.read("DefaultBank"), bank);

  const Bytes oversized((1 << 20) + 1, 0x55);
  EXPECT_FALSE(store.write("DefaultBank", oversized));
  EXPECT_EQ(store.read("DefaultBank"), bank);
}

TEST(AtomicFile, AFailedReplaceKeepsTheTargetAndCleansUp) {
  const testsupport::TempDir folder;
  const fs::path target = folder.path() / "value";
  const Bytes old{1, 2, 3};
  ASSERT_TRUE(files::writeFileAtomically(target, old));

  // A folder cannot be replaced by a file: the rename fails after the temporary file was written.
  const fs::path occupied = folder.path() / "occupied";
  fs::create_directory(occupied);
  EXPECT_FALSE(files::writeFileAtomically(occupied, Bytes{9}));
  EXPECT_FALSE(files::writeFileAtomically(folder.path() / "missing" / "value", Bytes{9}));

  EXPECT_EQ(fileBytes(target), old);
  EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"occupied", "value"}));
}

TEST(AtomicFile, ReadsAtMostTheRequestedHead) {
  const testsupport::TempDir folder;
  const fs::path target = folder.path() / "value";
  ASSERT_TRUE(files::writeFileAtomically(target, Bytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(files::readFileHead(target, 3), (Bytes{1, 2, 3}));
  EXPECT_EQ(files::readFileHead(target, 100), (Bytes{1, 2, 3, 4, 5}));
  EXPECT_FALSE(files::readFileHead(folder.path() / "missing", 10).has_value());
  EXPECT_FALSE(files::readFileHead(folder.path(), 10).has_value());
}

}  // namespace
