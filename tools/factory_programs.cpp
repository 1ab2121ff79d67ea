/*
 * Reads a plug-in's factory bank from its chunk and lets a command pick and apply one program.
 * parseBankChunk checks the chunk's 32-byte header and exact size, then splits it into named
 * records of parameter values. readFactoryBank runs it on the host's chunk and pairs each program
 * with the name the plug-in reports. findProgram turns a command-line selection into an index, and
 * applyProgram sets the stored values on the host.
 */
#include "tools/factory_programs.h"

#include <algorithm>
#include <cstring>

#include "platform/vsthost/vst_host.h"
#include "tools/command_line.h"

namespace vsthostcli {

namespace {

constexpr std::uint32_t kBankVersion = 0x01000000;
constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kReservedOffset = 16;
constexpr std::size_t kNameBytes = 24;

// index counts 32-bit words, not bytes: word 3 is bytes 12 to 15, copied as stored without byte
// swapping, so callers must know the chunk is long enough.
std::uint32_t wordAt(std::span<const std::uint8_t> bytes, std::size_t index) {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes.data() + index * sizeof(word), sizeof(word));
  return word;
}

// The name ends at the first NUL within the record's 24 name bytes, or takes all 24 when there is
// none.
std::string nameAt(std::span<const std::uint8_t> bytes) {
  const auto* text = reinterpret_cast<const char*>(bytes.data());
  return std::string(text, std::find(text, text + kNameBytes, '\0'));
}

std::string inQuotes(std::string_view text) {
  return '"' + std::string(text) + '"';
}

std::string nameList(std::span<const std::string> names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + inQuotes(name);
  return list;
}

}  // namespace

std::optional<std::vector<BankProgram>> parseBankChunk(std::span<const std::uint8_t> chunk, VstInt32 uniqueId,
                                                       VstInt32 numParams, std::string& error) {
  if (chunk.size() < kHeaderBytes) {
    error = "its chunk has " + formatNumber(chunk.size()) + " bytes, fewer than a bank header";
    return std::nullopt;
  }
  // The header size check comes first so that these word reads stay inside the chunk.
  if (wordAt(chunk, 0) != kBankVersion) {
    error = "its chunk does not start with the bank version word " + formatHex(kBankVersion);
    return std::nullopt;
  }
  if (static_cast<VstInt32>(wordAt(chunk, 1)) != uniqueId) {
    error = "its chunk names unique ID " + formatNumber(static_cast<VstInt32>(wordAt(chunk, 1))) +
            ", not the plug-in's " + formatNumber(uniqueId);
    return std::nullopt;
  }
  const auto count = static_cast<VstInt32>(wordAt(chunk, 2));
  const auto current = static_cast<VstInt32>(wordAt(chunk, 3));
  if (count <= 0) {
    error = "its chunk holds " + formatNumber(count) + " programs";
    return std::nullopt;
  }
  if (current < 0 || current >= count) {
    error = "its chunk's current program " + formatNumber(current) + " is not one of its " + formatNumber(count);
    return std::nullopt;
  }
  // Bytes 16 to 31 are the header's last four words, and all of them must be zero.
  const auto reserved = chunk.subspan(kReservedOffset, kHeaderBytes - kReservedOffset);
  if (std::any_of(reserved.begin(), reserved.end(), [](std::uint8_t b) { return b != 0; })) {
    error = "its chunk header's last 16 bytes are not zero";
    return std::nullopt;
  }
  if (numParams < 0) {
    error = "it declares " + formatNumber(numParams) + " parameters";
    return std::nullopt;
  }
  // Each record is a 24-byte name followed by numParams floats; 3 programs of 4 parameters take 32
  // + 3 × (24 + 16) = 152 bytes, and the product is formed in 64 bits.
  const std::size_t recordBytes = kNameBytes + sizeof(float) * static_cast<std::size_t>(numParams);
  const std::uint64_t expected = kHeaderBytes + static_cast<std::uint64_t>(count) * recordBytes;
  if (chunk.size() != expected) {
    error = "its chunk has " + formatNumber(chunk.size()) + " bytes, not the " + formatNumber(expected) + " that " +
            formatNumber(count) + " programs of " + formatNumber(numParams) + " values take";
    return std::nullopt;
  }

  std::vector<BankProgram> programs(static_cast<std::size_t>(count));
  for (std::size_t p = 0; p < programs.size(); ++p) {
    const auto record = chunk.subspan(kHeaderBytes + p * recordBytes, recordBytes);
    programs[p].name = nameAt(record);
    programs[p].values.resize(static_cast<std::size_t>(numParams));
    // The values are copied as raw bytes straight into the floats, numParams of them per record.
    std::memcpy(programs[p].values.data(), record.data() + kNameBytes, record.size() - kNameBytes);
  }
  return programs;
}

std::optional<std::size_t> findProgram(std::string_view selection, std::span<const std::string> names,
                                       std::string& error) {
  // A selection that reads wholly as an integer is always an index, never a name. With names
  // {"Warm", "Bright"}, "1" and "Bright" both give 1, while "2" reports programs 0 to 1.
  if (const auto number = parseNumber<long long>(selection)) {
    if (*number >= 0 && static_cast<unsigned long long>(*number) < names.size())
      return static_cast<std::size_t>(*number);
    error = "program " + std::string(selection) + " is out of range: the plug-in has programs 0 to " +
            formatNumber(names.size() - 1);
    return std::nullopt;
  }
  // Names must match exactly, and with duplicate names the first one wins.
  const auto found = std::find(names.begin(), names.end(), selection);
  if (found != names.end()) return static_cast<std::size_t>(found - names.begin());
  error = "the plug-in has no program named " + inQuotes(selection) + "; its programs are " + nameList(names);
  return std::nullopt;
}

std::optional<FactoryBank> readFactoryBank(vsthost::Host& host, std::string& error) {
  const AEffect& record = *host.effect();
  std::string reason;
  // Any parse failure is reported as the plug-in not keeping its bank as a chunk, with
  // parseBankChunk's reason in brackets.
  auto programs = parseBankChunk(host.getChunk(), record.uniqueID, record.numParams, reason);
  if (!programs) {
    error = "program selection needs a plug-in that keeps its bank as a chunk (" + reason + ")";
    return std::nullopt;
  }
  FactoryBank bank{std::move(*programs), {}};
  bank.names.reserve(bank.programs.size());
  for (std::size_t p = 0; p < bank.programs.size(); ++p) {
    // A plug-in that does not name a program still has the name its chunk stores.
    bank.names.push_back(host.programNameIndexed(static_cast<VstInt32>(p)).value_or(bank.programs[p].name));
  }
  return bank;
}

void applyProgram(vsthost::Host& host, const BankProgram& program) {
  // Parameter i gets value i, for as many values as the chunk's record held.
  for (std::size_t i = 0; i < program.values.size(); ++i)
    host.setParameter(static_cast<VstInt32>(i), program.values[i]);
}

}  // namespace vsthostcli
