#include "platform/kova/rsr_format.h"

#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <system_error>

#include "platform/files/atomic_file.h"

namespace {

constexpr uint8_t kMagic[4] = {'R', 'S', 'R', '1'};
// Far beyond any module's resources; a longer file is read this far and refused as malformed.
constexpr size_t kMaxFileBytes = size_t{256} << 20;

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

class Cursor {
 public:
  explicit Cursor(const std::vector<uint8_t>& bytes) : bytes(bytes) {}
  bool Take(size_t n, const uint8_t*& at) {
    if (bytes.size() - pos < n) return false;
    at = bytes.data() + pos;
    pos += n;
    return true;
  }
  bool U32(uint32_t& v) {
    const uint8_t* p;
    if (!Take(4, p)) return false;
    v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return true;
  }
  bool AtEnd() const { return pos == bytes.size(); }

 private:
  const std::vector<uint8_t>& bytes;
  size_t pos = 0;
};


// Why a file could not be read at all.
std::string ReadFailure(const std::filesystem::path& path) {
  std::error_code failure;
  const std::filesystem::file_status status = std::filesystem::status(path, failure);
  if (status.type() == std::filesystem::file_type::not_found) return "is missing";
  if (std::filesystem::is_directory(status)) return "is a folder, not a resource file";
  if (!std::filesystem::is_regular_file(status)) return "is not a regular file";
  return "cannot be read";
}

}  // namespace

std::vector<uint8_t> RsrEncode(const std::vector<RsrResource>& resources) {
  std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
  PutU32(out, uint32_t(resources.size()));
  for (const auto& r : resources) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(r.type >> (8 * i)));
    out.push_back(uint8_t(uint16_t(r.id)));
    out.push_back(uint8_t(uint16_t(r.id) >> 8));
    const size_t nameLength = std::min<size_t>(r.name.size(), 255);
    out.push_back(uint8_t(nameLength));
    out.insert(out.end(), r.name.begin(), r.name.begin() + nameLength);
    PutU32(out, uint32_t(r.data.size()));
    out.insert(out.end(), r.data.begin(), r.data.end());
  }
  return out;
}

namespace {

// The resources, or nothing with what is wrong with the bytes in reason.
std::optional<std::vector<RsrResource>> Decode(const std::vector<uint8_t>& bytes, std::string& reason) {
  Cursor in(bytes);
  const uint8_t* p;
  const auto cutShort = [&reason]() -> std::optional<std::vector<RsrResource>> {
    reason = "is cut short";
    return std::nullopt;
  };
  if (!in.Take(4, p)) return cutShort();
  if (!std::equal(p, p + 4, kMagic)) {
    reason = "is not a resource file (it does not start with RSR1)";
    return std::nullopt;
  }
  uint32_t count = 0;
  if (!in.U32(count)) return cutShort();
  std::vector<RsrResource> resources;
  for (uint32_t i = 0; i < count; ++i) {
    RsrResource r;
    if (!in.Take(4, p)) return cutShort();
    r.type = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    if (!in.Take(2, p)) return cutShort();
    r.id = int16_t(uint16_t(p[0] | p[1] << 8));
    if (!in.Take(1, p)) return cutShort();
    const uint8_t nameLength = *p;
    if (!in.Take(nameLength, p)) return cutShort();
    r.name.assign(reinterpret_cast<const char*>(p), nameLength);
    uint32_t size = 0;
    if (!in.U32(size) || !in.Take(size, p)) return cutShort();
    r.data.assign(p, p + size);
    resources.push_back(std::move(r));
  }
  if (!in.AtEnd()) {
    reason = "has bytes after its last resource";
    return std::nullopt;
  }
  return resources;
}

}  // namespace

std::optional<std::vector<RsrResource>> RsrDecode(const std::vector<uint8_t>& bytes) {
  std::string reason;
  return Decode(bytes, reason);
}

bool RsrWriteFile(const std::filesystem::path& path, const std::vector<RsrResource>& resources) {
  const auto bytes = RsrEncode(resources);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

std::optional<std::vector<RsrResource>> RsrReadFile(const std::filesystem::path& path) {
  std::string reason;
  return RsrReadFile(path, reason);
}

std::optional<std::vector<RsrResource>> RsrReadFile(const std::filesystem::path& path, std::string& reason) {
  // A resource file is a regular file or nothing. A folder's read fails (and a stream throws on
  // it), a FIFO would block the open until a writer came and a device may never end: each counts
  // as missing, and the read never waits.
  try {
    const auto bytes = files::readFileHead(path, kMaxFileBytes);
    if (!bytes) {
      reason = ReadFailure(path);
      return std::nullopt;
    }
    return Decode(*bytes, reason);
  } catch (const std::bad_alloc&) {
    // Callers sit behind the host's C entries: a file too large to hold is a file that cannot be read.
    reason = "is too large to read";
    return std::nullopt;
  }
}
