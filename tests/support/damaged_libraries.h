// Copies of a good plug-in library as a user's disk may hold them: cut short by an interrupted copy
// at several depths, or built for something else. A host must refuse each with its reason; the cut
// ones used to reach the loader, which then died of SIGBUS on the pages past the file's end.
#pragma once

#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct DamagedLibrary {
  std::string what;
  std::filesystem::path path;
  std::string_view reason;  // part of the refusal's words
};

namespace damaged_detail {

inline std::vector<char> readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where the last loadable segment's bytes end in the file.
inline std::uint64_t loadableEnd(const std::vector<char>& bytes) {
  Elf64_Ehdr header{};
  std::memcpy(&header, bytes.data(), sizeof header);
  std::uint64_t end = 0;
  for (std::uint16_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    if (segment.p_type == PT_LOAD) end = std::max<std::uint64_t>(end, segment.p_offset + segment.p_filesz);
  }
  return end;
}

}  // namespace damaged_detail

// Writes the damaged copies of library into folder, each under its own file name.
inline std::vector<DamagedLibrary> writeDamagedLibraries(const std::filesystem::path& library,
                                                         const std::filesystem::path& folder) {
  using namespace damaged_detail;
  const std::vector<char> good = readAll(library);
  Elf64_Ehdr header{};
  std::memcpy(&header, good.data(), sizeof header);
  const std::uint64_t tableEnd = header.e_phoff + std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
  const std::uint64_t segmentsEnd = loadableEnd(good);

  struct Damage {
    const char* what;
    const char* file;
    std::uint64_t length;          // bytes kept
    std::size_t patchAt = 0;       // one byte changed there, when patchBytes != 0
    std::size_t patchBytes = 0;
    std::uint16_t patch = 0;
    std::string_view reason;
  };
  const Damage damages[] = {
      {"cut inside the ELF header", "cut-header.so", 40, 0, 0, 0, "cut short"},
      {"cut inside the segment table", "cut-table.so", tableEnd - 10, 0, 0, 0, "cut short"},
      {"cut in the middle", "cut-middle.so", good.size() / 2, 0, 0, 0, "cut short"},
      {"cut a byte before the last segment ends", "cut-last-byte.so", segmentsEnd - 1, 0, 0, 0, "cut short"},
      {"built for another machine", "other-machine.so", good.size(), offsetof(Elf64_Ehdr, e_machine), 2, EM_AARCH64,
       "another machine"},
      {"a 32-bit library", "32-bit.so", good.size(), EI_CLASS, 1, ELFCLASS32, "another machine"},
      {"a program, not a library", "program.so", good.size(), offsetof(Elf64_Ehdr, e_type), 2, ET_EXEC,
       "not a shared library"},
  };
  std::vector<DamagedLibrary> written;
  for (const Damage& damage : damages) {
    std::vector<char> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(damage.length));
    if (damage.patchBytes != 0) std::memcpy(bytes.data() + damage.patchAt, &damage.patch, damage.patchBytes);
    const std::filesystem::path path = folder / damage.file;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    written.push_back({damage.what, path, damage.reason});
  }
  return written;
}

}  // namespace testsupport
