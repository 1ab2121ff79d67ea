// What an edition tells the preset layer about itself. The preset layer's constructor runs before the
// edition's, so the edition cannot answer through overrides; it hands this over instead.
#pragma once

#include <cstddef>
#include <span>

#include "platform/vst2/aeffect.h"

namespace presets {

struct FactoryProgram {
  const char* name;
  std::span<const float> values;  // parameter 0 first; missing values are 0
};

// The tables the spans point at must outlive every effect built from the config (static data).
struct PresetConfig {
  VstInt32 uniqueId;
  int numParams;            // P: values in one program
  int numPrograms;          // N: programs in the bank
  const char* registryKey;  // the edition word the per-user settings live under
  std::span<const FactoryProgram> factoryPrograms;
};

constexpr std::size_t kProgramNameBytes = 24;
constexpr std::size_t kValueBytes = 4;
constexpr std::size_t kBankChunkHeaderBytes = 32;
constexpr std::size_t kBlobHeaderBytes = 5;  // unique ID word and type byte, no alignment gap

constexpr std::size_t programRecordBytes(int numParams) {
  return kProgramNameBytes + kValueBytes * static_cast<std::size_t>(numParams);
}
constexpr std::size_t bankChunkBytes(int numParams, int numPrograms) {
  return kBankChunkHeaderBytes + static_cast<std::size_t>(numPrograms) * programRecordBytes(numParams);
}
constexpr std::size_t presetBlobBytes(int numParams) {
  return kBlobHeaderBytes + programRecordBytes(numParams);
}
constexpr std::size_t bankBlobBytes(int numParams, int numPrograms) {
  return kBlobHeaderBytes + static_cast<std::size_t>(numPrograms) * programRecordBytes(numParams);
}
constexpr std::size_t extraBlobBytes(int numParams) {
  return kBlobHeaderBytes + kValueBytes * static_cast<std::size_t>(numParams);
}

constexpr std::size_t programRecordBytes(const PresetConfig& c) {
  return programRecordBytes(c.numParams);
}
constexpr std::size_t bankChunkBytes(const PresetConfig& c) {
  return bankChunkBytes(c.numParams, c.numPrograms);
}
constexpr std::size_t presetBlobBytes(const PresetConfig& c) {
  return presetBlobBytes(c.numParams);
}
constexpr std::size_t bankBlobBytes(const PresetConfig& c) {
  return bankBlobBytes(c.numParams, c.numPrograms);
}
constexpr std::size_t extraBlobBytes(const PresetConfig& c) {
  return extraBlobBytes(c.numParams);
}

static_assert(programRecordBytes(42) == 192 && bankChunkBytes(42, 30) == 5792);
static_assert(presetBlobBytes(42) == 197 && bankBlobBytes(42, 30) == 5765 && extraBlobBytes(42) == 173);
static_assert(bankChunkBytes(48, 30) == 6512 && bankChunkBytes(22, 13) == 1488);

}  // namespace presets
