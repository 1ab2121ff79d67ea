// What the loader sees of a shared library's hardening: full RELRO and immediate binding.
#pragma once

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace testsupport {

struct Hardening {
  bool relro = false;    // a PT_GNU_RELRO segment
  bool bindNow = false;  // DF_BIND_NOW or DF_1_NOW in the dynamic section
};

// Reads the program headers and the dynamic section of a 64-bit little-endian ELF file.
inline Hardening hardeningOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  Hardening found;
  Elf64_Ehdr header{};
  if (bytes.size() < sizeof header) return found;
  std::memcpy(&header, bytes.data(), sizeof header);
  for (unsigned n = 0; n < header.e_phnum; ++n) {
    Elf64_Phdr segment{};
    const std::size_t at = header.e_phoff + std::size_t{n} * header.e_phentsize;
    if (at + sizeof segment > bytes.size()) break;
    std::memcpy(&segment, bytes.data() + at, sizeof segment);
    if (segment.p_type == PT_GNU_RELRO) found.relro = true;
    if (segment.p_type != PT_DYNAMIC) continue;
    for (std::size_t d = segment.p_offset; d + sizeof(Elf64_Dyn) <= segment.p_offset + segment.p_filesz &&
                                           d + sizeof(Elf64_Dyn) <= bytes.size();
         d += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry{};
      std::memcpy(&entry, bytes.data() + d, sizeof entry);
      if ((entry.d_tag == DT_FLAGS && (entry.d_un.d_val & DF_BIND_NOW) != 0) ||
          (entry.d_tag == DT_FLAGS_1 && (entry.d_un.d_val & DF_1_NOW) != 0))
        found.bindNow = true;
    }
  }
  return found;
}

}  // namespace testsupport
