// The payload of the adapter's 'All ' chunk ("Complete State"): the hosted plug-in's whole state.
// Two forms, told apart by the big-endian word 8 bytes before the end:
//   chunk form (plug-ins that keep their programs as a chunk): the plug-in's bank chunk unchanged,
//     then 0x3000 twice;
//   per-parameter form: P and N, then per program a 64-byte name and P floats, then 0x2001 and the
//     current program. All numbers big-endian.
// Payloads come from stored projects, so reading trusts nothing: the counts must describe a table
// that lies wholly inside the payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace adapter {

inline constexpr std::uint32_t kStateChunkId = 0x416C6C20;  // 'All '
inline constexpr std::string_view kStateChunkName = "Complete State";

inline constexpr std::uint32_t kChunkFormMarker = 0x3000;
inline constexpr std::uint32_t kParameterFormMarker = 0x2001;
inline constexpr std::uint32_t kOlderParameterFormMarker = 0x2000;

inline constexpr std::size_t kProgramNameBytes = 64;
// Both forms end with two words.
inline constexpr std::size_t kTrailerBytes = 8;
// What a payload must hold before its end marker can be read.
inline constexpr std::size_t kShortestPayload = 12;
// Without a plug-in there is nothing to keep, but the payload still has this size.
inline constexpr std::size_t kEmptyPayloadBytes = 8;

std::uint32_t readBigEndian32(const std::uint8_t* bytes) noexcept;
void writeBigEndian32(std::uint8_t* bytes, std::uint32_t value) noexcept;

constexpr std::size_t chunkFormSize(std::size_t bankBytes) noexcept {
  return bankBytes + kTrailerBytes;
}
// (P + 16) x N x 4 + 16; nothing when a count is negative or the size does not fit.
std::optional<std::size_t> parameterFormSize(std::int32_t parameters, std::int32_t programs) noexcept;

// The chunk form into out; the bytes written, or 0 (nothing written) when out is too small.
std::size_t writeChunkForm(std::span<const std::uint8_t> bank, std::span<std::uint8_t> out) noexcept;

// Writes the per-parameter form in program order. The source is asked for each program in turn;
// it fills the 64-byte name field (zeroed beforehand) and the P values.
class ParameterFormSource {
 public:
  virtual void program(std::int32_t index, std::span<char, kProgramNameBytes> name, std::span<float> values) = 0;

 protected:
  ~ParameterFormSource() = default;
};
// The bytes written, or 0 (nothing written) when out is too small or a count negative.
std::size_t writeParameterForm(std::int32_t parameters, std::int32_t programs, std::int32_t currentProgram,
                               ParameterFormSource& source, std::span<std::uint8_t> out);

// A per-parameter payload whose table is known to lie inside it.
class ParameterForm {
 public:
  // Nothing when the counts are negative or promise more bytes than the payload holds.
  static std::optional<ParameterForm> parse(std::span<const std::uint8_t> payload) noexcept;

  std::int32_t parameters() const noexcept { return parameterCount; }
  std::int32_t programs() const noexcept { return programCount; }
  std::int32_t currentProgram() const noexcept { return current; }
  // The stored 64-byte name field (terminated by the reader, not necessarily by the writer).
  std::span<const std::uint8_t, kProgramNameBytes> name(std::int32_t program) const noexcept;
  float value(std::int32_t program, std::int32_t parameter) const noexcept;

 private:
  ParameterForm(std::span<const std::uint8_t> table, std::int32_t parameters, std::int32_t programs,
                std::int32_t current) noexcept
      : table(table), parameterCount(parameters), programCount(programs), current(current) {}

  std::size_t programOffset(std::int32_t program) const noexcept;

  std::span<const std::uint8_t> table;  // from the first program on
  std::int32_t parameterCount;
  std::int32_t programCount;
  std::int32_t current;
};

// What a payload asks of the reader.
struct StatePayload {
  // Refused: damaged or foreign, nothing in it can be applied. Empty: the payload of an instance
  // that had nothing to keep; there is nothing to restore and nothing wrong with it.
  enum class Kind { Refused, Empty, Chunk, Parameters };
  Kind kind = Kind::Refused;
  std::span<const std::uint8_t> bank;       // Chunk: what goes to the plug-in's chunk load
  std::optional<ParameterForm> parameters;  // Parameters
};

// A chunk-form payload given to a plug-in without program chunks is read as per-parameter data,
// as is the older per-parameter marker; a damaged table is refused.
StatePayload readStatePayload(std::span<const std::uint8_t> payload, bool pluginUsesChunks) noexcept;

}  // namespace adapter
