// The payload of a host chunk as a list of typed, named values. Behind the 56-byte host chunk
// header: the magic 0x01010101, then per entry a typed name ("d_", "l_", "f_" or "s_" and the name,
// zero-terminated, padded to 4 bytes) and its big-endian value (8 bytes for a double, 4 for the
// others; a short takes 2 and 2 zero bytes).
//
// Reading never looks past the payload: a value that would end beyond it, a name without its
// terminator or an unknown type letter makes the chunk malformed, and a malformed chunk reads as
// empty, so no half-read state ever reaches the controls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostlib {

inline constexpr std::size_t kChunkHeaderBytes = 56;
inline constexpr std::uint32_t kChunkPayloadMagic = 0x01010101;

class ChunkDataParser {
 public:
  enum EntryType : std::int32_t { kFloat = 1, kLong = 2, kDouble = 3, kShort = 4 };

  ChunkDataParser() = default;
  virtual ~ChunkDataParser() = default;

  void Clear();
  void AddDouble(const std::string& name, double value);
  void AddLong(const std::string& name, std::int32_t value);

  std::int32_t GetPayloadSize() const;
  std::int32_t GetChunkSize() const { return GetPayloadSize() + static_cast<std::int32_t>(kChunkHeaderBytes); }

  // Writes the size field and the payload; the chunk must hold GetChunkSize() bytes. Answers 0.
  std::int32_t Write(std::uint8_t* chunk) const;
  // Reads a chunk whose size field says how long it is. available, when given, is how many bytes
  // the caller knows to be there; the payload never extends beyond it. Answers false (and holds
  // no entries) when the chunk is malformed; a chunk with a wrong magic or an empty payload reads
  // as empty and answers true.
  bool Read(const std::uint8_t* chunk, std::size_t available = SIZE_MAX);

  // The next entry of that name after the last one found, wrapping round to the start unless
  // wrap is false; -1 when there is none.
  std::int32_t FindEntry(const std::string& name, bool wrap = true);
  // True and the value when the entry found is of the asked type; false otherwise (out untouched).
  // A lookup of the wrong type still moves the search position to the entry it found.
  bool GetDouble(const std::string& name, double* out, bool wrap = true);
  bool GetLong(const std::string& name, std::int32_t* out, bool wrap = true);

  // As FindEntry, but each entry is handed out once per reading: entries of equal name (the
  // adapters' unnamed ones) go to successive callers in order and are never reused, while a named
  // entry is found wherever it stands. The entry found is taken even when its type does not suit.
  std::int32_t TakeEntry(const std::string& name);
  bool TakeDouble(const std::string& name, double* out);
  bool TakeLong(const std::string& name, std::int32_t* out);

  std::size_t GetNumEntries() const { return names_.size(); }
  std::int32_t GetVersion() const { return version_; }
  const std::string& GetName(std::size_t i) const { return names_[i]; }
  std::int32_t GetType(std::size_t i) const { return types_[i]; }

 private:
  void Append(const std::string& name, std::uint64_t bits, std::int32_t type);
  std::int32_t Search(const std::string& name, bool wrap, bool untakenOnly) const;
  bool DoubleAt(std::int32_t index, double* out) const;
  bool LongAt(std::int32_t index, std::int32_t* out) const;

  std::int32_t searchPosition_ = -1;
  std::int32_t version_ = -1;
  std::vector<std::string> names_;
  std::vector<std::uint64_t> values_;  // a double's bit pattern, or a sign-extended long, float or short
  std::vector<std::int32_t> types_;
  std::vector<bool> taken_;  // parallel to the entries: handed out by TakeEntry since the last reading
};

// Big-endian helpers of the payload and the rounding of a payload position.
std::uint32_t SwapLong(std::uint32_t value) noexcept;
std::uint64_t SwapDouble(std::uint64_t value) noexcept;
constexpr std::size_t RoundUpTo4(std::size_t position) noexcept {
  return (position + 3) & ~std::size_t{3};
}

}  // namespace hostlib
