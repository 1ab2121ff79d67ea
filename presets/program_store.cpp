#include "presets/program_store.h"

#include <algorithm>
#include <cstring>

namespace presets {

void swapBytes32(void* word) noexcept {
  auto* bytes = static_cast<std::uint8_t*>(word);
  std::swap(bytes[0], bytes[3]);
  std::swap(bytes[1], bytes[2]);
}

std::uint32_t loadWord(const std::uint8_t* bytes) noexcept {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

void storeWord(std::uint8_t* bytes, std::uint32_t word) noexcept {
  std::memcpy(bytes, &word, sizeof word);
}

float loadFloat(const std::uint8_t* bytes) noexcept {
  float value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

void storeFloat(std::uint8_t* bytes, float value) noexcept {
  std::memcpy(bytes, &value, sizeof value);
}

namespace {

bool isContinuationByte(char c) noexcept {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Bytes a UTF-8 sequence starting with lead claims; 1 for anything that is not a lead byte, so text
// in other 8-bit encodings is left alone as far as possible.
std::size_t sequenceLength(char lead) noexcept {
  const auto byte = static_cast<unsigned char>(lead);
  if ((byte & 0xE0) == 0xC0) return 2;
  if ((byte & 0xF0) == 0xE0) return 3;
  if ((byte & 0xF8) == 0xF0) return 4;
  return 1;
}

// Only the bytes before length are looked at: the cut must not need the byte after it.
std::size_t cutToCharacterBoundary(const char* text, std::size_t length) noexcept {
  std::size_t lead = length;
  std::size_t continuations = 0;
  while (lead > 0 && continuations < 3 && isContinuationByte(text[lead - 1])) {
    --lead;
    ++continuations;
  }
  if (lead == 0) return length;
  const std::size_t start = lead - 1;
  return sequenceLength(text[start]) > length - start ? start : length;
}

}  // namespace

std::size_t programNameLength(const char* text) noexcept {
  if (text == nullptr) return 0;
  std::size_t length = 0;
  while (length < kProgramNameBytes && text[length] != 0) ++length;
  return length == kProgramNameBytes ? cutToCharacterBoundary(text, length) : length;
}

void storeProgramName(std::span<std::uint8_t> record, const char* text) noexcept {
  const std::size_t length = programNameLength(text);
  std::fill_n(record.begin() + kRecordNameOffset, kProgramNameBytes, std::uint8_t{0});
  if (length > 0) std::memcpy(record.data() + kRecordNameOffset, text, length);
}

void copyProgramName(std::span<const std::uint8_t> record, char* out) noexcept {
  const std::size_t length = programNameLength(reinterpret_cast<const char*>(record.data() + kRecordNameOffset));
  std::memcpy(out, record.data() + kRecordNameOffset, length);
  std::fill(out + length, out + kProgramNameBytes + 1, char{0});
}

ProgramNameText programNameText(std::span<const std::uint8_t> record) noexcept {
  ProgramNameText text{};
  copyProgramName(record, text.data());
  return text;
}

ProgramNameText programNameText(const ProgramData& program) noexcept {
  return programNameText(program.name);
}

ProgramStore::ProgramStore(int numParams, int numPrograms)
    : params(std::max(numParams, 0)),
      programs(std::max(numPrograms, 0)),
      records(static_cast<std::size_t>(programs) * programRecordBytes(params), std::uint8_t{0}) {}

std::span<std::uint8_t> ProgramStore::record(int program) noexcept {
  return std::span(records).subspan(static_cast<std::size_t>(program) * recordBytes(), recordBytes());
}

std::span<const std::uint8_t> ProgramStore::record(int program) const noexcept {
  return std::span(records).subspan(static_cast<std::size_t>(program) * recordBytes(), recordBytes());
}

float ProgramStore::value(int program, int index) const noexcept {
  return loadFloat(record(program).data() + recordValueOffset(index));
}

void ProgramStore::setValue(int program, int index, float value) noexcept {
  storeFloat(record(program).data() + recordValueOffset(index), value);
}

ProgramData ProgramStore::program(int program) const {
  const auto bytes = record(program);
  ProgramData data;
  std::copy_n(bytes.begin() + kRecordNameOffset, kProgramNameBytes, data.name.begin());
  data.values.resize(static_cast<std::size_t>(params));
  for (int i = 0; i < params; ++i) data.values[static_cast<std::size_t>(i)] = value(program, i);
  return data;
}

void ProgramStore::setProgram(int program, const ProgramData& data) noexcept {
  const auto bytes = record(program);
  std::copy(data.name.begin(), data.name.end(), bytes.begin() + kRecordNameOffset);
  for (int i = 0; i < params; ++i) {
    const auto at = static_cast<std::size_t>(i);
    setValue(program, i, at < data.values.size() ? data.values[at] : 0.0f);
  }
}

std::vector<ProgramData> ProgramStore::allPrograms() const {
  std::vector<ProgramData> all;
  all.reserve(static_cast<std::size_t>(programs));
  for (int k = 0; k < programs; ++k) all.push_back(program(k));
  return all;
}

}  // namespace presets
