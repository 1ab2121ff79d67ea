// The bank of programs as the host, the files and the settings see it: N records back to back, each
// a 24-byte name and P native floats. Keeping the records in that layout makes the chunk, the bank
// blob and the store one and the same, so moving the bank is a copy.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "presets/edition_config.h"

namespace presets {

constexpr std::size_t kRecordNameOffset = 0;
constexpr std::size_t kRecordValuesOffset = kProgramNameBytes;
constexpr std::size_t recordValueOffset(int index) {
  return kRecordValuesOffset + kValueBytes * static_cast<std::size_t>(index);
}

// A program name as text: the 24 name bytes and a terminator.
using ProgramNameText = std::array<char, kProgramNameBytes + 1>;

struct ProgramData {
  std::array<std::uint8_t, kProgramNameBytes> name{};  // raw record bytes, not necessarily terminated
  std::vector<float> values;                           // P values, parameter 0 first
};

constexpr std::uint32_t byteSwapped(std::uint32_t word) noexcept {
  return (word >> 24) | ((word >> 8) & 0x0000FF00u) | ((word << 8) & 0x00FF0000u) | (word << 24);
}

// Reverses the four bytes at word in place.
void swapBytes32(void* word) noexcept;

std::uint32_t loadWord(const std::uint8_t* bytes) noexcept;
void storeWord(std::uint8_t* bytes, std::uint32_t word) noexcept;
float loadFloat(const std::uint8_t* bytes) noexcept;
void storeFloat(std::uint8_t* bytes, float value) noexcept;

// Stored values are normalised; NaN is outside the range as well.
constexpr bool isUnitValue(float value) noexcept {
  return value >= 0.0f && value <= 1.0f;
}

// Length of text as a program name: at most 24 bytes, never reading further.
std::size_t programNameLength(const char* text) noexcept;

// Text as a program name handed to hosts and shown in the strip: a name that fills all 24 bytes is
// cut back so that it does not end inside a UTF-8 character, which they would show as garbage.
// Stored names keep their bytes: a name in an 8-bit code page may end in any byte.
ProgramNameText shownProgramName(const char* text) noexcept;

// Writes text as the record's name, its bytes as they are: zero-padded, no terminator when it fills
// all 24 bytes. A null text gives an empty name.
void storeProgramName(std::span<std::uint8_t> record, const char* text) noexcept;

// Writes the record's name as shown and a terminator to out, which must hold 25 bytes.
void copyProgramName(std::span<const std::uint8_t> record, char* out) noexcept;
ProgramNameText programNameText(std::span<const std::uint8_t> record) noexcept;
ProgramNameText programNameText(const ProgramData& program) noexcept;
// The record's name bytes as stored and a terminator: text that stores the very same name again.
ProgramNameText storedProgramNameText(std::span<const std::uint8_t> record) noexcept;

// Owns the N records. Indices are preconditions: callers test them with the has* queries, which
// are unsigned tests so negative indices fail too.
//
// Hosts read and write programs from several threads at once (automation, chunks, the editor), so
// the records are held as atomic 4-byte words in their stored layout: a value is never torn, and no
// access needs a lock. A name or a whole program read while another thread writes it may mix old and
// new words; callers that need a consistent program order their own steps.
class ProgramStore {
 public:
  using Name = std::array<std::uint8_t, kProgramNameBytes>;

  ProgramStore(int numParams, int numPrograms);

  int numParams() const noexcept { return params; }
  int numPrograms() const noexcept { return programs; }
  std::size_t recordBytes() const noexcept { return programRecordBytes(params); }
  std::size_t byteCount() const noexcept { return words.size() * kValueBytes; }

  bool hasProgram(std::int64_t program) const noexcept {
    return static_cast<std::uint64_t>(program) < static_cast<std::uint64_t>(programs);
  }
  bool hasParameter(std::int64_t index) const noexcept {
    return static_cast<std::uint64_t>(index) < static_cast<std::uint64_t>(params);
  }

  float value(int program, int index) const noexcept;
  void setValue(int program, int index, float value) noexcept;

  // The record's raw name bytes, not necessarily terminated.
  Name name(int program) const noexcept;
  // Stored as storeProgramName stores it.
  void setName(int program, const char* text) noexcept;
  void setRawName(int program, const Name& bytes) noexcept;

  ProgramData program(int program) const;
  // values beyond P are ignored, missing ones become 0.
  void setProgram(int program, const ProgramData& data) noexcept;

  std::vector<ProgramData> allPrograms() const;

  // All N records in their stored layout: out and in hold byteCount() bytes.
  void copyBytesTo(std::span<std::uint8_t> out) const noexcept;
  void setBytes(std::span<const std::uint8_t> in) noexcept;
  std::vector<std::uint8_t> bytes() const;

 private:
  std::size_t wordAt(int program, std::size_t byteOffset) const noexcept {
    return (static_cast<std::size_t>(program) * recordBytes() + byteOffset) / kValueBytes;
  }

  int params;
  int programs;
  std::vector<std::atomic<std::uint32_t>> words;
};

}  // namespace presets
