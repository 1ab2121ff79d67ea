// How the presets fuzzer reads one input: a control byte, then the payload. The seed generator
// writes inputs in the same form.
#pragma once

#include <cstdint>

namespace presetsfuzz {

enum class Target : std::uint8_t { Chunk, Preset, Bank, Extra, ChunkInPlace, kCount };

// Bits of the control byte above the target.
constexpr std::uint8_t kReversed = 0x08;      // the user's "endian-reversed" load
constexpr std::uint8_t kExactSize = 0x10;     // pad or cut the payload to the target's size
constexpr std::uint8_t kOwnHeader = 0x20;     // overwrite the header with ours (ID, type, version, count)
constexpr std::uint8_t kOtherOrder = 0x40;    // ...written as the other byte order writes it
constexpr std::uint8_t kSquashValues = 0x80;  // force the values into 0..1 as they will be read

constexpr std::uint8_t control(Target target, std::uint8_t flags) {
  return static_cast<std::uint8_t>(static_cast<std::uint8_t>(target) | flags);
}

}  // namespace presetsfuzz
