// The file an output is written into before it takes the output's name: each writer has one of its
// own, so that writers of one name at once neither share nor remove each other's.
#include "tools/partial_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/spawned_tool.h"
#include "tests/support/temp_settings.h"
#include "tests/tools/cli_run.h"

namespace {

namespace fs = std::filesystem;
using vsthostcli::PartialFile;

TEST(PartialFile, WritersOfOneNameEachHaveAFileOfTheirOwnBesideIt) {
  const testsupport::TempDir dir;
  const fs::path target = dir.path() / "same.wav";
  PartialFile first(target);
  PartialFile second(target);
  EXPECT_NE(first.path(), second.path());
  for (const PartialFile* partial : {&first, &second}) {
    EXPECT_EQ(partial->path().parent_path(), target.parent_path()) << partial->path();
    EXPECT_TRUE(testsupport::isPartialFileOf(target, partial->path().filename().string())) << partial->path();
    // Taken at once, so that no writer that comes later can have the same name.
    EXPECT_TRUE(fs::is_regular_file(partial->path())) << partial->path();
  }
  std::ofstream(first.path()) << "first";
  std::ofstream(second.path()) << "second";

  std::string error;
  ASSERT_TRUE(first.commit(error)) << error;
  EXPECT_EQ(toolstest::fileBytes(target), "first");
  ASSERT_TRUE(second.commit(error)) << error;
  EXPECT_EQ(toolstest::fileBytes(target), "second");
  EXPECT_TRUE(testsupport::partialFilesOf(target).empty());
}

TEST(PartialFile, AWriterThatGivesUpRemovesOnlyItsOwnFile) {
  const testsupport::TempDir dir;
  const fs::path target = dir.path() / "same.wav";
  // Another run's, still being written: the name this tool once used for every partial file.
  const fs::path others = target.string() + ".partial";
  std::ofstream(others) << "another run's samples";
  fs::path mine;
  {
    const PartialFile partial(target);
    mine = partial.path();
    std::ofstream(mine) << "half";
  }
  EXPECT_FALSE(fs::exists(mine));
  EXPECT_EQ(toolstest::fileBytes(others), "another run's samples");
  EXPECT_FALSE(fs::exists(target));
}

TEST(PartialFile, ALongNameStillLeavesRoomForThePartialFile) {
  const testsupport::TempDir dir;
  // As long as a file name may be: the partial file's name cannot be longer.
  const fs::path target = dir.path() / (std::string(251, 'n') + ".wav");
  PartialFile partial(target);
  EXPECT_TRUE(fs::is_regular_file(partial.path())) << partial.path();
  EXPECT_EQ(partial.path().parent_path(), target.parent_path());
  std::ofstream(partial.path()) << "whole";
  std::string error;
  ASSERT_TRUE(partial.commit(error)) << error;
  EXPECT_EQ(toolstest::fileBytes(target), "whole");
}

}  // namespace
