// Writes the test module's resource file: the page tables the host asks each type for when it
// creates an instance, the component records and the DSP code. Page tables are 16-bit words in the
// machine's byte order: page size, page count, body length in words, the body (page p, entry e at
// p * size + e); a page size of 0 ends.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "platform/kova/rsr_format.h"
#include "tools/kova/test_module/test_module_identity.h"

namespace {

std::vector<uint8_t> words(const std::vector<int16_t>& values) {
  std::vector<uint8_t> bytes;
  for (const int16_t value : values) {
    const auto bits = static_cast<uint16_t>(value);
    bytes.push_back(static_cast<uint8_t>(bits & 0xFF));
    bytes.push_back(static_cast<uint8_t>(bits >> 8));
  }
  return bytes;
}

std::string codeText(uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((code >> shift) & 0xFF);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write-test-module-resources OUT.rsr\n";
    return 2;
  }
  // One control per page on the one-knob surface (five pages), four per page on the small one.
  const std::vector<uint8_t> pageTable =
      words({1, 5, 5, 2, 3, 4, 5, 6, 4, 2, 8, 2, 3, 4, 5, 6, 0, 0, 0, 0});
  std::vector<RsrResource> resources;
  for (const uint32_t type : {kovatestmodule::kMonoType, kovatestmodule::kStereoType, kovatestmodule::kOfflineType})
    resources.push_back({KovaFourCC("QaTL"), 128, codeText(type), pageTable});
  // One component record per type, in the order the host shows them (real-time kinds first): the
  // host learns the type codes from them. Stored big-endian: type, subtype, manufacturer, flags,
  // mask, then four (resource type, ID) pairs left empty.
  int16_t id = 128;
  for (const uint32_t type : {kovatestmodule::kMonoType, kovatestmodule::kStereoType, kovatestmodule::kOfflineType}) {
    std::vector<uint8_t> record(44, 0);
    const uint32_t fields[] = {KovaFourCC("kova"), type, kovatestmodule::kManufacturerId};
    for (std::size_t f = 0; f < std::size(fields); ++f)
      for (int b = 0; b < 4; ++b) record[f * 4 + static_cast<std::size_t>(b)] = static_cast<uint8_t>(fields[f] >> (24 - 8 * b));
    resources.push_back({KovaFourCC("thng"), id++, codeText(type), record});
  }
  std::vector<uint8_t> code;
  for (int32_t word = 1; word <= kovatestmodule::kDSPCodeWords; ++word)
    for (const uint8_t byte : {uint8_t(0x12), uint8_t(0x34), static_cast<uint8_t>(word)}) code.push_back(byte);
  resources.push_back({KovaFourCC("DSPC"), kovatestmodule::kDSPCodeResource, "", code});
  if (!RsrWriteFile(argv[1], resources)) {
    std::cerr << "write-test-module-resources: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
