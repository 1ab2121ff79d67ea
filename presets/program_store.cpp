/*
 * Keeps the bank of programs as one flat array of atomic 32-bit words, one record per program
 * holding its name bytes and its parameter values, so a single value is read or written with a
 * relaxed load or store and no lock. Free helpers move words and floats through memcpy, swap byte
 * order, and bound, cut and copy names. Whole-bank copies move the words as raw bytes in the
 * machine's own order. Each word is atomic on its own, but a name or program spanning several
 * words is not.
 */
#include "presets/program_store.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/kit/utf8.h"

namespace presets {

// Reverses the four bytes in place, turning a word written in the other byte order into native
// order.
void swapBytes32(void* word) noexcept {
  auto* bytes = static_cast<std::uint8_t*>(word);
  std::swap(bytes[0], bytes[3]);
  std::swap(bytes[1], bytes[2]);
}

// memcpy reads from any alignment; the word keeps the machine's byte order.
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

// Stops at the first zero byte, or at kProgramNameBytes for a name filling the whole field
// unterminated; a null text counts as empty.
std::size_t programNameLength(const char* text) noexcept {
  if (text == nullptr) return 0;
  std::size_t length = 0;
  while (length < kProgramNameBytes && text[length] != 0) ++length;
  return length;
}

ProgramNameText shownProgramName(const char* text) noexcept {
  ProgramNameText shown{};
  const std::size_t length = programNameLength(text);
  if (length == 0) return shown;
  // Only a name filling the whole field is cut back to a character boundary, so the shown text
  // never ends in part of a multi-byte character; the zero-initialised rest of shown stays zero.
  std::copy_n(text, length == kProgramNameBytes ? utf8::cutToCharacterBoundary(text, length) : length, shown.begin());
  return shown;
}

void storeProgramName(std::span<std::uint8_t> record, const char* text) noexcept {
  const std::size_t length = programNameLength(text);
  // Clears the whole field first, so bytes of an earlier, longer name never survive behind a
  // shorter one.
  std::fill_n(record.begin() + kRecordNameOffset, kProgramNameBytes, std::uint8_t{0});
  if (length > 0) std::memcpy(record.data() + kRecordNameOffset, text, length);
}

void copyProgramName(std::span<const std::uint8_t> record, char* out) noexcept {
  // Copies the whole ProgramNameText, trailing zeros included, so out must hold that many bytes.
  const ProgramNameText shown = shownProgramName(reinterpret_cast<const char*>(record.data() + kRecordNameOffset));
  std::copy(shown.begin(), shown.end(), out);
}

ProgramNameText programNameText(std::span<const std::uint8_t> record) noexcept {
  ProgramNameText text{};
  copyProgramName(record, text.data());
  return text;
}

ProgramNameText programNameText(const ProgramData& program) noexcept {
  return programNameText(program.name);
}

// Unlike programNameText, keeps the raw bytes uncut, so setting them back names the program
// without changing it.
ProgramNameText storedProgramNameText(std::span<const std::uint8_t> record) noexcept {
  ProgramNameText text{};
  std::copy_n(record.begin() + kRecordNameOffset, kProgramNameBytes, text.begin());
  return text;
}

// The name field spans whole words, so names move word by word through the atomic array.
static_assert(kProgramNameBytes % kValueBytes == 0, "records are whole words");
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

// Negative counts become zero, giving an empty store.
ProgramStore::ProgramStore(int numParams, int numPrograms)
    : params(std::max(numParams, 0)),
      programs(std::max(numPrograms, 0)),
      words(static_cast<std::size_t>(programs) * programRecordBytes(params) / kValueBytes) {
  for (auto& word : words) word.store(0, std::memory_order_relaxed);
}

float ProgramStore::value(int program, int index) const noexcept {
  // No range check here; the effect checks hasProgram and hasParameter before calling.
  return std::bit_cast<float>(words[wordAt(program, recordValueOffset(index))].load(std::memory_order_relaxed));
}

void ProgramStore::setValue(int program, int index, float value) noexcept {
  words[wordAt(program, recordValueOffset(index))].store(std::bit_cast<std::uint32_t>(value),
                                                          std::memory_order_relaxed);
}

// A rename on another thread can be seen half done, as each word is loaded on its own.
ProgramStore::Name ProgramStore::name(int program) const noexcept {
  Name bytes{};
  const std::size_t first = wordAt(program, kRecordNameOffset);
  for (std::size_t w = 0; w < kProgramNameBytes / kValueBytes; ++w)
    storeWord(bytes.data() + w * kValueBytes, words[first + w].load(std::memory_order_relaxed));
  return bytes;
}

void ProgramStore::setName(int program, const char* text) noexcept {
  Name bytes{};
  storeProgramName(bytes, text);
  setRawName(program, bytes);
}

// Stores the bytes unchanged, with no bound or cut.
void ProgramStore::setRawName(int program, const Name& bytes) noexcept {
  const std::size_t first = wordAt(program, kRecordNameOffset);
  for (std::size_t w = 0; w < kProgramNameBytes / kValueBytes; ++w)
    words[first + w].store(loadWord(bytes.data() + w * kValueBytes), std::memory_order_relaxed);
}

ProgramData ProgramStore::program(int program) const {
  ProgramData data;
  data.name = name(program);
  data.values.resize(static_cast<std::size_t>(params));
  for (int i = 0; i < params; ++i) data.values[static_cast<std::size_t>(i)] = value(program, i);
  return data;
}

// Missing values become 0 and values beyond params are ignored.
void ProgramStore::setProgram(int program, const ProgramData& data) noexcept {
  setRawName(program, data.name);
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

// out must hold at least four bytes per word; its size is not checked.
void ProgramStore::copyBytesTo(std::span<std::uint8_t> out) const noexcept {
  for (std::size_t w = 0; w < words.size(); ++w)
    storeWord(out.data() + w * kValueBytes, words[w].load(std::memory_order_relaxed));
}

void ProgramStore::setBytes(std::span<const std::uint8_t> in) noexcept {
  for (std::size_t w = 0; w < words.size(); ++w)
    words[w].store(loadWord(in.data() + w * kValueBytes), std::memory_order_relaxed);
}

std::vector<std::uint8_t> ProgramStore::bytes() const {
  std::vector<std::uint8_t> all(byteCount());
  copyBytesTo(all);
  return all;
}

}  // namespace presets
