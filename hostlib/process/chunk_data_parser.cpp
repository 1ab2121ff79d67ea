/*
 * Builds and parses the typed name-value payload of a host chunk. Entries live in four parallel
 * vectors (names, value bits, types, taken flags) that Append, Read and Clear always grow or empty
 * together, so one index addresses all four. Write lays out exactly the bytes GetPayloadSize
 * counts, and Read rebuilds the vectors from bytes after resetting the search cursor. FindEntry
 * and TakeEntry share that cursor, so a lookup starts just after the previous hit of either kind,
 * and the taken flags last until the next Clear or Read.
 */
#include "hostlib/process/chunk_data_parser.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace hostlib {

namespace {

constexpr std::size_t kMaxTypedName = 255;  // type letter, "_" and the name, without the terminator

// The header's size and version fields are in the machine's own byte order, unlike the payload,
// and memcpy avoids an unaligned load.
std::uint32_t loadNative32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void storeNative32(std::uint8_t* p, std::uint32_t v) {
  std::memcpy(p, &v, 4);
}

// Most significant byte first: bytes 12 34 56 78 give 0x12345678.
std::uint32_t loadBig32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void storeBig32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// Any type other than float, long or double is written as 's', so the letter is always one Read
// accepts.
char letterOf(std::int32_t type) {
  switch (type) {
    case ChunkDataParser::kFloat: return 'f';
    case ChunkDataParser::kLong: return 'l';
    case ChunkDataParser::kDouble: return 'd';
    default: return 's';
  }
}

// Doubles take 8 bytes; long, float and short take 4 each, a short's value sitting in the first
// two.
std::size_t valueBytes(std::int32_t type) {
  return type == ChunkDataParser::kDouble ? 8 : 4;
}

}  // namespace

// Reverses the four bytes: 0x12345678 becomes 0x78563412.
std::uint32_t SwapLong(std::uint32_t value) noexcept {
  return ((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value >> 8) & 0xFF00) | (value >> 24);
}

// Swaps each half and exchanges the halves, reversing all eight bytes.
std::uint64_t SwapDouble(std::uint64_t value) noexcept {
  return (std::uint64_t{SwapLong(static_cast<std::uint32_t>(value))} << 32) |
         SwapLong(static_cast<std::uint32_t>(value >> 32));
}

// The cursor at -1 makes the next search start at entry 0.
void ChunkDataParser::Clear() {
  searchPosition_ = -1;
  version_ = -1;
  names_.clear();
  values_.clear();
  types_.clear();
  taken_.clear();
}

void ChunkDataParser::Append(const std::string& name, std::uint64_t bits, std::int32_t type) {
  // Longer names could not be read back: the reader takes at most 255 bytes of typed name.
  names_.push_back(name.substr(0, kMaxTypedName - 2));
  values_.push_back(bits);
  types_.push_back(type);
  taken_.push_back(false);
}

void ChunkDataParser::AddDouble(const std::string& name, double value) {
  Append(name, std::bit_cast<std::uint64_t>(value), kDouble);
}

void ChunkDataParser::AddLong(const std::string& name, std::int32_t value) {
  // Sign-extended to 64 bits; LongAt keeps the low 32, so -1 comes back as -1.
  Append(name, static_cast<std::uint64_t>(static_cast<std::int64_t>(value)), kLong);
}

std::int32_t ChunkDataParser::GetPayloadSize() const {
  // Four bytes for the magic, then per entry the letter, '_', name and terminator rounded up to 4,
  // plus the value. Example: a double named "gain" needs 7, rounded to 8, plus 8, so the payload
  // is 20 bytes and the chunk 76.
  std::size_t size = 4;
  for (std::size_t i = 0; i < names_.size(); ++i) size += RoundUpTo4(names_[i].size() + 3) + valueBytes(types_[i]);
  return static_cast<std::int32_t>(size);
}

std::int32_t ChunkDataParser::Write(std::uint8_t* chunk) const {
  const auto payloadSize = static_cast<std::size_t>(GetPayloadSize());
  // Only the size field of the header is written; the other 52 header bytes, version included,
  // stay as the caller left them.
  storeNative32(chunk, static_cast<std::uint32_t>(payloadSize + kChunkHeaderBytes));
  std::uint8_t* payload = chunk + kChunkHeaderBytes;
  // Zeroing first supplies each name's terminator, the padding after it, and the unused half of a
  // short's field.
  std::memset(payload, 0, payloadSize);
  storeBig32(payload, kChunkPayloadMagic);
  std::size_t at = 4;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    payload[at] = static_cast<std::uint8_t>(letterOf(types_[i]));
    payload[at + 1] = '_';
    std::memcpy(payload + at + 2, names_[i].data(), names_[i].size());
    // Example: at 4 with a 4-byte name, 4 + 4 + 3 = 11 rounds up to 12, where the value starts.
    at = RoundUpTo4(at + names_[i].size() + 3);
    const std::uint64_t bits = values_[i];
    switch (types_[i]) {
      case kDouble:
        storeBig32(payload + at, static_cast<std::uint32_t>(bits >> 32));
        storeBig32(payload + at + 4, static_cast<std::uint32_t>(bits));
        break;
      // Shorts only come from Read; their two bytes go first and the zeroed rest fills the 4-byte
      // field.
      case kShort:
        payload[at] = static_cast<std::uint8_t>(bits >> 8);
        payload[at + 1] = static_cast<std::uint8_t>(bits);
        break;
      default: storeBig32(payload + at, static_cast<std::uint32_t>(bits)); break;
    }
    at += valueBytes(types_[i]);
  }
  return 0;
}

bool ChunkDataParser::Read(const std::uint8_t* chunk, std::size_t available) {
  Clear();
  if (chunk == nullptr || available < kChunkHeaderBytes) return false;
  // The version is kept even when the payload turns out empty or malformed.
  version_ = static_cast<std::int32_t>(loadNative32(chunk + 4));
  const auto size = static_cast<std::int32_t>(loadNative32(chunk));
  // A size of 60 or less leaves room for at most the magic, so there are no entries.
  if (size <= static_cast<std::int32_t>(kChunkHeaderBytes + 4)) return true;
  // The payload is cut at whichever is shorter, the size field or the bytes the caller says are
  // there.
  const std::size_t length = std::min<std::size_t>(size - kChunkHeaderBytes, available - kChunkHeaderBytes);
  const std::uint8_t* payload = chunk + kChunkHeaderBytes;
  if (length <= 4 || loadBig32(payload) != kChunkPayloadMagic) return true;

  std::size_t at = 4;
  while (at < length) {
    const std::uint8_t* text = payload + at;
    // The terminator is sought only inside the payload and within 256 bytes, the longest typed
    // name plus its terminator; not finding it stops the walk as malformed.
    const std::size_t room = std::min(length - at, kMaxTypedName + 1);
    const auto* terminator = static_cast<const std::uint8_t*>(std::memchr(text, 0, room));
    if (terminator == nullptr) break;
    const auto textLength = static_cast<std::size_t>(terminator - text);
    // An empty name followed only by zeros up to the end is trailing padding, and the chunk is
    // complete.
    if (textLength == 0 && std::all_of(text, payload + length, [](std::uint8_t b) { return b == 0; })) return true;
    std::int32_t type;
    switch (text[0]) {
      case 'd': type = kDouble; break;
      case 'f': type = kFloat; break;
      case 'l': type = kLong; break;
      case 's': type = kShort; break;
      default: type = 0; break;
    }
    // The value starts at the first multiple of 4 after the terminator and must end within length,
    // or the walk stops as malformed.
    const std::size_t valueAt = RoundUpTo4(at + textLength + 1);
    if (type == 0 || valueAt > length || length - valueAt < valueBytes(type)) break;
    const std::uint8_t* value = payload + valueAt;
    std::uint64_t bits;
    switch (type) {
      case kDouble: bits = (std::uint64_t{loadBig32(value)} << 32) | loadBig32(value + 4); break;
      case kShort: bits = (std::uint64_t{value[0]} << 8) | value[1]; break;
      case kLong:
        // Sign-extended, as AddLong stores a long.
        bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(loadBig32(value))));
        break;
      default: bits = loadBig32(value); break;
    }
    // The name is what follows the first two characters, the type letter and its separator; a text
    // shorter than two characters gives an empty name.
    const std::string name(reinterpret_cast<const char*>(text) + std::min<std::size_t>(2, textLength),
                           textLength - std::min<std::size_t>(2, textLength));
    names_.push_back(name);
    values_.push_back(bits);
    types_.push_back(type);
    taken_.push_back(false);
    at = valueAt + valueBytes(type);
  }
  // Only a walk ending exactly at the payload's end counts as well-formed; otherwise the entries
  // read so far are dropped and only the version is kept.
  if (at == length) return true;
  const std::int32_t version = version_;
  Clear();
  version_ = version;
  return false;
}

// Scans from just after the cursor to the end, then, with wrap, from 0 up to and including the
// cursor, so the entry found last is tried last. An empty list has cursor -1 equal to count - 1
// and finds nothing. Example: three "x" entries and cursor -1: successive FindEntry calls give 0,
// 1, 2, 0.
std::int32_t ChunkDataParser::Search(const std::string& name, bool wrap, bool untakenOnly) const {
  const auto count = static_cast<std::int32_t>(names_.size());
  std::int32_t last = searchPosition_;
  if (last >= count - 1) {
    if (!wrap) return -1;
    last = -1;
  }
  const auto matches = [&](std::int32_t i) { return names_[i] == name && !(untakenOnly && taken_[i]); };
  for (std::int32_t i = last + 1; i < count; ++i) {
    if (matches(i)) return i;
  }
  if (!wrap) return -1;
  for (std::int32_t i = 0; i <= last; ++i) {
    if (matches(i)) return i;
  }
  return -1;
}

std::int32_t ChunkDataParser::FindEntry(const std::string& name, bool wrap) {
  const std::int32_t i = Search(name, wrap, false);
  // A miss leaves the cursor where it was.
  if (i >= 0) searchPosition_ = i;
  return i;
}

std::int32_t ChunkDataParser::TakeEntry(const std::string& name) {
  // Always wraps, so the untaken entries of a name are handed out in order from just after the
  // last hit, then from the start.
  const std::int32_t i = Search(name, true, true);
  if (i >= 0) {
    searchPosition_ = i;
    taken_[i] = true;
  }
  return i;
}

bool ChunkDataParser::DoubleAt(std::int32_t index, double* out) const {
  // index is -1 or an entry Search found, so no upper bound check is made.
  if (index < 0 || types_[index] != kDouble) return false;
  if (out != nullptr) *out = std::bit_cast<double>(values_[index]);
  return true;
}

bool ChunkDataParser::LongAt(std::int32_t index, std::int32_t* out) const {
  if (index < 0 || types_[index] != kLong) return false;
  // The low 32 bits of the stored value, read as signed.
  if (out != nullptr) *out = static_cast<std::int32_t>(static_cast<std::uint32_t>(values_[index]));
  return true;
}

bool ChunkDataParser::GetDouble(const std::string& name, double* out, bool wrap) {
  return DoubleAt(FindEntry(name, wrap), out);
}

bool ChunkDataParser::GetLong(const std::string& name, std::int32_t* out, bool wrap) {
  return LongAt(FindEntry(name, wrap), out);
}

bool ChunkDataParser::TakeDouble(const std::string& name, double* out) {
  return DoubleAt(TakeEntry(name), out);
}

bool ChunkDataParser::TakeLong(const std::string& name, std::int32_t* out) {
  return LongAt(TakeEntry(name), out);
}

}  // namespace hostlib
