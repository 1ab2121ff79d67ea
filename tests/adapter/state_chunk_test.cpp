// The 'All ' payload as bytes: both forms written and read back, and what a damaged or foreign
// payload makes of the reader.
#include "adapter/state_chunk.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace adapter {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Grows the buffer by four bytes and writes the word there big-endian, so consecutive calls lay
// the words out in call order.
void appendWord(Bytes& bytes, std::uint32_t word) {
  const std::size_t at = bytes.size();
  bytes.resize(at + 4);
  writeBigEndian32(bytes.data() + at, word);
}

// A per-parameter payload as an older or foreign writer may have left it.
Bytes parameterPayload(std::int32_t parameters, std::int32_t programs, std::size_t tableBytes, std::uint32_t marker,
                       std::int32_t current) {
  // Built in the order the reader expects: two count words, tableBytes filler bytes (i * 7
  // truncated to a byte), then the end marker and the current program. The marker therefore always
  // sits eight bytes before the end, and a tableBytes that disagrees with the counts yields a
  // damaged payload.
  Bytes bytes;
  appendWord(bytes, static_cast<std::uint32_t>(parameters));
  appendWord(bytes, static_cast<std::uint32_t>(programs));
  for (std::size_t i = 0; i < tableBytes; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
  appendWord(bytes, marker);
  appendWord(bytes, static_cast<std::uint32_t>(current));
  return bytes;
}

// Makes every value predictable from its position: program index plus 0.125 per parameter, so
// program 1, parameter 2 holds 1.25.
class CountingPrograms final : public ParameterFormSource {
 public:
  void program(std::int32_t index, std::span<char, kProgramNameBytes> name, std::span<float> values) override {
    const std::string text = "Prog " + std::to_string(index);
    std::memcpy(name.data(), text.c_str(), text.size());
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(index) + 0.125f * i;
  }
};

TEST(StateChunk, ChunkFormCarriesTheBankAndTwoMarkers) {
  const Bytes bank{1, 2, 3, 4, 5};
  // Prefilled with 0xEE so that any byte the writer skipped would show in the comparison; 13 is
  // the five bank bytes plus two four-byte words.
  Bytes out(chunkFormSize(bank.size()), 0xEE);
  ASSERT_EQ(writeChunkForm(bank, out), 13u);
  EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 5, 0, 0, 0x30, 0, 0, 0, 0x30, 0}));

  // The true argument says the plug-in keeps its programs as a chunk; the bank read back is the
  // payload without its trailing eight bytes.
  const StatePayload read = readStatePayload(out, true);
  ASSERT_EQ(read.kind, StatePayload::Kind::Chunk);
  EXPECT_EQ(Bytes(read.bank.begin(), read.bank.end()), bank);
}

TEST(StateChunk, NothingIsWrittenBeyondTheSpaceGiven) {
  const Bytes bank(20, 9);
  // One byte short of the size the form needs: the writer must answer 0 and leave every byte at
  // 0xEE.
  Bytes out(chunkFormSize(bank.size()) - 1, 0xEE);
  EXPECT_EQ(writeChunkForm(bank, out), 0u);
  EXPECT_EQ(out, Bytes(out.size(), 0xEE));

  CountingPrograms source;
  // parameterFormSize(3, 2) is 168, so this buffer holds 167.
  Bytes small(*parameterFormSize(3, 2) - 1, 0xEE);
  EXPECT_EQ(writeParameterForm(3, 2, 0, source, small), 0u);
  EXPECT_EQ(small, Bytes(small.size(), 0xEE));
}

TEST(StateChunk, ParameterFormRoundTrip) {
  CountingPrograms source;
  const std::size_t size = *parameterFormSize(3, 2);
  // Each program is a 64-byte name plus three 4-byte values, 76 bytes, so two programs take 152.
  // The 16 are the two count words in front plus the marker and current-program words at the back:
  // 168 in all.
  EXPECT_EQ(size, (3u + 16u) * 2u * 4u + 16u);
  Bytes out(size);
  ASSERT_EQ(writeParameterForm(3, 2, 1, source, out), size);
  // The marker is the second-to-last word; the last one holds the current program.
  EXPECT_EQ(readBigEndian32(out.data() + size - 8), kParameterFormMarker);

  const StatePayload read = readStatePayload(out, false);
  ASSERT_EQ(read.kind, StatePayload::Kind::Parameters);
  const ParameterForm& form = *read.parameters;
  EXPECT_EQ(form.parameters(), 3);
  EXPECT_EQ(form.programs(), 2);
  EXPECT_EQ(form.currentProgram(), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(form.name(1).data()), "Prog 1");
  EXPECT_EQ(form.value(1, 2), 1.25f);
  EXPECT_EQ(form.value(0, 1), 0.125f);
  // The values are big-endian IEEE words.
  EXPECT_EQ(readBigEndian32(out.data() + 8 + 64), std::bit_cast<std::uint32_t>(0.0f));
  // Program 0's table begins after the 8 count bytes and its 64-byte name; its second value is 0 +
  // 0.125 × 1.
  EXPECT_EQ(readBigEndian32(out.data() + 8 + 64 + 4), std::bit_cast<std::uint32_t>(0.125f));
}

TEST(StateChunk, ForeignAndDamagedPayloadsAreRefused) {
  struct Case {
    const char* what;
    Bytes payload;
    bool pluginUsesChunks;
    StatePayload::Kind expected;
  };
  // Eleven bytes with the chunk marker at size - 8, where a chunk form's tail would begin, are
  // still refused.
  Bytes elevenBytes(11, 0);
  writeBigEndian32(elevenBytes.data() + 3, kChunkFormMarker);
  Bytes otherMarker(16, 0);
  writeBigEndian32(otherMarker.data() + 8, 0x3001);
  Bytes chunkMarker(16, 0);
  writeBigEndian32(chunkMarker.data() + 8, kChunkFormMarker);
  // A single program of a two-parameter form is a 64-byte name and two 4-byte values, 72 bytes;
  // the table cases below trim or double this.
  const std::size_t oneProgramOfTwo = 64 + 4 * 2;
  // For the wrapping case, 0x40000000 × 16 = 2^34, which is zero in 32 bits, so a wrapped product
  // would seem to fit the 64 table bytes. In the last case the eight zero bytes in front read as
  // zero counts, which makes its 16 bytes exactly a per-parameter form.
  const Case cases[] = {
      // What an instance without its plug-in writes when it has nothing to keep.
      {"eight zero bytes", Bytes(8, 0), true, StatePayload::Kind::Empty},
      {"eight zero bytes, no chunk plug-in", Bytes(8, 0), false, StatePayload::Kind::Empty},
      {"eight bytes not all zero", Bytes{0, 0, 0, 0, 0, 0, 0, 1}, true, StatePayload::Kind::Refused},
      {"twelve zero bytes", Bytes(12, 0), true, StatePayload::Kind::Refused},
      {"eleven bytes", elevenBytes, true, StatePayload::Kind::Refused},
      {"end marker 0x3001", otherMarker, true, StatePayload::Kind::Refused},
      {"chunk form for a chunk plug-in", chunkMarker, true, StatePayload::Kind::Chunk},
      {"zero counts", parameterPayload(0, 0, 0, kParameterFormMarker, 0), false, StatePayload::Kind::Parameters},
      {"older marker", parameterPayload(2, 1, oneProgramOfTwo, kOlderParameterFormMarker, 0), false,
       StatePayload::Kind::Parameters},
      {"table exactly inside", parameterPayload(2, 1, oneProgramOfTwo, kParameterFormMarker, 0), false,
       StatePayload::Kind::Parameters},
      {"table one byte short", parameterPayload(2, 1, oneProgramOfTwo - 1, kParameterFormMarker, 0), false,
       StatePayload::Kind::Refused},
      {"more programs than bytes", parameterPayload(2, 3, oneProgramOfTwo * 2, kParameterFormMarker, 0), false,
       StatePayload::Kind::Refused},
      {"negative parameter count", parameterPayload(-1, 1, 64, kParameterFormMarker, 0), false,
       StatePayload::Kind::Refused},
      {"negative program count", parameterPayload(2, -5, 0, kParameterFormMarker, 0), false,
       StatePayload::Kind::Refused},
      {"counts whose product wraps 32 bits", parameterPayload(0x40000000, 0x10, 64, kParameterFormMarker, 0), false,
       StatePayload::Kind::Refused},
      {"huge counts", parameterPayload(0x7FFFFFFF, 0x7FFFFFFF, 64, kParameterFormMarker, 0), false,
       StatePayload::Kind::Refused},
      // A chunk-form payload given to a plug-in without chunks: its first words are no counts that fit.
      {"chunk form, no chunk plug-in", chunkMarker, false, StatePayload::Kind::Parameters},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same bytes read differently depending on the plug-in's chunk flag, as the paired
    // eight-zero-byte and chunk-marker cases show.
    const StatePayload read = readStatePayload(c.payload, c.pluginUsesChunks);
    EXPECT_EQ(read.kind, c.expected);
    if (read.kind == StatePayload::Kind::Chunk) {
      // A chunk bank is everything but the payload's eight trailing bytes.
      EXPECT_EQ(read.bank.size(), c.payload.size() - 8);
    }
  }
}

}  // namespace
}  // namespace adapter
