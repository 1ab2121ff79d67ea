// The per-user settings as every built plug-in meets them while a host scans and loads it: special
// files in the store count as absent, and an instance that changed nothing writes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "platform/vsthost/vst_host.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_settings.h"

namespace {

namespace fs = std::filesystem;

struct Edition {
  const char* library;
  const char* key;  // where the edition keeps its presets and file locations
};

const Edition kEditions[] = {
    {"VOQ Emberline2.so", "Emberline20"},
    {"VOQ Emberline.so", "Emberline10"},
    {"VOQ Emberlet.so", "Emberlet10"},
};

// Every value an instance reads or writes; the meter preferences of all editions live under one key.
constexpr const char* kPreferenceKey = "Emberline20";
constexpr const char* kPreferences[] = {"vuintegration", "vureference", "ppmintegration",
                                        "ppmreturn",     "overcounter", "knobmode"};
constexpr const char* kEditionValues[] = {"DefaultBank", "DefaultPreset", "MemoA",    "MemoB",
                                          "DefaultMidi", "CurrDir",       "CurrBank", "CurrPreset"};

fs::path libraryPath(const Edition& edition) {
  return fs::path(EMBERLINE_VST_DIR) / edition.library;
}

// What a rewrite would change: the file's identity (a save renames a new file into place) and its time.
std::map<std::string, std::tuple<ino_t, time_t, long>> filesUnder(const fs::path& root) {
  std::map<std::string, std::tuple<ino_t, time_t, long>> seen;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat status {};
    if (::lstat(entry.path().c_str(), &status) == 0 && !S_ISDIR(status.st_mode))
      seen[entry.path().lexically_relative(root).string()] = {status.st_ino, status.st_mtim.tv_sec,
                                                              status.st_mtim.tv_nsec};
  }
  return seen;
}

class StoredSettings : public testing::TestWithParam<Edition> {
 protected:
  void loadAndClose() {
    vsthost::Host host;
    ASSERT_TRUE(host.load(libraryPath(GetParam()))) << host.error();
    host.open();
    host.close();
  }

  testsupport::TempSettingsRoot settings;
};

TEST_P(StoredSettings, ASecondInstanceRewritesNothing) {
  loadAndClose();
  const auto first = filesUnder(settings.path());
  ASSERT_FALSE(first.empty()) << "the first instance stores its preferences and file locations";
  loadAndClose();
  EXPECT_EQ(filesUnder(settings.path()), first);
}

// A FIFO in place of a value would block a plain open for ever, inside the host's load.
TEST_P(StoredSettings, FifosInPlaceOfValuesCountAsAbsent) {
  fs::create_directories(settings.key(kPreferenceKey));
  fs::create_directories(settings.key(GetParam().key));
  for (const char* name : kPreferences) ASSERT_EQ(::mkfifo((settings.key(kPreferenceKey) / name).c_str(), 0644), 0);
  for (const char* name : kEditionValues) ASSERT_EQ(::mkfifo((settings.key(GetParam().key) / name).c_str(), 0644), 0);

  const bool finished = testsupport::runInChild(testsupport::killedAfter(20), [&] {
    vsthost::Host host;
    if (!host.load(libraryPath(GetParam()))) ::_exit(1);
    host.open();
    host.close();
  });
  EXPECT_TRUE(finished) << "the instance hung or failed with FIFOs in the store";
  for (const auto& [name, file] : filesUnder(settings.path())) {
    struct stat status {};
    ASSERT_EQ(::lstat((settings.path() / name).c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << name << " was replaced";
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, StoredSettings, testing::ValuesIn(kEditions),
                         [](const auto& info) { return std::string(info.param.key); });

}  // namespace
