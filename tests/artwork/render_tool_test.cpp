// render-artwork writes one PNG per bitmap, of the bitmap's size, and refuses what it cannot do.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/emberline2_layout.h"
#include "tests/support/temp_settings.h"

namespace {

namespace layout = emberline2::layout;

// Runs the tool through the shell with its output discarded, and answers the exit status when the
// process exited normally, otherwise -1, so a run killed by a signal never matches the expected 0
// or 2.
int run(const std::string& arguments) {
  const std::string command = std::string(EMBERLINE_RENDER_ARTWORK) + " " + arguments + " > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Left at its defaults, with valid false and both sizes 0, whenever the file cannot be read or is
// not a PNG.
struct PngSize {
  bool valid = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The signature and the header chunk that opens every PNG file.
PngSize readPngSize(const std::filesystem::path& path) {
  // Only the first 24 bytes are read: the 8-byte signature, the 4-byte length of the first chunk,
  // its 4-byte type, then width and height.
  std::ifstream file(path, std::ios::binary);
  std::array<unsigned char, 24> head{};
  // A missing file or one shorter than 24 bytes gives an invalid size.
  if (!file.read(reinterpret_cast<char*>(head.data()), head.size())) return {};
  constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!std::equal(kSignature.begin(), kSignature.end(), head.begin())) return {};
  // Bytes 12 to 15 hold the first chunk's type, which must be the header chunk.
  if (std::string(head.begin() + 12, head.begin() + 16) != "IHDR") return {};
  // Reads four bytes as a big-endian number, the PNG byte order; the bytes 00 00 01 2C at 16 give
  // a width of 300.
  auto word = [&](std::size_t at) {
    return static_cast<std::uint32_t>(head[at]) << 24 | static_cast<std::uint32_t>(head[at + 1]) << 16 |
           static_cast<std::uint32_t>(head[at + 2]) << 8 | head[at + 3];
  };
  return {true, word(16), word(20)};
}

TEST(RenderArtwork, WritesEveryBitmapAsAPngOfItsSize) {
  testsupport::TempDir dir;
  const std::filesystem::path out = dir.path() / "art";
  ASSERT_EQ(run(out.string()), 0);
  for (const layout::BitmapSpec& spec : layout::tables().bitmaps) {
    const PngSize size = readPngSize(out / (std::to_string(spec.id) + ".png"));
    ASSERT_TRUE(size.valid) << spec.id;
    EXPECT_EQ(size.width, static_cast<std::uint32_t>(spec.width)) << spec.id;
    EXPECT_EQ(size.height, static_cast<std::uint32_t>(spec.height)) << spec.id;
  }
  // Besides each bitmap having its file, the directory must hold exactly as many entries as there
  // are bitmaps, so a stray extra file fails the test.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()),
            static_cast<std::ptrdiff_t>(layout::tables().bitmaps.size()));
}

TEST(RenderArtwork, SheetsLayFilmStripsOutInRows) {
  testsupport::TempDir dir;
  ASSERT_EQ(run("--sheets " + dir.path().string()), 0);
  const PngSize knob = readPngSize(dir.path() / "19008-sheet.png");
  ASSERT_TRUE(knob.valid);
  EXPECT_LT(knob.height, 5050u);
  // With --sheets, bitmap 19000 must get no sheet file at all.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "19000-sheet.png"));
}

TEST(RenderArtwork, RefusesUnknownEditionsAndMissingArguments) {
  testsupport::TempDir dir;
  // Each refusal must exit with status 2: an unknown edition, no arguments, and an unknown option.
  EXPECT_EQ(run("--edition emberline3 " + dir.path().string()), 2);
  EXPECT_EQ(run(""), 2);
  EXPECT_EQ(run("--bogus " + dir.path().string()), 2);
}

}  // namespace
