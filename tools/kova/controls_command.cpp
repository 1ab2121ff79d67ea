/*
 * Prints every control of one instance as key=value lines. It opens a session, which applies any
 * --set values, then applies a --read-chunk file when one is given. For each control from 1 to the
 * count the module reports, it reads the name, steps, continuity, default and current value, plus
 * the value texts at the lowest, middle and highest 32-bit values; mappingName classifies the
 * mapping from those three texts. Latency follows, and finish deletes the instance. The exit
 * status fails when the chunk was refused or finish reports a problem.
 */
#include <array>
#include <string>

#include "tools/kova/chunk_files.h"
#include "tools/kova/commands.h"
#include "tools/kova/control_mapping.h"
#include "tools/kova/instance_session.h"
#include "tools/kova/key_value.h"

namespace kovahostcli {

const std::string_view kControlsOptions[5] = {kOpenOption, "type", "rate", "set", "read-chunk"};

namespace {

// The two ends and the middle of the 32-bit value range: mappingName compares the text at 0 with
// the texts at INT32_MIN and INT32_MAX.
constexpr int32_t kMinimumValue = INT32_MIN;
constexpr int32_t kMiddleValue = 0;
constexpr int32_t kMaximumValue = INT32_MAX;
// Our host gives more room than the 63 characters it asks for, so a module that writes past the
// length shows as a long text rather than as damage.
constexpr int32_t kTextCharacters = 63;
constexpr std::size_t kTextBuffer = 256;

// For example, key(3, "name") gives "control.3.name".
std::string key(int32_t index, std::string_view field) {
  return "control." + std::to_string(index) + "." + std::string(field);
}

}  // namespace

int runControls(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::string error;
  const auto request = readSessionRequest(line, error);
  const auto chunkRead = readChunkFileOption(line, "read-chunk", error);
  // readChunkFileOption can set error even when the session request itself was read, so a
  // non-empty error alone also ends in a usage exit.
  if (!request || !error.empty()) {
    err << "kova-host controls: " << error << '\n';
    return kExitUsage;
  }
  auto session = InstanceSession::open(*request, err);
  if (!session) return kExitFailure;
  kovahost::KovaHost& host = session->host();
  const uint32_t t = session->type();
  const int32_t i = session->instance();
  KeyValueWriter writer(out);
  // A chunk the module refuses still shows the controls as they stayed; the exit status tells.
  const bool applied = !chunkRead || applyChunkFile(host, t, i, *chunkRead, writer, err);

  int16_t count = 0;
  host.call<40>(t, i, &count);
  writer.number("control.count", count);
  // Each call starts from a zeroed buffer, so terminatedText finds an end even when the module
  // writes nothing.
  const auto valueText = [&](int32_t index, int32_t value) {
    std::array<char, kTextBuffer> text{};
    host.call<90>(t, i, index, value, text.data(), kTextCharacters);
    return terminatedText(text.data(), text.size());
  };
  for (int32_t index = 1; index <= count; ++index) {
    std::array<char, kTextBuffer> name{};
    int16_t unused = 0;
    host.call<131>(t, i, index, name.data(), kTextCharacters, KovaFourCC("QcTL"), &unused);
    int32_t steps = 0;
    host.call<42>(t, i, index, &steps);
    // Starts at 1, so a module that leaves it unwritten counts as continuous.
    int32_t continuous = 1;
    host.call<88>(t, i, index, &continuous);
    int32_t defaultValue = 0;
    host.call<109>(t, i, index, &defaultValue);
    int32_t value = 0;
    host.call<45>(t, i, index, &value);
    // Read once and used both for the mapping and for the min_text and max_text lines.
    const std::string minText = valueText(index, kMinimumValue);
    const std::string maxText = valueText(index, kMaximumValue);
    writer.text(key(index, "name"), terminatedText(name.data(), name.size()));
    writer.word(key(index, "mapping"),
                mappingName(continuous != 0, steps, minText, valueText(index, kMiddleValue), maxText));
    writer.number(key(index, "steps"), steps);
    writer.number(key(index, "default"), defaultValue);
    writer.number(key(index, "value"), value);
    writer.text(key(index, "text"), valueText(index, value));
    writer.text(key(index, "min_text"), minText);
    writer.text(key(index, "max_text"), maxText);
  }
  int32_t latency = 0;
  host.call<145>(t, i, &latency);
  writer.number("latency", latency);
  const bool clean = session->finish(err);
  // Both the chunk and the session's end must have gone well for kExitOk.
  return applied && clean ? kExitOk : kExitFailure;
}

}  // namespace kovahostcli
