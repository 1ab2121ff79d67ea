// The typed chunk payload: byte layout, reading back, lookups by name, and chunks that must not be
// read past their end.
#include "hostlib/process/chunk_data_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace hostlib;

// The buffer is prefilled with 0xEE so any byte Write leaves alone is visible; Write must return
// 0.
std::vector<std::uint8_t> written(const ChunkDataParser& parser) {
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(parser.GetChunkSize()), 0xEE);
  EXPECT_EQ(parser.Write(chunk.data()), 0);
  return chunk;
}

// Strips the fixed header and keeps the typed payload that follows it.
std::vector<std::uint8_t> payloadOf(const std::vector<std::uint8_t>& chunk) {
  return {chunk.begin() + kChunkHeaderBytes, chunk.end()};
}

// A chunk around a payload given byte by byte; the size field says what the payload holds.
std::vector<std::uint8_t> chunkAround(const std::vector<std::uint8_t>& payload) {
  // Size field = whole chunk length, version 7 at offset 4, payload after the header; all other
  // header bytes stay zero.
  std::vector<std::uint8_t> chunk(kChunkHeaderBytes + payload.size(), 0);
  const auto size = static_cast<std::uint32_t>(chunk.size());
  std::memcpy(chunk.data(), &size, 4);
  const std::int32_t version = 7;
  std::memcpy(chunk.data() + 4, &version, 4);
  std::copy(payload.begin(), payload.end(), chunk.begin() + kChunkHeaderBytes);
  return chunk;
}

TEST(ChunkDataParser, WorkedExampleOfTwoDoubles) {
  ChunkDataParser parser;
  parser.AddDouble("Gain", 0.5);
  parser.AddDouble("Freq", 1000.0);
  // Payload = 4-byte magic + 2 × (8-byte padded name + 8-byte value) = 36; the chunk is 92, so the
  // header takes 56 bytes.
  EXPECT_EQ(parser.GetPayloadSize(), 36);
  EXPECT_EQ(parser.GetChunkSize(), 92);
  const auto chunk = written(parser);
  std::uint32_t size;
  std::memcpy(&size, chunk.data(), 4);
  EXPECT_EQ(size, 92u);
  // Names and values are big-endian, each name carrying a type prefix and padded to a multiple of
  // 4.
  const std::vector<std::uint8_t> expected = {
      0x01, 0x01, 0x01, 0x01,                  // magic
      'd',  '_',  'G',  'a',  'i', 'n', 0, 0,  // typed name, terminator, padding
      0x3F, 0xE0, 0,    0,    0,   0,   0, 0,  // 0.5
      'd',  '_',  'F',  'r',  'e', 'q', 0, 0,  //
      0x40, 0x8F, 0x40, 0,    0,   0,   0, 0,  // 1000.0
  };
  EXPECT_EQ(payloadOf(chunk), expected);
  // The header behind the size field is the caller's.
  EXPECT_EQ(chunk[4], 0xEE);
}

TEST(ChunkDataParser, LongWithEmptyNameAndPaddingRules) {
  ChunkDataParser parser;
  parser.AddLong("", 1);
  parser.AddLong("abc", -2);
  // "l_" plus terminator is 3 bytes, padded to 4; "l_abc" plus terminator is 6, padded to 8; each
  // long takes 4 bytes, so -2 is FF FF FF FE.
  EXPECT_EQ(parser.GetPayloadSize(), 4 + 4 + 4 + 8 + 4);
  const std::vector<std::uint8_t> expected = {
      0x01, 0x01, 0x01, 0x01, 'l', '_', 0, 0, 0, 0, 0, 1, 'l', '_', 'a', 'b', 'c', 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE,
  };
  EXPECT_EQ(payloadOf(written(parser)), expected);
  // An empty parser still writes the magic.
  EXPECT_EQ(ChunkDataParser().GetPayloadSize(), 4);
  EXPECT_EQ(payloadOf(written(ChunkDataParser())), (std::vector<std::uint8_t>{1, 1, 1, 1}));
}

TEST(ChunkDataParser, ReadsBackWhatItWrote) {
  ChunkDataParser parser;
  parser.AddDouble("Gain", -0.25);
  parser.AddLong("Mode", 2);
  parser.AddDouble("", 1e300);
  // The round trip goes through chunkAround, so the version read back is the 7 it stamps.
  auto chunk = chunkAround(payloadOf(written(parser)));
  ChunkDataParser reader;
  ASSERT_TRUE(reader.Read(chunk.data(), chunk.size()));
  EXPECT_EQ(reader.GetVersion(), 7);
  ASSERT_EQ(reader.GetNumEntries(), 3u);
  double d = 0;
  std::int32_t l = 0;
  EXPECT_TRUE(reader.GetDouble("Gain", &d));
  EXPECT_EQ(d, -0.25);
  EXPECT_TRUE(reader.GetLong("Mode", &l));
  EXPECT_EQ(l, 2);
  EXPECT_TRUE(reader.GetDouble("", &d));
  EXPECT_EQ(d, 1e300);
  // The wrong type answers false and leaves the output alone.
  d = 42.0;
  EXPECT_FALSE(reader.GetDouble("Mode", &d));
  EXPECT_EQ(d, 42.0);
  // A missing name answers false and leaves l at its earlier value.
  EXPECT_FALSE(reader.GetLong("Missing", &l));
  EXPECT_EQ(l, 2);
}

TEST(ChunkDataParser, ReadsFloatAndShortEntries) {
  // A float takes 4 bytes (1.0 is 3F 80 00 00); a short takes 2 bytes padded to 4.
  const std::vector<std::uint8_t> payload = {
      1, 1, 1, 1, 'f', '_', 'x', 0, 0x3F, 0x80, 0, 0, 's', '_', 'y', 0, 0x12, 0x34, 0, 0,
  };
  auto chunk = chunkAround(payload);
  ChunkDataParser reader;
  ASSERT_TRUE(reader.Read(chunk.data(), chunk.size()));
  ASSERT_EQ(reader.GetNumEntries(), 2u);
  EXPECT_EQ(reader.GetType(0), ChunkDataParser::kFloat);
  EXPECT_EQ(reader.GetType(1), ChunkDataParser::kShort);
  // Written again, the entries keep their bytes.
  EXPECT_EQ(payloadOf(written(reader)), payload);
}

TEST(ChunkDataParser, FindEntryWalksEqualNamesInOrder) {
  ChunkDataParser parser;
  for (int i = 0; i < 3; ++i) parser.AddLong("", i);
  // FindEntry keeps a position: repeated searches for one name step through 0, 1, 2 and wrap to 0.
  for (int expected : {0, 1, 2, 0, 1}) EXPECT_EQ(parser.FindEntry(""), expected);
  EXPECT_EQ(parser.FindEntry("none"), -1);
  EXPECT_EQ(parser.FindEntry(""), 2);  // a miss leaves the position where it was
  // Without wrapping, a search that would have to start over finds nothing.
  ChunkDataParser noWrap;
  noWrap.AddLong("a", 1);
  noWrap.AddLong("b", 2);
  // Without wrapping, the search for a starts after entry 1, finds nothing, and only a wrapping
  // search reaches entry 0.
  EXPECT_EQ(noWrap.FindEntry("b", false), 1);
  EXPECT_EQ(noWrap.FindEntry("a", false), -1);
  EXPECT_EQ(noWrap.FindEntry("a", true), 0);
  // Nothing to find in an empty parser, with or without wrapping.
  ChunkDataParser empty;
  EXPECT_EQ(empty.FindEntry(""), -1);
  EXPECT_EQ(empty.FindEntry("", false), -1);
  std::int32_t l = 5;
  EXPECT_FALSE(empty.GetLong("", &l));
  EXPECT_EQ(l, 5);
}

TEST(ChunkDataParser, EmptyAndForeignPayloadsReadAsEmpty) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> payload;
  } const cases[] = {
      {"magic only", {1, 1, 1, 1}},
      {"wrong magic", {1, 1, 1, 0, 'l', '_', 0, 0, 0, 0, 0, 1}},
      {"nothing", {}},
  };
  for (const auto& c : cases) {
    auto chunk = chunkAround(c.payload);
    ChunkDataParser reader;
    reader.AddLong("stale", 1);
    // Read drops earlier entries even when the payload holds none or has the wrong magic, and
    // still succeeds.
    EXPECT_TRUE(reader.Read(chunk.data(), chunk.size())) << c.what;
    EXPECT_EQ(reader.GetNumEntries(), 0u) << c.what;
  }
}

TEST(ChunkDataParser, MalformedPayloadsReadAsEmptyWithoutReadingPastTheEnd) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> payload;
  } const cases[] = {
      {"double cut short", {1, 1, 1, 1, 'd', '_', 0, 0, 0x3F, 0xE0, 0, 0}},
      {"long cut short", {1, 1, 1, 1, 'l', '_', 'a', 0, 0, 0}},
      {"name without terminator", {1, 1, 1, 1, 'l', '_', 'a', 'b'}},
      {"unknown type", {1, 1, 1, 1, 'q', '_', 0, 0, 0, 0, 0, 1}},
      {"good entry, then junk", {1, 1, 1, 1, 'l', '_', 0, 0, 0, 0, 0, 1, 'x'}},
      {"typed name padded past the end", {1, 1, 1, 1, 'l', '_', 'a', 'b', 'c', 0}},
  };
  for (const auto& c : cases) {
    // Exactly sized heap copies let AddressSanitizer catch any read past the payload.
    auto chunk = chunkAround(c.payload);
    std::vector<std::uint8_t> exact(chunk);
    ChunkDataParser reader;
    // A truncated or unknown entry fails the whole read and leaves no entries, but the version has
    // already been read from the header.
    EXPECT_FALSE(reader.Read(exact.data(), exact.size())) << c.what;
    EXPECT_EQ(reader.GetNumEntries(), 0u) << c.what;
    EXPECT_EQ(reader.GetVersion(), 7) << c.what;
  }
  // Zero bytes after the last entry are padding, not an entry.
  auto padded = chunkAround({1, 1, 1, 1, 'l', '_', 0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
  ChunkDataParser reader;
  EXPECT_TRUE(reader.Read(padded.data(), padded.size()));
  EXPECT_EQ(reader.GetNumEntries(), 1u);
}

TEST(ChunkDataParser, SizeFieldNeverReachesBeyondTheBytesGiven) {
  ChunkDataParser parser;
  parser.AddDouble("Gain", 0.5);
  auto chunk = written(parser);
  const std::uint32_t lying = 1u << 30;
  std::memcpy(chunk.data(), &lying, 4);
  ChunkDataParser reader;
  // A size field larger than the buffer is bounded by the length given, so the one entry still
  // reads.
  EXPECT_TRUE(reader.Read(chunk.data(), chunk.size()));
  EXPECT_EQ(reader.GetNumEntries(), 1u);
  const std::int32_t negative = -5;
  std::memcpy(chunk.data(), &negative, 4);
  // A negative size reads as an empty payload, not a failure.
  EXPECT_TRUE(reader.Read(chunk.data(), chunk.size()));
  EXPECT_EQ(reader.GetNumEntries(), 0u);
  // 20 bytes cannot hold the header, and a null buffer fails too.
  EXPECT_FALSE(reader.Read(chunk.data(), 20));
  EXPECT_FALSE(reader.Read(nullptr, 100));
}

TEST(ChunkDataParser, ByteOrderHelpers) {
  // The swaps reverse byte order, and RoundUpTo4 leaves multiples of 4 alone.
  EXPECT_EQ(SwapLong(0x11223344u), 0x44332211u);
  EXPECT_EQ(SwapDouble(0x1122334455667788ull), 0x8877665544332211ull);
  EXPECT_EQ(RoundUpTo4(0), 0u);
  EXPECT_EQ(RoundUpTo4(5), 8u);
  EXPECT_EQ(RoundUpTo4(8), 8u);
}

}  // namespace
