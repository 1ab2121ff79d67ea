// Factory programs of plug-ins that show the host a single program and keep the whole bank in their
// chunk: the program is read from the bank and applied value by value, as a person turning every
// control would.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vst2/aeffect.h"

namespace vsthost {
class Host;
}

namespace vsthostcli {

struct BankProgram {
  std::string name;  // as stored in the chunk's 24 bytes
  std::vector<float> values;
};

// The bank chunk: a 32-byte header (version word 0x01000000, unique ID, program count N, current
// program, 16 zero bytes), then N records of a 24-byte name and numParams floats, all native. A
// chunk laid out any other way is refused with the reason in error.
std::optional<std::vector<BankProgram>> parseBankChunk(std::span<const std::uint8_t> chunk, VstInt32 uniqueId,
                                                       VstInt32 numParams, std::string& error);

// A program number ("12") or an exact name; numbers win over names that look like numbers.
std::optional<std::size_t> findProgram(std::string_view selection, std::span<const std::string> names,
                                       std::string& error);

struct FactoryBank {
  std::vector<BankProgram> programs;
  std::vector<std::string> names;  // the plug-in's indexed program names, else the chunk's
};

// Reads the bank from the loaded plug-in's chunk; refuses a plug-in that keeps it any other way.
std::optional<FactoryBank> readFactoryBank(vsthost::Host& host, std::string& error);

// Sets each of the program's values with setParameter, parameter 0 first.
void applyProgram(vsthost::Host& host, const BankProgram& program);

}  // namespace vsthostcli
