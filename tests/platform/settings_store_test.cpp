// The per-user settings store and the whole-file helpers under it.
#include "platform/settings/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/atomic_file.h"
#include "tests/platform/scoped_env.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_settings.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testsupport::runInChild;

// lstat describes a link itself, not its target. A failed call is recorded but still returns a
// zeroed struct.
struct stat statusOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

// Keeps the permission bits, including setuid, setgid and sticky, and drops the file type.
unsigned modeOf(const fs::path& path) {
  return statusOf(path).st_mode & 07777;
}

// A failed ASSERT returns only from this helper, so callers go on after the failure is recorded.
void makeFifo(const fs::path& path) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

// Reads the whole file in binary mode; a file that cannot be opened gives an empty vector.
Bytes fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// directory_iterator gives no set order, so names are sorted before comparing with a list.
std::vector<std::string> folderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Precedence: the override, then XDG_CONFIG_HOME with the app folder, then HOME/.config. An empty
// value counts as unset, and nothing at all gives an empty path.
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
    // These ScopedEnv objects die at the end of each pass, so each case starts from restored
    // variables.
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
  // With no root at all, a write must fail and a read must find nothing.
  const settings::SettingsStore store("Emberline20");
  EXPECT_FALSE(store.writeString("knobmode", "1"));
  EXPECT_FALSE(store.readString("knobmode").has_value());
}

// root is declared before store, so the temporary root exists before the store is built.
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
  // std::end(...) - 1 drops the literal's terminating NUL, so the file must hold only the 18
  // characters.
  EXPECT_EQ(fileBytes(root.key("Emberline20") / "CurrDir"),
            Bytes(std::begin("/home/user/presets"), std::end("/home/user/presets") - 1));
  EXPECT_EQ(store.read("DefaultBank"), binary);
  EXPECT_EQ(store.readString("CurrDir"), "/home/user/presets");
  EXPECT_EQ(folderEntries(root.key("Emberline20")), (std::vector<std::string>{"CurrDir", "DefaultBank"}));
}

TEST_F(SettingsStoreTest, ReplacingAValueLeavesNoTemporaryFilesBehind) {
  // A long value followed by shorter ones checks that a replace leaves no old tail. The folder
  // listing then shows no temporary files.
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
  // Another key is another folder, so the same value name is not found there.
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
  // Key names are checked too, so a store cannot point its folder outside the root.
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

// The limit is 1 << 20 = 1048576 bytes. That size is stored; one byte more is refused and the old
// value stays readable.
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
  // The parent folder does not exist, so no temporary file can be made there.
  EXPECT_FALSE(files::writeFileAtomically(folder.path() / "missing" / "value", Bytes{9}));

  EXPECT_EQ(fileBytes(target), old);
  // Only the two entries remain, so the temporary file from the failed rename was removed.
  EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"occupied", "value"}));
}

TEST(AtomicFile, ReadsAtMostTheRequestedHead) {
  const testsupport::TempDir folder;
  const fs::path target = folder.path() / "value";
  ASSERT_TRUE(files::writeFileAtomically(target, Bytes{1, 2, 3, 4, 5}));
  // Reads stop at the limit; a shorter file comes back whole, and a missing file or a folder gives
  // nullopt.
  EXPECT_EQ(files::readFileHead(target, 3), (Bytes{1, 2, 3}));
  EXPECT_EQ(files::readFileHead(target, 100), (Bytes{1, 2, 3, 4, 5}));
  EXPECT_FALSE(files::readFileHead(folder.path() / "missing", 10).has_value());
  EXPECT_FALSE(files::readFileHead(folder.path(), 10).has_value());
}

}  // namespace

namespace {

// A rewrite renames a new file into place and so changes the inode. An equal inode shows the same
// bytes were skipped, while new bytes must change it.
TEST_F(SettingsStoreTest, AnUnchangedValueIsNotWrittenAgain) {
  ASSERT_TRUE(store.writeString("CurrDir", "/home/user/presets"));
  const fs::path file = root.key("Emberline20") / "CurrDir";
  const struct stat first = statusOf(file);
  // The same bytes again: the file is left as it is (a rewrite renames a new file into place).
  ASSERT_TRUE(store.writeString("CurrDir", "/home/user/presets"));
  EXPECT_EQ(statusOf(file).st_ino, first.st_ino);
  ASSERT_TRUE(store.writeString("CurrDir", "/home/user/other"));
  EXPECT_NE(statusOf(file).st_ino, first.st_ino);
  EXPECT_EQ(store.readString("CurrDir"), "/home/user/other");
  // An empty value is still a value: storing it where none is creates the file.
  ASSERT_TRUE(store.write("MemoA", Bytes{}));
  EXPECT_TRUE(fs::exists(root.key("Emberline20") / "MemoA"));
}

// A FIFO in place of a value would block a plain open until some writer came; a device never ends.
TEST_F(SettingsStoreTest, SpecialFilesInPlaceOfValuesCountAsAbsent) {
  fs::create_directories(root.key("Emberline20"));
  makeFifo(root.key("Emberline20") / "knobmode");
  // killedAfter(10) bounds the child's run, so a read that blocks on the FIFO ends as a failed
  // case, not a hung test.
  const bool returned = runInChild(testsupport::killedAfter(10), [&] {
    if (store.read("knobmode").has_value() || files::readFileHead("/dev/zero", 4).has_value()) ::_exit(1);
  });
  EXPECT_TRUE(returned) << "a special file was read, or the read blocked";
  // Writing does not replace it with a file either.
  EXPECT_FALSE(store.writeString("knobmode", "1"));
  EXPECT_TRUE(S_ISFIFO(statusOf(root.key("Emberline20") / "knobmode").st_mode));
}

class AtomicSave : public ::testing::Test {
 protected:
  fs::path at(const std::string& name) const { return folder.path() / name; }
  testsupport::TempDir folder;
  const Bytes old{'o', 'l', 'd'};
  const Bytes fresh{'n', 'e', 'w', '!'};
};

TEST_F(AtomicSave, ASymbolicLinkIsFollowedToTheFileItNames) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> links;  // link name, what it points at
    bool targetExists;
  };
  const Case cases[] = {
      {"relative", {{"link", "real"}}, true},
      {"absolute", {{"link", "ABS"}}, true},
      {"chain", {{"link", "middle"}, {"middle", "sub/../real"}}, true},
      {"to a file not there yet", {{"link", "real"}}, false},
  };
  fs::create_directory(at("sub"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::error_code ignored;
    // Clears the previous case's files; ignored absorbs the error when one is absent.
    for (const char* name : {"link", "middle", "real"}) fs::remove(at(name), ignored);
    if (c.targetExists) {
      ASSERT_TRUE(files::writeFileAtomically(at("real"), old));
    }
    for (const auto& [name, points] : c.links)
      fs::create_symlink(points == "ABS" ? at("real") : fs::path(points), at(name));

    ASSERT_TRUE(files::writeFileAtomically(at("link"), fresh));
    // The link must still be a link afterwards: the new bytes went to the file it names.
    EXPECT_TRUE(fs::is_symlink(at("link")));
    EXPECT_EQ(fileBytes(at("real")), fresh);
  }
  // The final listing shows that no temporary files were left beside the target in any case.
  EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"link", "real", "sub"}));
}

TEST_F(AtomicSave, ALoopOfLinksIsRefused) {
  fs::create_symlink("b", at("a"));
  fs::create_symlink("a", at("b"));
  EXPECT_FALSE(files::writeFileAtomically(at("a"), fresh));
  // A loop has no final file, so the save fails and a is left a link.
  EXPECT_TRUE(fs::is_symlink(at("a")));
}

TEST_F(AtomicSave, TheReplacementKeepsTheOldFilesPermissions) {
  for (const unsigned mode : {0600u, 0640u, 0660u, 0604u, 0666u}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(files::writeFileAtomically(at("value"), old));
    ASSERT_EQ(::chmod(at("value").c_str(), mode), 0);
    ASSERT_TRUE(files::writeFileAtomically(at("value"), fresh));
    EXPECT_EQ(modeOf(at("value")), mode);
    EXPECT_EQ(fileBytes(at("value")), fresh);
    fs::remove(at("value"));
  }
}

TEST_F(AtomicSave, ANewFileGetsWhatTheUmaskLeavesOf0666) {
  for (const unsigned mask : {022u, 027u, 077u, 0u, 002u}) {
    SCOPED_TRACE(mask);
    // The umask is restored before the assertion, so a failure cannot leave it changed for later
    // tests. Example: mask 027 gives 0666 & ~027 = 0640.
    const mode_t previous = ::umask(mask);
    const bool saved = files::writeFileAtomically(at("new"), fresh);
    ::umask(previous);
    ASSERT_TRUE(saved);
    EXPECT_EQ(modeOf(at("new")), 0666u & ~mask);
    fs::remove(at("new"));
  }
}

// Where a plain open for writing is refused, so is the save, and the file stays as it was.
TEST_F(AtomicSave, AWriteProtectedFileIsRefusedAndLeftAlone) {
  ASSERT_TRUE(files::writeFileAtomically(at("bank.vqb"), old));
  ASSERT_EQ(::chmod(at("bank.vqb").c_str(), 0444), 0);
  // The folder stays open to everyone: only the file's own protection may refuse the save.
  fs::permissions(folder.path(), fs::perms::all);
  // The child runs as an unprivileged user, because root would write past the 0444 protection.
  const bool refused = runInChild(testsupport::asUnprivilegedUser, [&] {
    if (files::writeFileAtomically(at("bank.vqb"), fresh)) ::_exit(1);
  });
  EXPECT_TRUE(refused);
  EXPECT_EQ(fileBytes(at("bank.vqb")), old);
  EXPECT_EQ(modeOf(at("bank.vqb")), 0444u);
  EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"bank.vqb"});
}

TEST_F(AtomicSave, SpecialFilesAreNotReplaced) {
  makeFifo(at("fifo"));
  EXPECT_FALSE(files::writeFileAtomically(at("fifo"), fresh));
  EXPECT_TRUE(S_ISFIFO(statusOf(at("fifo")).st_mode));
  EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"fifo"});
}

TEST_F(AtomicSave, TheLongestFileNamesSave) {
  // pathconf gives the longest name this file system allows for the folder. Length - 4 'n's plus
  // ".vqb" make a name of exactly that length.
  const long longest = ::pathconf(folder.path().c_str(), _PC_NAME_MAX);
  for (const long length : {250L, longest}) {
    SCOPED_TRACE(length);
    const fs::path target = at(std::string(static_cast<std::size_t>(length) - 4, 'n') + ".vqb");
    ASSERT_TRUE(files::writeFileAtomically(target, fresh));
    EXPECT_EQ(fileBytes(target), fresh);
    ASSERT_TRUE(files::writeFileAtomically(target, old));
    EXPECT_EQ(fileBytes(target), old);
    fs::remove(target);
  }
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

}  // namespace
