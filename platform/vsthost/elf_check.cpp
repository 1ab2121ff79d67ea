/*
 * Decides whether a file is a complete ELF shared object for this process's class, byte order and
 * machine before it reaches the loader. ReadOnlyFile owns the descriptor and reads exact byte
 * ranges with pread. elfLibraryProblem reads the file header and has headerProblem check its
 * identity. It then walks the program header table and uses insideFile to check every PT_LOAD
 * segment's file range against the file size. Each failure is a sentence for the user, and an
 * empty string means the file may be opened.
 */
#include "platform/vsthost/elf_check.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vsthost {

namespace {

// The ELF form of the code this process runs: only such a library can be loaded into it.
#if UINTPTR_MAX == UINT64_MAX
using Header = Elf64_Ehdr;
using ProgramHeader = Elf64_Phdr;
constexpr unsigned char kClass = ELFCLASS64;
#else
using Header = Elf32_Ehdr;
using ProgramHeader = Elf32_Phdr;
constexpr unsigned char kClass = ELFCLASS32;
#endif
// A library built for the other byte order is rejected with the wrong-machine message.
constexpr unsigned char kByteOrder = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

#if defined(__x86_64__)
constexpr std::uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr std::uint16_t kMachine = EM_386;
#elif defined(__arm__)
constexpr std::uint16_t kMachine = EM_ARM;
#elif defined(__riscv)
constexpr std::uint16_t kMachine = EM_RISCV;
#else
#error "the machine this code is built for has no ELF machine number here"
#endif

class ReadOnlyFile {
 public:
  // O_NONBLOCK keeps a FIFO from blocking the open; regularSize then rejects anything that is not
  // a regular file.
  explicit ReadOnlyFile(const std::filesystem::path& path) noexcept
      : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {}
  ~ReadOnlyFile() {
    if (fd >= 0) ::close(fd);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool isOpen() const noexcept { return fd >= 0; }
  // The file's length; negative when it is not a regular file or cannot be asked.
  off_t regularSize() const noexcept {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    return status.st_size;
  }
  // Exactly size bytes at offset, or false.
  bool readAt(void* out, std::size_t size, std::uint64_t offset) const noexcept {
    auto* bytes = static_cast<unsigned char*>(out);
    while (size > 0) {
      // pread leaves the file offset alone and may return fewer bytes than asked, so the loop
      // continues from where it stopped. A return of 0 means end of file, which is how a cut file
      // surfaces as false.
      const ssize_t got = ::pread(fd, bytes, size, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      bytes += got;
      size -= static_cast<std::size_t>(got);
      offset += static_cast<std::uint64_t>(got);
    }
    return true;
  }

 private:
  int fd;
};

// A range of the file given by the headers, checked without overflow.
bool insideFile(std::uint64_t offset, std::uint64_t length, std::uint64_t fileSize) {
  // Subtracting only after the first test cannot wrap, whereas offset + length could for huge
  // header values. Example: offset 100, length 50, size 120 gives 50 <= 20, which fails.
  return offset <= fileSize && length <= fileSize - offset;
}

std::string headerProblem(const Header& header) {
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return "not an ELF file, so not a plug-in library";
  if (header.e_ident[EI_CLASS] != kClass || header.e_ident[EI_DATA] != kByteOrder ||
      header.e_ident[EI_VERSION] != EV_CURRENT || header.e_machine != kMachine)
    return "an ELF file built for another machine, so not a plug-in library this host can load";
  if (header.e_type != ET_DYN) return "an ELF file but not a shared library, so not a plug-in library";
  // The loop reads entries as ProgramHeader, so any other entry size is refused. PN_XNUM means the
  // real count lives in the first section header, which is not read here.
  if (header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0 || header.e_phnum == PN_XNUM)
    return "an ELF shared library whose segment table is damaged";
  return {};
}

}  // namespace

std::string elfLibraryProblem(const std::filesystem::path& path) {
  const ReadOnlyFile file(path);
  // errno still holds the failure from open, because nothing else ran between the two calls.
  if (!file.isOpen()) return std::string("cannot be read: ") + std::strerror(errno);
  const off_t size = file.regularSize();
  if (size < 0) return "this is not a regular file, so not a plug-in library";
  const auto fileSize = static_cast<std::uint64_t>(size);
  constexpr char kCutShort[] = "the file is cut short (an interrupted copy?): ";

  Header header{};
  if (!file.readAt(&header, sizeof header, 0)) {
    // Too short for a header: an empty or cut file is named as such when it starts like a library.
    unsigned char start[SELFMAG] = {};
    if (fileSize >= SELFMAG && file.readAt(start, SELFMAG, 0) && std::memcmp(start, ELFMAG, SELFMAG) == 0)
      return std::string(kCutShort) + "its ELF header is incomplete";
    return "not an ELF file, so not a plug-in library";
  }
  if (std::string problem = headerProblem(header); !problem.empty()) return problem;
  // The count is widened before multiplying, so 65535 entries times the entry size cannot
  // overflow.
  if (!insideFile(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(ProgramHeader), fileSize))
    return std::string(kCutShort) + "its segment table lies past the file's end";

  bool loadable = false;
  for (std::uint16_t index = 0; index < header.e_phnum; ++index) {
    ProgramHeader segment{};
    // This offset stays inside the range already checked above, so the addition cannot wrap.
    if (!file.readAt(&segment, sizeof segment, header.e_phoff + std::uint64_t{index} * sizeof segment))
      return std::string(kCutShort) + "its segment table cannot be read whole";
    // Only PT_LOAD segments are mapped. p_filesz is checked rather than p_memsz because the loader
    // zero-fills the rest instead of reading it from the file.
    if (segment.p_type != PT_LOAD) continue;
    loadable = true;
    if (!insideFile(segment.p_offset, segment.p_filesz, fileSize))
      return std::string(kCutShort) + "a loadable segment ends past the file's end";
  }
  if (!loadable) return "an ELF shared library without loadable segments, so not a plug-in library";
  return {};
}

}  // namespace vsthost
