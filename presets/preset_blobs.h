// The byte blobs that carry one program (preset), the whole bank, or the extra parameters in and out
// of the plug-in: files and stored settings hold exactly these bytes. Each starts with the edition's
// unique ID as a native word and a type byte; values are native floats. A blob written on a machine
// of the other byte order is recognised by its byte-reversed ID.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "presets/edition_config.h"
#include "presets/program_store.h"

namespace presets {

constexpr std::uint8_t kPresetBlobType = 0x21;
constexpr std::uint8_t kBankBlobType = 0x37;
constexpr std::uint8_t kExtraBlobType = 0x0B;

enum class BlobOrder { Native, Swapped, Foreign };

// Swapped is tested first, so an ID that reads the same both ways counts as swapped.
BlobOrder classifyBlob(std::uint32_t firstWord, VstInt32 uniqueId) noexcept;

std::vector<std::uint8_t> encodePresetBlob(const PresetConfig& config, const ProgramData& program);
std::vector<std::uint8_t> encodeBankBlob(const PresetConfig& config, std::span<const ProgramData> programs);
std::vector<std::uint8_t> encodeExtraBlob(const PresetConfig& config, std::span<const float> values);

// The decoders take the exact bytes of one blob: anything shorter or longer is refused, as is a
// foreign ID, a wrong type byte, or any value outside 0..1 (NaN included). Values are byte-reversed
// when the blob is swapped, and once more when reversed is set (the user's "endian-reversed" load).
std::optional<ProgramData> decodePresetBlob(const PresetConfig& config, std::span<const std::uint8_t> blob,
                                            bool reversed);
std::optional<std::vector<ProgramData>> decodeBankBlob(const PresetConfig& config, std::span<const std::uint8_t> blob,
                                                       bool reversed);
std::optional<std::vector<float>> decodeExtraBlob(const PresetConfig& config, std::span<const std::uint8_t> blob,
                                                  bool reversed);

}  // namespace presets
