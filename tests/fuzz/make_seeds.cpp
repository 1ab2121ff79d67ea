// Writes the presets fuzzer's seed inputs: a valid chunk, preset, bank and extra-parameter blob, each
// as this machine and as a machine of the other byte order writes it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "presets/preset_blobs.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/presets/test_edition.h"
#include "tests/support/temp_settings.h"

namespace {

using presetsfuzz::Target;

// Swaps the byte order of each whole 4-byte word from begin toward end, stopping at the vector's
// end; a trailing piece shorter than 4 bytes is left as it is. With begin 0 and end 10, the words
// at 0 and 4 are swapped and bytes 8 and 9 stay.
void reverseWords(std::vector<std::uint8_t>& bytes, std::size_t begin, std::size_t end) {
  for (std::size_t at = begin; at + 4 <= end && at + 4 <= bytes.size(); at += 4)
    presets::swapBytes32(bytes.data() + at);
}

// Header words and values reversed; names are bytes and stay.
std::vector<std::uint8_t> otherOrder(std::vector<std::uint8_t> bytes, std::size_t headerWords, std::size_t firstRecord,
                                     std::size_t recordBytes, std::size_t nameBytes) {
  // The first headerWords words are reversed as whole words.
  reverseWords(bytes, 0, 4 * headerWords);
  // Records start at firstRecord and repeat every recordBytes; the first nameBytes of each are
  // skipped and the rest is reversed word by word, so any bytes between the header and firstRecord
  // keep their order.
  for (std::size_t at = firstRecord; at < bytes.size(); at += recordBytes)
    reverseWords(bytes, at + nameBytes, at + recordBytes);
  return bytes;
}

bool writeSeed(const std::filesystem::path& folder, const std::string& name, Target target,
               const std::vector<std::uint8_t>& payload) {
  std::ofstream out(folder / name, std::ios::binary);
  // Flags are 0, so the fuzzer feeds each seed's payload as written: no reversed load, no
  // resizing, no header of its own and no squashing of values.
  const char control = static_cast<char>(presetsfuzz::control(target, 0));
  out.write(&control, 1);
  out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
  // False if the file could not be opened or a write failed.
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);

  // Declared before the effect, so it is destroyed after it and is still there when the effect is
  // torn down.
  testsupport::TempSettingsRoot settingsRoot;
  presettest::TestEdition effect;
  effect.selectProgram(3);
  auto& editor = effect.recordingEditor();
  const std::size_t record = presets::programRecordBytes(presettest::kTestConfig);
  const std::size_t presetBytes = presets::presetBlobBytes(presettest::kTestConfig);

  const auto chunk = effect.chunk();
  const auto preset = editor.encodePreset();
  const auto bank = editor.encodeBank();
  const auto extra = presets::encodeExtraBlob(presettest::kTestConfig, presettest::kFactoryValues[1]);

  bool written = true;
  written &= writeSeed(folder, "chunk-native", Target::Chunk, chunk);
  // Chunk layout as passed here: 8 header words (32 bytes), then records whose first 24 bytes are
  // the name.
  written &= writeSeed(folder, "chunk-other-order", Target::Chunk, otherOrder(chunk, 8, 32, record, 24));
  // An empty payload XORs nothing over the effect's own chunk, so this seed hands the chunk back
  // unchanged.
  written &= writeSeed(folder, "chunk-in-place", Target::ChunkInPlace, {});
  written &= writeSeed(folder, "preset-native", Target::Preset, preset);
  // The other-order preset: ID word, then one "record" of name and values starting at byte 5.
  written &= writeSeed(folder, "preset-other-order", Target::Preset, otherOrder(preset, 1, 5, presetBytes, 24));
  written &= writeSeed(folder, "bank-native", Target::Bank, bank);
  // Only the ID word is reversed; byte 4 lies between the header and the first record at 5 and
  // keeps its value.
  written &= writeSeed(folder, "bank-other-order", Target::Bank, otherOrder(bank, 1, 5, record, 24));
  written &= writeSeed(folder, "extra-native", Target::Extra, extra);
  // One record spanning the whole blob with no name bytes, so every whole word from byte 5 on is
  // reversed.
  written &= writeSeed(folder, "extra-other-order", Target::Extra, otherOrder(extra, 1, 5, extra.size(), 0));
  // Exit code 1 if any seed failed to write, 2 for bad usage, 0 otherwise.
  return written ? 0 : 1;
}
