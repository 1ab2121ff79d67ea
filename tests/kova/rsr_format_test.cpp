// The resource-file format: round trips, and files that are cut short, too long, not ours, or not
// files at all.
#include "platform/kova/rsr_format.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/fifo.h"
#include "tests/support/temp_settings.h"

namespace {

TEST(RsrFormatTest, RoundTripsAndKnownBytes) {
  const std::vector<RsrResource> resources = {{KovaFourCC("QaTL"), -2, "VELm", {1, 2, 3}},
                                              {KovaFourCC("TEXT"), 300, std::string(255, 'n'), {}},
                                              {KovaFourCC("PICT"), 0, "", std::vector<uint8_t>(1000, 7)}};
  const auto bytes = RsrEncode(resources);
  const std::vector<uint8_t> head = {'R', 'S', 'R', '1', 3, 0, 0, 0, 'Q', 'a', 'T', 'L', 0xFE, 0xFF, 4};
  ASSERT_GE(bytes.size(), head.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(head.size())), head);
  const auto decoded = RsrDecode(bytes);
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->size(), resources.size());
  for (size_t i = 0; i < resources.size(); ++i) {
    EXPECT_EQ((*decoded)[i].type, resources[i].type);
    EXPECT_EQ((*decoded)[i].id, resources[i].id);
    EXPECT_EQ((*decoded)[i].name, resources[i].name);
    EXPECT_EQ((*decoded)[i].data, resources[i].data);
  }
  // A name longer than a length byte can say is cut, not wrapped.
  const auto cut = RsrDecode(RsrEncode({{KovaFourCC("TEXT"), 1, std::string(300, 'm'), {}}}));
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ((*cut)[0].name.size(), 255u);
}

TEST(RsrFormatTest, RefusesMalformedFiles) {
  const auto good = RsrEncode({{KovaFourCC("QaTL"), 1, "ab", {1, 2, 3, 4}}});
  std::vector<std::vector<uint8_t>> bad;
  for (size_t n = 0; n < good.size(); ++n) bad.emplace_back(good.begin(), good.begin() + long(n));  // every cut
  auto longer = good;
  longer.push_back(0);
  bad.push_back(longer);
  auto wrongMagic = good;
  wrongMagic[3] = '2';
  bad.push_back(wrongMagic);
  auto hugeCount = good;
  hugeCount[7] = 0x7F;
  bad.push_back(hugeCount);
  auto hugeSize = good;
  ASSERT_GE(hugeSize.size(), 5u);
  hugeSize[hugeSize.size() - 5] = 0xFF;
  bad.push_back(hugeSize);
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(RsrDecode(bad[i]).has_value()) << i;
}

// Whatever sits at the path, reading answers: a folder must not throw out of the read, a FIFO must
// not block it, and only a regular file is read.
TEST(RsrFormatTest, OnlyARegularFileIsRead) {
  const testsupport::TempDir dir;
  const auto good = dir.path() / "module.rsr";
  ASSERT_TRUE(RsrWriteFile(good, {{KovaFourCC("QaTL"), 1, "ab", {1, 2, 3, 4}}}));
  std::filesystem::create_directory(dir.path() / "folder.rsr");
  const testsupport::ReleasedFifo fifo(dir.path() / "fifo.rsr");
  ASSERT_TRUE(fifo.exists());
  std::filesystem::create_symlink(good, dir.path() / "link.rsr");

  struct Case {
    const char* what;
    std::filesystem::path path;
    bool read;
  };
  const Case cases[] = {
      {"regular file", good, true},
      {"link to a regular file", dir.path() / "link.rsr", true},
      {"missing", dir.path() / "missing.rsr", false},
      {"folder", dir.path() / "folder.rsr", false},
      {"FIFO", fifo.path(), false},
      {"character device", "/dev/null", false},
  };
  for (const Case& c : cases) {
    std::optional<std::vector<RsrResource>> resources;
    EXPECT_NO_THROW(resources = RsrReadFile(c.path)) << c.what;
    EXPECT_EQ(resources.has_value(), c.read) << c.what;
  }
  EXPECT_FALSE(fifo.readerBlocked()) << "the read waited in the FIFO's open";
}

}  // namespace
