/*
 * Implements the info command: it reads one plug-in path and optional --rate and --block values,
 * loads and opens the plug-in, sets rate and block size, switches it on, and prints identity,
 * parameters, programs and chunk size to out. Helpers turn raw numbers into text: the category
 * into a name, the unique ID into four characters, the flag word into a yes or no per known flag.
 * The plug-in is switched off before the host's recorded text violations go to err, so they cover
 * every request made above. Bad options and a failed load return early, each with its own exit
 * code.
 */
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/vsthost/vst_host.h"
#include "tools/commands.h"

namespace vsthostcli {

// Names of the options runInfo reads through line.option, without their leading dashes.
const std::string_view kInfoOptions[2] = {"rate", "block"};

namespace {

constexpr float kDefaultRate = 44100.0f;
constexpr VstInt32 kDefaultBlock = 512;
// Programs are probed by index until the plug-in says there is none; a plug-in that never says so
// must not keep the tool busy.
constexpr VstInt32 kMaxProbedPrograms = 1024;

// Indexed by the category number; categoryName maps any number outside 0..11 to "?".
constexpr std::array<std::string_view, 12> kCategoryNames{
    "unknown", "effect",      "synth",       "analysis",        "mastering", "spatializer",
    "room fx", "surround fx", "restoration", "offline process", "shell",     "generator",
};

struct FlagName {
  VstInt32 flag;
  std::string_view name;
};

constexpr std::array<FlagName, 4> kFlagNames{{
    {effFlagsHasEditor, "editor"},
    {effFlagsCanReplacing, "replacing"},
    {effFlagsCanDoubleReplacing, "double replacing"},
    {effFlagsProgramChunks, "program chunks"},
}};

// The sign is checked before the cast, so a negative category cannot wrap into a huge index: 2
// gives "synth", while -1 and 12 both give "?".
std::string_view categoryName(VstInt32 category) {
  return category >= 0 && static_cast<std::size_t>(category) < kCategoryNames.size()
             ? kCategoryNames[static_cast<std::size_t>(category)]
             : "?";
}

// The four characters of an ID, most significant first; unprintable ones as '.'.
std::string fourCharacters(VstInt32 id) {
  std::string text;
  // Shifts of 24, 16, 8 and 0 take the bytes from high to low; for example 0x41424344 becomes
  // "ABCD".
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<char>((static_cast<std::uint32_t>(id) >> shift) & 0xFFu);
    // char may be signed, so a byte of 0x80 or above can compare as negative, fail the first test
    // and print as '.' like the control characters.
    text += c >= 0x20 && c < 0x7F ? c : '.';
  }
  return text;
}

// Bits outside the four named flags show only in the hexadecimal word, never in the yes/no list.
std::string decodedFlags(VstInt32 flags) {
  std::string text = formatHex(static_cast<std::uint32_t>(flags)) + " (";
  for (std::size_t i = 0; i < kFlagNames.size(); ++i) {
    if (i != 0) text += ", ";
    text += std::string(kFlagNames[i].name) + ": " + ((flags & kFlagNames[i].flag) != 0 ? "yes" : "no");
  }
  return text + ")";
}

// Quotes keep empty names and leading or trailing spaces visible in the output.
std::string inQuotes(std::string_view text) {
  return '"' + std::string(text) + '"';
}

// Dereferences host.effect() unchecked; runInfo only calls this after a successful load.
void printIdentity(vsthost::Host& host, std::ostream& out) {
  const AEffect& record = *host.effect();
  const VstInt32 category = host.category();
  out << "effect name: " << host.effectName() << '\n';
  out << "product: " << host.productString() << '\n';
  out << "vendor: " << host.vendorString() << '\n';
  out << "vendor version: " << formatNumber(host.vendorVersion()) << '\n';
  out << "unique id: " << fourCharacters(record.uniqueID) << " (" << formatNumber(record.uniqueID) << ")\n";
  out << "category: " << formatNumber(category) << " (" << categoryName(category) << ")\n";
  out << "inputs: " << formatNumber(record.numInputs) << '\n';
  out << "outputs: " << formatNumber(record.numOutputs) << '\n';
  out << "flags: " << decodedFlags(record.flags) << '\n';
  out << "latency: " << formatNumber(record.initialDelay) << " samples\n";
}

void printParameters(vsthost::Host& host, std::ostream& out) {
  // A zero or negative count prints the header line and no rows.
  const VstInt32 count = host.effect()->numParams;
  out << "parameters: " << formatNumber(count) << '\n';
  for (VstInt32 index = 0; index < count; ++index) {
    out << "  " << formatNumber(index) << ": name " << inQuotes(host.parameterName(index)) << " label "
        << inQuotes(host.parameterLabel(index)) << " display " << inQuotes(host.parameterDisplay(index)) << " value "
        << formatNumber(host.getParameter(index)) << '\n';
  }
}

// A plug-in may show hosts fewer programs than it names by index: ours show one and keep their
// bank to themselves, switching programs from their own editor, preset files or a restored chunk.
void printPrograms(vsthost::Host& host, std::ostream& out) {
  const VstInt32 declared = host.effect()->numPrograms;
  std::vector<std::string> names;
  // Probing stops at the first index the plug-in gives no name for, or after 1024 names, whichever
  // comes first.
  for (VstInt32 index = 0; index < kMaxProbedPrograms; ++index) {
    auto name = host.programNameIndexed(index);
    if (!name) break;
    names.push_back(std::move(*name));
  }
  out << "programs: " << formatNumber(declared);
  // cmp_equal compares the unsigned size with the signed count without conversion surprises; a
  // negative declared count never matches. With 1 declared and 128 names, both explanatory lines
  // are printed.
  if (std::cmp_equal(names.size(), declared)) {
    out << '\n';
  } else {
    out << " (what hosts see: " << (declared == 1 ? "one program" : formatNumber(declared) + " programs")
        << "; the plug-in switches programs itself)\n";
    out << "bank: " << formatNumber(names.size())
        << " programs, the plug-in's own, listed by the names it gives for each index (render --program picks "
           "from these)\n";
  }
  // The probed names are listed whether or not they match the declared count.
  for (std::size_t index = 0; index < names.size(); ++index)
    out << "  " << formatNumber(index) << ": " << inQuotes(names[index]) << '\n';
}

void printTextViolations(const vsthost::Host& host, std::ostream& err) {
  for (const vsthost::TextViolation& violation : host.textViolations())
    err << "warning: request " << formatNumber(violation.opcode) << " index " << formatNumber(violation.index) << ": "
        << violation.problem << '\n';
}

}  // namespace

int runInfo(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (line.positional().size() != 1) {
    err << "vst-host info: expected one plug-in library\n";
    return kExitUsage;
  }
  const std::string_view path = line.positional().front();

  float rate = kDefaultRate;
  VstInt32 block = kDefaultBlock;
  if (const auto text = line.option("rate")) {
    std::string error;
    const auto parsed = parseSampleRate(*text, error);
    if (!parsed) {
      err << "vst-host info: " << error << '\n';
      return kExitUsage;
    }
    // The parsed rate is narrowed to the float that rate holds.
    rate = static_cast<float>(*parsed);
  }
  if (const auto text = line.option("block")) {
    const auto parsed = parseNumber<VstInt32>(*text);
    // Zero and negative sizes are refused, and so is text that does not parse; the message echoes
    // the text as given.
    if (!parsed || *parsed <= 0) {
      err << "vst-host info: --block wants a positive whole number, not " << *text << '\n';
      return kExitUsage;
    }
    block = *parsed;
  }

  vsthost::Host host;
  if (!host.load(std::string(path))) {
    err << cannotLoad(path, host.error()) << '\n';
    return kExitFailure;
  }
  // The plug-in is opened, given its rate and block size, then switched on before any query, and
  // switched off again before the violations are printed and the plug-in is closed.
  host.open();
  host.setSampleRate(rate);
  host.setBlockSize(block);
  host.mainsChanged(true);

  out << "plug-in: " << path << '\n';
  out << "sample rate: " << formatNumber(rate) << '\n';
  out << "block size: " << formatNumber(block) << '\n';
  printIdentity(host, out);
  printParameters(host, out);
  printPrograms(host, out);
  out << "chunk size: " << formatNumber(host.getChunk().size()) << " bytes\n";

  host.mainsChanged(false);
  printTextViolations(host, err);
  host.close();
  return kExitOk;
}

}  // namespace vsthostcli
