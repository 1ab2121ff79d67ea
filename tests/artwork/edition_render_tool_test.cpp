// render-artwork paints the first and the reduced edition too: every bitmap of the edition's table,
// at its size, and nothing else.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "editor/emberlet_layout.h"
#include "editor/emberline1_layout.h"
#include "tests/support/temp_settings.h"

namespace {

using emberline2::layout::BitmapSpec;

// Builds a shell command from the render tool's path and the arguments, with all output sent to
// /dev/null. It returns the tool's exit code when it exited normally, and -1 otherwise, for
// example when a signal ended it.
int run(const std::string& arguments) {
  const std::string command = std::string(EMBERLINE_RENDER_ARTWORK) + " " + arguments + " > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Width and height from the header chunk that follows a PNG file's signature.
std::array<std::uint32_t, 2> pngSize(const std::filesystem::path& path) {
  // A PNG starts with an 8-byte signature, then the IHDR chunk's 4-byte length and its "IHDR" type
  // at bytes 12 to 15. The width is at bytes 16 to 19 and the height at 20 to 23. A short read, a
  // wrong second signature byte or a wrong chunk type gives {0, 0}. That makes both size checks of
  // the test fail for that bitmap's id, the same as a missing file does.
  std::ifstream file(path, std::ios::binary);
  std::array<unsigned char, 24> head{};
  if (!file.read(reinterpret_cast<char*>(head.data()), head.size()) || head[1] != 'P' ||
      std::string(head.begin() + 12, head.begin() + 16) != "IHDR")
    return {0, 0};
  // Big-endian: bytes 00 00 01 C2 at `at` give 0x1C2 = 450.
  auto word = [&](std::size_t at) {
    return static_cast<std::uint32_t>(head[at]) << 24 | static_cast<std::uint32_t>(head[at + 1]) << 16 |
           static_cast<std::uint32_t>(head[at + 2]) << 8 | head[at + 3];
  };
  return {word(16), word(20)};
}

// The name is passed to the tool's --edition option and also names the test instance.
struct EditionCase {
  const char* name;
  const editor::layout::LayoutTables& (*tables)() noexcept;
};

class RenderEdition : public ::testing::TestWithParam<EditionCase> {};

TEST_P(RenderEdition, WritesEveryBitmapOfTheEditionAtItsSize) {
  testsupport::TempDir dir;
  const std::filesystem::path out = dir.path() / "art";
  // The tool must succeed before any file is checked.
  ASSERT_EQ(run(std::string("--edition ") + GetParam().name + " " + out.string()), 0);
  const auto bitmaps = GetParam().tables().bitmaps;
  for (const BitmapSpec& spec : bitmaps) {
    // Each bitmap is looked for as "<id>.png" straight under the output directory.
    const auto size = pngSize(out / (std::to_string(spec.id) + ".png"));
    EXPECT_EQ(size[0], static_cast<std::uint32_t>(spec.width)) << spec.id;
    EXPECT_EQ(size[1], static_cast<std::uint32_t>(spec.height)) << spec.id;
  }
  // Every id's file has been checked above, so an equal count of directory entries means the tool
  // wrote no file beyond the table's.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()),
            static_cast<std::ptrdiff_t>(bitmaps.size()));
}

INSTANTIATE_TEST_SUITE_P(Editions, RenderEdition,
                         ::testing::Values(EditionCase{"emberline", emberline::layout::tables},
                                           EditionCase{"emberlet", emberlet::layout::tables}),
                         [](const ::testing::TestParamInfo<EditionCase>& info) { return info.param.name; });

}  // namespace
