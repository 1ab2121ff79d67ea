// The commands of kova-host. A new command is a function of this shape and one row in the table in
// kova_host_cli.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kova/klp_test.h"
#include "platform/kovahost/kova_host.h"
#include "tools/command_line.h"
#include "tools/commands.h"

namespace kovahostcli {

using vsthostcli::CommandLine;

// The same command rows and exit codes as vst-host: failure means the module could not be loaded
// or did not behave.
using vsthostcli::Command;
using vsthostcli::kExitFailure;
using vsthostcli::kExitOk;
using vsthostcli::kExitUsage;

// The module the first positional argument names, opened the way --open names (registered,
// host-open or both; both unless given, and registered with --cards when the command places its
// instances on them), with the DSP cards --cards presents to it.
struct ModuleRequest {
  std::string path;
  kovahost::OpenWay way = kovahost::OpenWay::Both;
  std::vector<KlpTestCard> cards;
};
// Nothing, with the reason in error, when the command line names no module or --open or --cards
// cannot be read; a command then stops with a usage error before anything is loaded.
std::optional<ModuleRequest> readModuleRequest(const CommandLine& line, std::string& error,
                                               bool placesOnCards = true);
extern const std::string_view kOpenOption;
// Loads and opens the module; nothing, after a message on err, when that fails.
std::unique_ptr<kovahost::KovaHost> loadModule(const ModuleRequest& request, std::ostream& err);
// Closes the module; false, after a message on err, when it left resources behind or held the
// group lock after an entry.
bool closeModule(kovahost::KovaHost& host, std::ostream& err);

// What every command that loads the module reads before anything else: the module and its
// resource file. An output that is one of them is refused before the module is loaded.
std::vector<vsthostcli::CommandInput> moduleFiles(const ModuleRequest& request);
// The refusal of an output that is a library this process has loaded by now. Which plug-in an
// adapter loads only the module knows: once it has made an instance, its plug-in is among them.
std::optional<std::string> loadedLibraryRefusal(const std::filesystem::path& output, std::string_view who);

// A four-character code from its text ("VELs"); nothing unless the text has exactly four bytes.
std::optional<uint32_t> parseFourCharacterCode(std::string_view text);

// Text of a length-prefixed string in a buffer of `capacity` bytes; the length never reaches past
// the buffer.
std::string lengthPrefixedText(const uint8_t* buffer, std::size_t capacity);
// Text of a zero-terminated string in a buffer of `capacity` bytes; unterminated text ends there.
std::string terminatedText(const char* buffer, std::size_t capacity);

// Group name, types and their capabilities.
int runInfo(const CommandLine& line, std::ostream& out, std::ostream& err);
extern const std::string_view kInfoOptions[1];

// Every routine selector's descriptor, and every instance selector against an unknown type, a
// missing instance and a live one.
int runSelectors(const CommandLine& line, std::ostream& out, std::ostream& err);
extern const std::string_view kSelectorsOptions[1];

}  // namespace kovahostcli

namespace kovahostcli {

// Every control of an instance with its mapping, steps, values and texts, and the latency.
int runControls(const CommandLine& line, std::ostream& out, std::ostream& err);
extern const std::string_view kControlsOptions[5];

// The chunks an instance offers, their sizes and digests; writes or applies one chunk file.
int runChunk(const CommandLine& line, std::ostream& out, std::ostream& err);
extern const std::string_view kChunkOptions[6];

// Renders a WAV file through an instance, in real time or offline.
int runRender(const CommandLine& line, std::ostream& out, std::ostream& err);
extern const std::string_view kRenderOptions[5];
extern const std::string_view kRenderFlags[2];

}  // namespace kovahostcli

namespace kovahostcli {

// Draws an instance's view into a PNG after the given mouse and key events; prints the control
// values when there were events.
int runView(const CommandLine& line, std::ostream& out, std::ostream& err);
extern const std::string_view kViewOptions[7];

}  // namespace kovahostcli
