/*
 * Encodes and decodes the preset, bank and extra-parameter blobs. Each encoder gets a zero-filled
 * buffer of the config's exact size from blobHeader, which stamps the ID and type byte, and then
 * writes name and value records; programs or values that are missing stay zero, and surplus ones
 * are dropped. Each decoder first asks valuesNeedSwap whether the bytes are ours and which way
 * round their values lie. It then reads every value through readValue, so one refused value
 * refuses the whole blob.
 */
#include "presets/preset_blobs.h"

#include <algorithm>

namespace presets {

namespace {

constexpr std::size_t kTypeOffset = 4;

std::vector<std::uint8_t> blobHeader(const PresetConfig& config, std::uint8_t type, std::size_t size) {
  std::vector<std::uint8_t> blob(size, std::uint8_t{0});
  // Written with storeWord, which is the counterpart of the loadWord in classifyBlob, so a blob
  // made on this machine classifies as Native.
  storeWord(blob.data(), static_cast<std::uint32_t>(config.uniqueId));
  blob[kTypeOffset] = type;
  return blob;
}

void writeRecord(std::uint8_t* out, const ProgramData& program, int numParams) {
  std::copy(program.name.begin(), program.name.end(), out + kRecordNameOffset);
  for (int i = 0; i < numParams; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // Parameters past the end of program.values are written as 0, so a short program still fills
    // its whole record.
    storeFloat(out + recordValueOffset(i), at < program.values.size() ? program.values[at] : 0.0f);
  }
}

// Whether the blob's values need their bytes reversed; nothing when the blob is not one of ours.
std::optional<bool> valuesNeedSwap(const PresetConfig& config, std::span<const std::uint8_t> blob, std::uint8_t type,
                                   std::size_t size, bool reversed) {
  // The size must match exactly, and the header check keeps the reads of the ID word and type byte
  // inside the blob.
  if (blob.size() != size || size < kBlobHeaderBytes) return std::nullopt;
  const BlobOrder order = classifyBlob(loadWord(blob.data()), config.uniqueId);
  if (order == BlobOrder::Foreign || blob[kTypeOffset] != type) return std::nullopt;
  // The values are swapped when exactly one of the two conditions holds. For example, a Swapped
  // blob loaded with reversed set gives false, so its values are read as they are stored.
  return (order == BlobOrder::Swapped) != reversed;
}

// The word is loaded, optionally reversed, and stored back to bytes, so loadFloat sees the same
// bit pattern in native order.
std::optional<float> readValue(const std::uint8_t* at, bool swap) {
  std::uint32_t word = loadWord(at);
  if (swap) word = byteSwapped(word);
  std::uint8_t bytes[kValueBytes];
  storeWord(bytes, word);
  const float value = loadFloat(bytes);
  if (!isUnitValue(value)) return std::nullopt;
  return value;
}

// Returns at the first refused value, so the caller never gets a partly filled vector.
std::optional<std::vector<float>> readValues(const std::uint8_t* at, int count, bool swap) {
  std::vector<float> values(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto value = readValue(at + kValueBytes * static_cast<std::size_t>(i), swap);
    if (!value) return std::nullopt;
    values[static_cast<std::size_t>(i)] = *value;
  }
  return values;
}

std::optional<ProgramData> readRecord(const std::uint8_t* at, int numParams, bool swap) {
  auto values = readValues(at + kRecordValuesOffset, numParams, swap);
  if (!values) return std::nullopt;
  ProgramData program;
  // The name bytes are copied as they lie; only the values are byte-swapped.
  std::copy_n(at + kRecordNameOffset, kProgramNameBytes, program.name.begin());
  program.values = std::move(*values);
  return program;
}

}  // namespace

// Only the first word is compared; the type byte and the size are checked in valuesNeedSwap.
BlobOrder classifyBlob(std::uint32_t firstWord, VstInt32 uniqueId) noexcept {
  const auto id = static_cast<std::uint32_t>(uniqueId);
  if (firstWord == byteSwapped(id)) return BlobOrder::Swapped;
  if (firstWord == id) return BlobOrder::Native;
  return BlobOrder::Foreign;
}

std::vector<std::uint8_t> encodePresetBlob(const PresetConfig& config, const ProgramData& program) {
  auto blob = blobHeader(config, kPresetBlobType, presetBlobBytes(config));
  writeRecord(blob.data() + kBlobHeaderBytes, program, config.numParams);
  return blob;
}

std::vector<std::uint8_t> encodeBankBlob(const PresetConfig& config, std::span<const ProgramData> programs) {
  auto blob = blobHeader(config, kBankBlobType, bankBlobBytes(config));
  const std::size_t recordBytes = programRecordBytes(config);
  // Writes at most numPrograms records, and a negative count is clamped to 0 before the size_t
  // conversion. Slots beyond programs.size() keep their zero bytes.
  const std::size_t count = std::min(programs.size(), static_cast<std::size_t>(std::max(config.numPrograms, 0)));
  for (std::size_t k = 0; k < count; ++k)
    writeRecord(blob.data() + kBlobHeaderBytes + k * recordBytes, programs[k], config.numParams);
  return blob;
}

std::vector<std::uint8_t> encodeExtraBlob(const PresetConfig& config, std::span<const float> values) {
  auto blob = blobHeader(config, kExtraBlobType, extraBlobBytes(config));
  const std::size_t count = std::min(values.size(), static_cast<std::size_t>(std::max(config.numParams, 0)));
  for (std::size_t i = 0; i < count; ++i) storeFloat(blob.data() + kBlobHeaderBytes + kValueBytes * i, values[i]);
  return blob;
}

std::optional<ProgramData> decodePresetBlob(const PresetConfig& config, std::span<const std::uint8_t> blob,
                                            bool reversed) {
  const auto swap = valuesNeedSwap(config, blob, kPresetBlobType, presetBlobBytes(config), reversed);
  if (!swap) return std::nullopt;
  return readRecord(blob.data() + kBlobHeaderBytes, config.numParams, *swap);
}

std::optional<std::vector<ProgramData>> decodeBankBlob(const PresetConfig& config, std::span<const std::uint8_t> blob,
                                                       bool reversed) {
  const auto swap = valuesNeedSwap(config, blob, kBankBlobType, bankBlobBytes(config), reversed);
  if (!swap) return std::nullopt;
  const std::size_t recordBytes = programRecordBytes(config);
  std::vector<ProgramData> programs;
  programs.reserve(static_cast<std::size_t>(config.numPrograms));
  // Each of the numPrograms records must decode, or nothing is returned, so a partial bank is
  // never handed back.
  for (int k = 0; k < config.numPrograms; ++k) {
    auto program =
        readRecord(blob.data() + kBlobHeaderBytes + static_cast<std::size_t>(k) * recordBytes, config.numParams, *swap);
    if (!program) return std::nullopt;
    programs.push_back(std::move(*program));
  }
  return programs;
}

std::optional<std::vector<float>> decodeExtraBlob(const PresetConfig& config, std::span<const std::uint8_t> blob,
                                                  bool reversed) {
  const auto swap = valuesNeedSwap(config, blob, kExtraBlobType, extraBlobBytes(config), reversed);
  if (!swap) return std::nullopt;
  return readValues(blob.data() + kBlobHeaderBytes, config.numParams, *swap);
}

}  // namespace presets
