// The module's open count, group and resource file over opens and closes, and the byte-order fixes
// of the resources it reads.
#include "adapter/module_life.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "adapter/edition.h"

namespace adapter {
namespace {

// Counts the calls ModuleLife makes to its callbacks; set createResult before life() to make the
// create callback fail.
struct Recorder {
  int created = 0;
  int deleted = 0;
  int filesOpened = 0;
  int filesClosed = 0;
  int16_t createResult = 0;

  // The callbacks capture this, so the Recorder must outlive the ModuleLife; the third one counts
  // file opens when passed true and file closes when passed false.
  ModuleLife life() {
    return ModuleLife(
        [this] {
          ++created;
          return createResult;
        },
        [this] { ++deleted; }, [this](bool open) { ++(open ? filesOpened : filesClosed); });
  }
};

TEST(ModuleLife, TwoOpensAndOneCloseKeepTheGroup) {
  Recorder recorder;
  ModuleLife life = recorder.life();
  EXPECT_EQ(life.Open(), 0);
  EXPECT_EQ(life.Open(), 0);
  EXPECT_EQ(recorder.created, 1);
  EXPECT_EQ(life.Close(), 0);
  EXPECT_EQ(recorder.deleted, 0);
  EXPECT_EQ(life.Close(), 0);
  EXPECT_EQ(recorder.deleted, 1);
  EXPECT_EQ(recorder.filesClosed, 1);
  // Reopening repeats the first open's work.
  EXPECT_EQ(life.Open(), 0);
  EXPECT_EQ(recorder.created, 2);
  EXPECT_EQ(recorder.filesOpened, 2);
}

// Open passes back the -7003 from create and undoes itself by deleting and closing the file, so
// the later Close has nothing to delete and returns 0.
TEST(ModuleLife, AFailedOpenUndoesItselfAndTheCloseDoesNotDeleteAgain) {
  Recorder recorder;
  recorder.createResult = -7003;
  ModuleLife life = recorder.life();
  EXPECT_EQ(life.Open(), -7003);
  EXPECT_EQ(recorder.deleted, 1);
  EXPECT_EQ(recorder.filesClosed, 1);
  EXPECT_FALSE(life.OpenedOk());
  EXPECT_EQ(life.Close(), 0);
  EXPECT_EQ(recorder.deleted, 1);
}

// Each Close made at a count of zero leaves the count at zero.
TEST(ModuleLife, ClosesWithoutOpenNeverTakeTheCountBelowZero) {
  Recorder recorder;
  ModuleLife life = recorder.life();
  EXPECT_EQ(life.Close(), 0);
  EXPECT_EQ(life.Close(), 0);
  EXPECT_EQ(life.OpenCount(), 0);
  // So the next open is a first open again.
  EXPECT_EQ(life.Open(), 0);
  EXPECT_EQ(recorder.created, 1);
  EXPECT_EQ(recorder.deleted, 0);
}

// Each position holds its own index, so a swap shows up as reversed runs; sizes here stay under
// 256, so nothing wraps.
std::vector<std::uint8_t> counting(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  return bytes;
}

TEST(ModuleLife, ResourceByteOrder) {
  std::vector<std::uint8_t> thng = counting(44);
  EXPECT_TRUE(SwapResourceBytes(fourCC("thng"), thng));
  std::vector<std::uint8_t> expected = counting(44);
  auto reverse = [&](std::size_t at, std::size_t n) {
    std::reverse(expected.begin() + static_cast<std::ptrdiff_t>(at),
                 expected.begin() + static_cast<std::ptrdiff_t>(at + n));
  };
  // A thng starts with five 4-byte fields, then four 6-byte records at 20, 26, 32 and 38, each a
  // 4-byte field and a 2-byte one, ending exactly at 44.
  for (std::size_t at = 0; at < 20; at += 4) reverse(at, 4);
  for (std::size_t at : {20u, 26u, 32u, 38u}) {
    reverse(at, 4);
    reverse(at + 4, 2);
  }
  EXPECT_EQ(thng, expected);

  std::vector<std::uint8_t> cfrg = counting(40);
  EXPECT_TRUE(SwapResourceBytes(fourCC("cfrg"), cfrg));
  std::vector<std::uint8_t> cfrgExpected = counting(40);
  // In a 40-byte cfrg only the 4-byte field at 32 is swapped.
  std::reverse(cfrgExpected.begin() + 32, cfrgExpected.begin() + 36);
  EXPECT_EQ(cfrg, cfrgExpected);

  // Records too short for a field keep those bytes: nothing is read or written past the end.
  struct Case {
    const char* type;
    std::size_t size;
    std::size_t untouchedFrom;
  };
  // thng sizes 22 and 28 end inside the records at 20 and 26; cfrg 35 ends one byte before the
  // field at 32 does; a PICT is left as it is.
  const Case cases[] = {{"thng", 22, 20}, {"thng", 28, 26}, {"thng", 3, 0},
                        {"cfrg", 35, 0},  {"cfrg", 0, 0},   {"PICT", 44, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.size));
    std::vector<std::uint8_t> bytes = counting(c.size);
    SwapResourceBytes(fourCC(*reinterpret_cast<const char(*)[5]>(c.type)), bytes);
    EXPECT_TRUE(std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(c.untouchedFrom), bytes.end(),
                           counting(c.size).begin() + static_cast<std::ptrdiff_t>(c.untouchedFrom)));
  }
}

}  // namespace
}  // namespace adapter
