// Module files and versions, keys and the small host-service wrappers.
#include "hostlib/core/host_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/kova/klp_test.h"
#include "platform/kova/rsr_format.h"
#include "platform/kova/zellext_test.h"

namespace hostlib {
namespace {

TEST(HostServicesTest, ModuleDirectoriesAndVersions) {
  const std::string own = GetModulePath(OwnModule());
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(GetModuleDirectory(OwnModule()), std::filesystem::path(own).parent_path().string() + "/");
  EXPECT_EQ(GetProcessDirectory(), GetModuleDirectory(OwnModule()));  // the library is linked in
  EXPECT_EQ(GetModuleDirectoryByName("no-such-library.so"), "");
  // With no resource file beside the module, every version number reads zero.
  EXPECT_EQ(GetOwnVersionString(), "0.0.0.0");

  const std::string resources = own + ".rsr";
  ASSERT_TRUE(RsrWriteFile(resources, {{KovaFourCC("VERS"), 1, "", {251, 0, 0, 0, 0, 0, 0, 0}},
                                       {KovaFourCC("VERS"), 2, "", {'(', 'c', ')', ' ', 'V', 'O', 'Q'}},
                                       {KovaFourCC("VERS"), 4, "OriginalFilename", {'m', '.', 's', 'o'}}}));
  EXPECT_EQ(GetOwnVersionString(), "251.0.0.0");
  EXPECT_EQ(GetVersionText(own, VersionText::OriginalFilename), "m.so");
  EXPECT_EQ(GetVersionText(own, VersionText::LegalCopyright), "(c) VOQ");
  EXPECT_EQ(GetVersionText(own, VersionText::InternalName), std::nullopt);
  char copyright[5];
  // A five-byte buffer takes four characters and the terminator, so the call still succeeds.
  EXPECT_TRUE(GetOwnLegalCopyright(copyright, sizeof copyright));
  EXPECT_STREQ(copyright, "(c) ");
  size_t size = 0;
  uint8_t first[2] = {};
  // size reports all eight bytes even though only the two requested are copied. ID 3 does not
  // exist and fails.
  EXPECT_TRUE(ReadResourceFromFile(own, KovaFourCC("VERS"), 1, &size, 2, first));
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(first[0], 251);
  EXPECT_FALSE(ReadResourceFromFile(own, KovaFourCC("VERS"), 3, &size, 2, first));
  // Removing the file brings the version back to all zeros.
  std::filesystem::remove(resources);
  EXPECT_EQ(GetOwnVersionString(), "0.0.0.0");
}

TEST(HostServicesTest, VersionResourceBytesRoundTrip) {
  const VersionNumbers version{251, 0, 0x1234, 7};
  const std::vector<uint8_t> bytes = EncodeVersionResource(version);
  // The third number, 0x1234, is stored low byte first in bytes five and six, and prints as 4660.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{251, 0, 0, 0, 0x34, 0x12, 7, 0}));
  const auto read = DecodeVersionResource(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(FormatVersion(*read), "251.0.4660.7");
  // Seven bytes are one short, so decoding fails.
  EXPECT_FALSE(DecodeVersionResource({251, 0, 0, 0, 0, 0, 0}));
}

TEST(HostServicesTest, TextConversionsKeysAndHandles) {
  const std::wstring wide = L"Gr\u00fc\u00dfe \u266a \U0001F3B5";
  EXPECT_EQ(WideFromUtf8(Utf8FromWide(wide)), wide);
  // An invalid lead byte becomes one U+FFFD, and decoding resumes at the next byte.
  EXPECT_EQ(WideFromUtf8("\xff"
                         "a"),
            std::wstring(L"\ufffd") + L"a");
  // A truncated three-byte sequence yields one U+FFFD for each byte present.
  EXPECT_EQ(WideFromUtf8("\xe2\x82"), L"\ufffd\ufffd");  // cut short

  ZxTestReset();
  struct Case {
    int16_t down;
    bool command, shift, option, control;
  };
  // Each key code turns on exactly one of the four modifier queries, and it is released before the
  // next case.
  for (const Case& c : {Case{55, true, false, false, false}, Case{56, false, true, false, false},
                        Case{58, false, false, true, false}, Case{59, false, false, false, true}}) {
    ZxTestSetKeyDown(uint16_t(c.down), true);
    EXPECT_EQ(IsModifierKey55Down(), c.command) << c.down;
    EXPECT_EQ(IsModifierKey56Down(), c.shift) << c.down;
    EXPECT_EQ(IsModifierKey58Down(), c.option) << c.down;
    EXPECT_EQ(IsModifierKey59Down(), c.control) << c.down;
    ZxTestSetKeyDown(uint16_t(c.down), false);
  }
  // Key codes outside the range read as not down rather than failing.
  EXPECT_FALSE(IsKeyDown(-1));
  EXPECT_FALSE(IsKeyDown(200));

  KovaHandle good = ZxNewHandle(4);
  EXPECT_TRUE(IsValidHandle(good));
  ZxDisposeHandle(good);
  EXPECT_FALSE(IsValidHandle(nullptr));
  // The valid handle logs nothing, and the null check logs one debug message of 41 characters.
  ASSERT_EQ(ZxTestDebugMessages().size(), 1u);
  EXPECT_EQ(ZxTestDebugMessages()[0].size(), 41u);

  uint8_t in[32], out[32] = {};
  for (int i = 0; i < 32; ++i) in[i] = uint8_t(i * 3);
  CopyToHostScratch(in);
  CopyFromHostScratch(out);
  EXPECT_EQ(std::memcmp(in, out, 32), 0);

  KlpTestReset();
  DebugPrintf("%s", std::string(400, 'z').c_str());
  ASSERT_EQ(KlpTestPrinted().size(), 1u);
  // A 400-character message is cut to 255 characters.
  EXPECT_EQ(KlpTestPrinted()[0].size(), 255u);
  EXPECT_NE(GetTMXComponentInterface(nullptr), 0);

  OneWordHolder<int32_t> word;
  word.Set(7);
  // Take returns the value and leaves the holder at 0.
  EXPECT_EQ(word.Take(), 7);
  EXPECT_EQ(word.Get(), 0);
}

}  // namespace
}  // namespace hostlib
