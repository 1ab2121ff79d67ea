// A built plug-in library as a host meets it: entered through each of its exports, and a chunk
// pointed at another program before it is handed back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vsthost/plugin_library.h"
#include "platform/vsthost/vst_host.h"

namespace testsupport {

// Hosts accept either export, so each must build a working effect on its own.
template <typename Check>
void forEachExport(const std::filesystem::path& libraryPath, Check&& check) {
  std::string error;
  const auto library = vsthost::PluginLibrary::open(libraryPath, error);
  ASSERT_NE(library, nullptr) << error;
  EXPECT_EQ(library->entryName(), "VSTPluginMain");
  for (const char* exportName : {"VSTPluginMain", "main"}) {
    SCOPED_TRACE(exportName);
    const auto entry = reinterpret_cast<vsthost::PluginEntryProc>(library->symbol(exportName));
    ASSERT_NE(entry, nullptr);
    vsthost::Host host;  // closes its effect before the library goes
    ASSERT_TRUE(host.attach(entry)) << host.error();
    check(host);
  }
}

// The bank header's fourth word names the program a restored chunk selects.
inline std::vector<std::uint8_t> withCurrentProgram(std::vector<std::uint8_t> chunk, std::uint32_t program) {
  constexpr std::size_t kCurrentProgramOffset = 12;
  std::memcpy(chunk.data() + kCurrentProgramOffset, &program, sizeof program);
  return chunk;
}

}  // namespace testsupport
