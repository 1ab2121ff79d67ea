/*
 * Reads and writes the 'All ' payload in both forms. Sizes are worked out in 64-bit arithmetic and
 * capped at the int32 maximum before any byte is touched, so both writers either fill a buffer
 * large enough or write nothing and return 0. readStatePayload first accepts the all-zero empty
 * payload, then picks the form by the trailer marker. ParameterForm::parse checks the counts
 * against the payload length before handing out the table view that name and value index.
 */
#include "adapter/state_chunk.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <vector>

namespace adapter {

namespace {

// The two leading words P and N; together with the 8-byte trailer, 16 bytes frame every
// per-parameter payload.
constexpr std::size_t kCountsBytes = 8;

std::int32_t readSigned32(const std::uint8_t* bytes) noexcept {
  // Counts are read as signed, so a stored word with its top bit set gives a negative count, which
  // parameterFormSize refuses.
  return static_cast<std::int32_t>(readBigEndian32(bytes));
}

// Bytes of one stored program, in 64-bit arithmetic so that no count from a payload can wrap.
std::uint64_t programBytes(std::int32_t parameters) noexcept {
  // For example, 3 parameters give 64 + 12 = 76 bytes.
  return kProgramNameBytes + 4 * static_cast<std::uint64_t>(parameters);
}

}  // namespace

std::uint32_t readBigEndian32(const std::uint8_t* bytes) noexcept {
  return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
         (static_cast<std::uint32_t>(bytes[2]) << 8) | static_cast<std::uint32_t>(bytes[3]);
}

void writeBigEndian32(std::uint8_t* bytes, std::uint32_t value) noexcept {
  bytes[0] = static_cast<std::uint8_t>(value >> 24);
  bytes[1] = static_cast<std::uint8_t>(value >> 16);
  bytes[2] = static_cast<std::uint8_t>(value >> 8);
  bytes[3] = static_cast<std::uint8_t>(value);
}

// Worked through: 3 parameters and 2 programs give 8 + 2 x 76 + 8 = 168 bytes. A size above the
// int32 maximum is refused, which also keeps every later size_t offset into the table from
// wrapping.
std::optional<std::size_t> parameterFormSize(std::int32_t parameters, std::int32_t programs) noexcept {
  if (parameters < 0 || programs < 0) return std::nullopt;
  const std::uint64_t size =
      kCountsBytes + static_cast<std::uint64_t>(programs) * programBytes(parameters) + kTrailerBytes;
  if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  return static_cast<std::size_t>(size);
}

std::size_t writeChunkForm(std::span<const std::uint8_t> bank, std::span<std::uint8_t> out) noexcept {
  const std::size_t size = chunkFormSize(bank.size());
  // Nothing is written when out cannot hold the bank and both trailer words.
  if (out.size() < size) return 0;
  std::copy(bank.begin(), bank.end(), out.begin());
  writeBigEndian32(out.data() + bank.size(), kChunkFormMarker);
  writeBigEndian32(out.data() + bank.size() + 4, kChunkFormMarker);
  return size;
}

std::size_t writeParameterForm(std::int32_t parameters, std::int32_t programs, std::int32_t currentProgram,
                               ParameterFormSource& source, std::span<std::uint8_t> out) {
  const std::optional<std::size_t> size = parameterFormSize(parameters, programs);
  if (!size || out.size() < *size) return 0;
  std::uint8_t* at = out.data();
  writeBigEndian32(at, static_cast<std::uint32_t>(parameters));
  writeBigEndian32(at + 4, static_cast<std::uint32_t>(programs));
  at += kCountsBytes;
  std::vector<float> values(static_cast<std::size_t>(parameters));
  for (std::int32_t program = 0; program < programs; ++program) {
    std::array<char, kProgramNameBytes> name{};
    // The values and the name are zeroed for each program, so whatever a source leaves unset is
    // stored as 0.
    std::fill(values.begin(), values.end(), 0.0f);
    source.program(program, name, values);
    std::copy(name.begin(), name.end(), at);
    at += kProgramNameBytes;
    for (const float value : values) {
      // The float's bit pattern is stored, so value() reads back exactly the same bits.
      writeBigEndian32(at, std::bit_cast<std::uint32_t>(value));
      at += 4;
    }
  }
  writeBigEndian32(at, kParameterFormMarker);
  writeBigEndian32(at + 4, static_cast<std::uint32_t>(currentProgram));
  return *size;
}

std::optional<ParameterForm> ParameterForm::parse(std::span<const std::uint8_t> payload) noexcept {
  if (payload.size() < kCountsBytes + kTrailerBytes) return std::nullopt;
  const std::int32_t parameters = readSigned32(payload.data());
  const std::int32_t programs = readSigned32(payload.data() + 4);
  const std::optional<std::size_t> size = parameterFormSize(parameters, programs);
  // The table may be followed by bytes a later writer added; it may not run past the trailer.
  if (!size || *size > payload.size()) return std::nullopt;
  // The current program comes from the payload's last word, not from right after the table, so
  // bytes between the two are skipped.
  const std::int32_t current = readSigned32(payload.data() + payload.size() - 4);
  const std::size_t tableBytes = *size - kCountsBytes - kTrailerBytes;
  return ParameterForm(payload.subspan(kCountsBytes, tableBytes), parameters, programs, current);
}

std::size_t ParameterForm::programOffset(std::int32_t program) const noexcept {
  return static_cast<std::size_t>(program) * static_cast<std::size_t>(programBytes(parameterCount));
}

std::span<const std::uint8_t, kProgramNameBytes> ParameterForm::name(std::int32_t program) const noexcept {
  return table.subspan(programOffset(program)).first<kProgramNameBytes>();
}

float ParameterForm::value(std::int32_t program, std::int32_t parameter) const noexcept {
  // program and parameter must lie below the parsed counts; only then does the offset land inside
  // the table that parse verified.
  const std::size_t at = programOffset(program) + kProgramNameBytes + 4 * static_cast<std::size_t>(parameter);
  return std::bit_cast<float>(readBigEndian32(table.data() + at));
}

StatePayload readStatePayload(std::span<const std::uint8_t> payload, bool pluginUsesChunks) noexcept {
  StatePayload result;
  // Eight zero bytes are what an instance without a plug-in writes. They are accepted as Empty
  // before the length check below would refuse them as too short.
  if (payload.size() == kEmptyPayloadBytes &&
      std::all_of(payload.begin(), payload.end(), [](std::uint8_t byte) { return byte == 0; })) {
    result.kind = StatePayload::Kind::Empty;
    return result;
  }
  if (payload.size() < kShortestPayload) return result;
  const std::uint32_t marker = readBigEndian32(payload.data() + payload.size() - kTrailerBytes);
  if (marker != kChunkFormMarker && marker != kParameterFormMarker && marker != kOlderParameterFormMarker)
    return result;
  // A chunk marker for a plug-in without chunks falls through to the per-parameter reading below.
  // There the bank's first words are taken as counts, and only a table that fits is accepted.
  if (marker == kChunkFormMarker && pluginUsesChunks) {
    result.kind = StatePayload::Kind::Chunk;
    result.bank = payload.first(payload.size() - kTrailerBytes);
    return result;
  }
  result.parameters = ParameterForm::parse(payload);
  if (result.parameters) result.kind = StatePayload::Kind::Parameters;
  return result;
}

}  // namespace adapter
