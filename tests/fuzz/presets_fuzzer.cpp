// Feeds arbitrary bytes to the host chunk and to the preset, bank and extra-parameter decoders, and
// aborts when a refused input changed the store or an accepted one left it in a state that cannot
// be saved and loaded again.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "presets/preset_blobs.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/presets/test_edition.h"
#include "tests/support/temp_settings.h"

namespace {

using presetsfuzz::Target;

// One harness serves every input of the run, so the store carries over from one input to the next;
// each check compares against a snapshot taken just before the input is applied. The settings root
// is declared first and so outlives the effect.
struct Harness {
  testsupport::TempSettingsRoot settingsRoot;  // the editor stores its file locations on exit
  presettest::TestEdition effect;
};

// Built on the first input and kept until the process exits.
Harness& harness() {
  static Harness instance;
  return instance;
}

// Aborting makes the fuzzer report the current input as a crash.
void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "presets fuzzer: %s\n", what);
  std::abort();
}

// Drops the bank chunk header and keeps only the program records, so comparisons ignore whatever
// the header holds.
std::vector<std::uint8_t> recordsOf(const std::vector<std::uint8_t>& chunk) {
  return {chunk.begin() + presets::kBankChunkHeaderBytes, chunk.end()};
}

// Everything the store holds must survive a save and a load.
void requireStoreLoadsAgain(presettest::TestEdition& effect) {
  // Every value of every record in the store's own chunk is checked before the chunk is fed back
  // in.
  const auto chunk = effect.chunk();
  for (std::size_t at = presets::kBankChunkHeaderBytes; at < chunk.size();
       at += presets::programRecordBytes(presettest::kParams)) {
    for (int i = 0; i < presettest::kParams; ++i)
      require(presets::isUnitValue(presets::loadFloat(chunk.data() + at + presets::recordValueOffset(i))),
              "stored value outside 0..1");
  }
  // setChunk takes a non-const pointer, so it gets a copy; the reload must then leave the chunk
  // byte for byte as it was.
  auto copy = chunk;
  require(effect.setChunk(copy.data(), static_cast<VstInt32>(copy.size())) == 0, "own chunk refused");
  require(effect.chunk() == chunk, "own chunk changed on reload");
  const auto bank = effect.recordingEditor().encodeBank();
  require(presets::decodeBankBlob(effect.presetConfig(), bank, false).has_value(), "own bank refused");
}

// Where the value words of a target's input lie, and which type byte a header of its own gets.
struct Shape {
  std::size_t size;
  std::size_t valuesBegin;  // where values start, and the stride between records
  std::size_t recordBytes;
  std::size_t valuesPerRecord;
  std::uint8_t type;
};

// Preset and extra blobs hold one record, so their stride is the whole blob size, and the value
// loop in shapeInput reaches a second record only when the payload is longer. Chunks get type 0,
// which is never written because chunk headers carry no type byte.
Shape shapeOf(Target target) {
  const auto& config = presettest::kTestConfig;
  const std::size_t record = presets::programRecordBytes(config);
  switch (target) {
    case Target::Chunk:
    case Target::ChunkInPlace:
      return {presets::bankChunkBytes(config), presets::kBankChunkHeaderBytes + presets::kRecordValuesOffset, record,
              static_cast<std::size_t>(config.numParams), 0};
    case Target::Preset:
      return {presets::presetBlobBytes(config), presets::kBlobHeaderBytes + presets::kRecordValuesOffset,
              presets::presetBlobBytes(config), static_cast<std::size_t>(config.numParams), presets::kPresetBlobType};
    case Target::Bank:
      return {presets::bankBlobBytes(config), presets::kBlobHeaderBytes + presets::kRecordValuesOffset, record,
              static_cast<std::size_t>(config.numParams), presets::kBankBlobType};
    default:
      return {presets::extraBlobBytes(config), presets::kBlobHeaderBytes, presets::extraBlobBytes(config),
              static_cast<std::size_t>(config.numParams), presets::kExtraBlobType};
  }
}

// A word that would run past the buffer is skipped, so a short payload keeps its own bytes there.
void putWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t word, bool otherOrder) {
  if (at + 4 <= bytes.size()) presets::storeWord(bytes.data() + at, otherOrder ? presets::byteSwapped(word) : word);
}

// Turns the payload into the bytes the target is fed, as the control byte asks.
std::vector<std::uint8_t> shapeInput(Target target, std::uint8_t flags, const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  const Shape shape = shapeOf(target);
  // Pads with zero bytes or cuts off the tail.
  if (flags & presetsfuzz::kExactSize) bytes.resize(shape.size, 0);
  const bool otherOrder = (flags & presetsfuzz::kOtherOrder) != 0;
  if (flags & presetsfuzz::kOwnHeader) {
    // Chunks carry the version at 0, the ID at 4 and the program count at 8; blobs carry the ID at
    // 0 and the type byte at 4.
    putWord(bytes, target == Target::Chunk || target == Target::ChunkInPlace ? 4 : 0,
            static_cast<std::uint32_t>(presettest::kTestId), otherOrder);
    if (target == Target::Chunk || target == Target::ChunkInPlace) {
      putWord(bytes, 0, CPresetSystemEffect::kChunkVersion, otherOrder);
      putWord(bytes, 8, static_cast<std::uint32_t>(presettest::kPrograms), otherOrder);
    } else if (bytes.size() > 4) {
      bytes[4] = shape.type;
    }
  }
  if (flags & presetsfuzz::kSquashValues) {
    // As read: the other order swaps once, the reversed flag once more (chunks ignore the flag).
    const bool reversed =
        (flags & presetsfuzz::kReversed) != 0 && target != Target::Chunk && target != Target::ChunkInPlace;
    // A swap happens when exactly one of the two applies. With both, the two swaps cancel out and
    // the mask goes onto the word as it is stored.
    const bool swap = otherOrder != reversed;
    // Value words are visited only while they fit whole; a cut payload ends the inner loop early.
    for (std::size_t record = shape.valuesBegin; record < bytes.size(); record += shape.recordBytes) {
      for (std::size_t i = 0; i < shape.valuesPerRecord; ++i) {
        const std::size_t at = record + 4 * i;
        if (at + 4 > bytes.size()) break;
        std::uint32_t word = presets::loadWord(bytes.data() + at);
        if (swap) word = presets::byteSwapped(word);
        // For example, 0x3F800000 (1.0) becomes 0x3F000000 (0.5), and a NaN such as 0x7FC00000
        // becomes 0x3F400000 (0.75).
        word &= 0x3F7FFFFFu;  // positive, exponent below 1's: a value in 0..1
        if (swap) word = presets::byteSwapped(word);
        presets::storeWord(bytes.data() + at, word);
      }
    }
  }
  return bytes;
}

void fuzzChunk(presettest::TestEdition& effect, std::vector<std::uint8_t> input, bool inPlace) {
  // Snapshot taken so that a refused chunk can be shown to have left the store alone.
  const auto before = effect.chunk();
  VstInt32 answer;
  if (inPlace) {
    // The host edits the buffer it was handed and gives it back.
    void* data = nullptr;
    // The input is XORed over the effect's own buffer, so payload bytes beyond the buffer's size
    // are ignored.
    const VstInt32 size = effect.getChunk(&data);
    auto* buffer = static_cast<std::uint8_t*>(data);
    for (std::size_t i = 0; i < input.size() && i < static_cast<std::size_t>(size); ++i) buffer[i] ^= input[i];
    answer = effect.setChunk(data, size);
  } else {
    answer = effect.setChunk(input.data(), static_cast<VstInt32>(input.size()));
  }
  // 0 means accepted and -1 refused; both must leave the loading flag cleared.
  require(answer == 0 || answer == -1, "setChunk answered neither 0 nor -1");
  if (answer == -1) require(effect.chunk() == before, "refused chunk changed the store");
  require(!effect.isLoadingProgram(), "loading flag left set");
}

void fuzzPreset(presettest::TestEdition& effect, const std::vector<std::uint8_t>& input, bool reversed) {
  const auto before = effect.chunk();
  // Decoding the input separately gives the expected outcome before the editor receives the same
  // bytes.
  const auto decoded = presets::decodePresetBlob(effect.presetConfig(), input, reversed);
  effect.recordingEditor().decodePreset(input, reversed);
  if (!decoded) {
    require(effect.chunk() == before, "refused preset changed the store");
    return;
  }
  // An accepted preset lands in the current program, and every value must match exactly.
  const int current = effect.getCurrentProgramIndex();
  for (int i = 0; i < presettest::kParams; ++i)
    require(effect.programValue(current, i) == decoded->values[static_cast<std::size_t>(i)], "preset value not stored");
  // Re-encoding the decoded preset and decoding it without reversal must reproduce the same values
  // and name.
  const auto again = presets::decodePresetBlob(effect.presetConfig(),
                                               presets::encodePresetBlob(effect.presetConfig(), *decoded), false);
  require(again && again->values == decoded->values && again->name == decoded->name, "preset round trip");
}

void fuzzBank(presettest::TestEdition& effect, const std::vector<std::uint8_t>& input, bool reversed) {
  // Only the records are compared, because a bank load changes the selected program even when it
  // is refused.
  const auto before = recordsOf(effect.chunk());
  const auto decoded = presets::decodeBankBlob(effect.presetConfig(), input, reversed);
  effect.recordingEditor().decodeBank(input, reversed);
  require(effect.getCurrentProgramIndex() == 0, "a bank load leaves program 0 selected");
  if (!decoded) {
    require(recordsOf(effect.chunk()) == before, "refused bank changed the store");
    return;
  }
  // The editor's own bank encoding must match an encoding of exactly what was decoded.
  require(effect.recordingEditor().encodeBank() == presets::encodeBankBlob(effect.presetConfig(), *decoded),
          "bank not stored as decoded");
}

void fuzzExtra(presettest::TestEdition& effect, const std::vector<std::uint8_t>& input, bool reversed) {
  const auto before = effect.chunk();
  // Copied so that a refused blob can be shown not to have changed the extra values.
  const auto extraBefore = effect.extra;
  const auto decoded = presets::decodeExtraBlob(effect.presetConfig(), input, reversed);
  effect.recordingEditor().decodeExtraParameters(input, reversed);
  // Extra parameters must never reach the chunk, whether accepted or refused.
  require(effect.chunk() == before, "extra parameters changed the store");
  if (!decoded) {
    require(effect.extra == extraBefore, "refused extra parameters were applied");
    return;
  }
  for (int i = 0; i < presettest::kParams; ++i)
    require(effect.extra[static_cast<std::size_t>(i)] == (*decoded)[static_cast<std::size_t>(i)],
            "extra value not applied");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no control byte and is skipped.
  if (size == 0) return 0;
  Harness& h = harness();
  // Clears what the previous input recorded so it does not pile up across inputs.
  h.effect.log.clear();
  h.effect.recordingEditor().strip.clear();

  const std::uint8_t controlByte = data[0];
  // The low three bits are taken modulo kCount: 0x07 gives 7 % 5 = 2, which is Bank, and 0x05
  // gives 0, which is Chunk.
  const auto target = static_cast<Target>((controlByte & 0x07) % static_cast<std::uint8_t>(Target::kCount));
  const bool reversed = (controlByte & presetsfuzz::kReversed) != 0;
  // The whole control byte goes in as flags; the target bits lie below every flag bit.
  const auto input = shapeInput(target, controlByte, data + 1, size - 1);

  switch (target) {
    case Target::Chunk: fuzzChunk(h.effect, input, false); break;
    case Target::ChunkInPlace: fuzzChunk(h.effect, input, true); break;
    case Target::Preset: fuzzPreset(h.effect, input, reversed); break;
    case Target::Bank: fuzzBank(h.effect, input, reversed); break;
    default: fuzzExtra(h.effect, input, reversed); break;
  }
  // Runs after every target, whether its input was accepted or refused.
  requireStoreLoadsAgain(h.effect);
  return 0;
}
