/*
 * Shared steps for commands that work on a module: readModuleRequest turns the command line into a
 * path, a way of opening and a card list, loadModule hands the cards over and loads, and
 * closeModule closes and reports what the module left behind. moduleFiles and loadedLibraryRefusal
 * list the files an output must not overwrite: the module, its resource file and every library in
 * the process. The remaining helpers turn fixed-size buffers and four-character text into strings
 * and codes.
 */
#include <link.h>

#include <optional>
#include <utility>

#include "tools/kova/card_option.h"
#include "tools/kova/commands.h"

namespace kovahostcli {

// The option's name without dashes, as line.option looks it up; commands list it among their
// options.
const std::string_view kOpenOption = "open";

// Empty, with error set, when no module path is given, when --open names an unknown way or when
// the cards text does not parse.
std::optional<ModuleRequest> readModuleRequest(const CommandLine& line, std::string& error, bool placesOnCards) {
  if (line.positional().empty()) {
    error = "expected a module library";
    return std::nullopt;
  }
  ModuleRequest request;
  request.path = std::string(line.positional().front());
  // The library registers instances with the host's DSP manager, which places them on the
  // machine's DSPs, only while the host has not opened the module with WinPlugInOpen: with cards
  // the module is opened through its registered procedure alone unless --open says otherwise.
  if (placesOnCards && line.option(kCardsOption)) request.way = kovahost::OpenWay::Registered;
  // Read after the cards default, so an explicit --open wins: --cards with --open both opens Both.
  if (const auto text = line.option(kOpenOption)) {
    if (*text == "registered") {
      request.way = kovahost::OpenWay::Registered;
    } else if (*text == "host-open") {
      request.way = kovahost::OpenWay::HostOpen;
    } else if (*text == "both") {
      request.way = kovahost::OpenWay::Both;
    } else {
      error = "--open wants registered, host-open or both, not " + std::string(*text);
      return std::nullopt;
    }
  }
  // Parsed even when placesOnCards is false, so the cards still reach loadModule.
  if (const auto text = line.option(kCardsOption)) {
    auto cards = parseCards(*text, error);
    // An empty result ends the request, with error as parseCards left it.
    if (!cards) return std::nullopt;
    request.cards = std::move(*cards);
  }
  return request;
}

std::unique_ptr<kovahost::KovaHost> loadModule(const ModuleRequest& request, std::ostream& err) {
  // The cards are handed over before load, so they are in place while the module opens.
  KlpTestSetCards(request.cards);
  std::string error;
  auto host = kovahost::KovaHost::load(request.path, request.way, error);
  // Only the reason is printed here; the null host tells the caller to stop.
  if (!host) err << vsthostcli::cannotLoad(request.path, error) << '\n';
  return host;
}

bool closeModule(kovahost::KovaHost& host, std::ostream& err) {
  const kovahost::CloseReport report = host.close();
  bool clean = true;
  // Both checks run even when the first fails, so both messages can appear; the result is true
  // only when neither does.
  if (report.leaked()) {
    err << "the module left resources behind after its last close\n";
    clean = false;
  }
  if (host.lockLeaks() != 0) {
    err << "the group lock stayed held after " << host.lockLeaks() << " entries\n";
    clean = false;
  }
  return clean;
}

std::vector<vsthostcli::CommandInput> moduleFiles(const ModuleRequest& request) {
  // The labels name each file in a refusal to overwrite it.
  return {{request.path, "the module"}, {kovahost::resourceFileOf(request.path), "the module's resource file"}};
}

namespace {

// The name of every library loaded into the process; the program's own has none.
int addLoadedLibrary(dl_phdr_info* info, std::size_t, void* names) {
  // Objects with a null or empty name are skipped, among them the program itself.
  if (info->dlpi_name != nullptr && *info->dlpi_name != '\0')
    static_cast<std::vector<vsthostcli::CommandInput>*>(names)->push_back(
        {info->dlpi_name, "a library kova-host has loaded"});
  // Zero keeps dl_iterate_phdr going through every loaded object.
  return 0;
}

}  // namespace

// who names the command in the refusal, as "render" does; empty when the output is none of these
// files.
std::optional<std::string> loadedLibraryRefusal(const std::filesystem::path& output, std::string_view who) {
  std::vector<vsthostcli::CommandInput> libraries;
  ::dl_iterate_phdr(addLoadedLibrary, &libraries);
  return vsthostcli::inputOverwriteRefusal(output, libraries, who);
}

std::optional<uint32_t> parseFourCharacterCode(std::string_view text) {
  // Exactly four characters or no code; the first becomes the top byte, so "abcd" gives
  // 0x61626364.
  if (text.size() != 4) return std::nullopt;
  uint32_t code = 0;
  // The cast to uint8_t keeps a byte above 0x7F from sign-extending into the higher bits.
  for (const char c : text) code = (code << 8) | static_cast<uint8_t>(c);
  return code;
}

std::string lengthPrefixedText(const uint8_t* buffer, std::size_t capacity) {
  // A zero capacity returns before the length byte is read.
  if (capacity == 0) return {};
  // The first byte is the length, clamped so the text never runs past the buffer: capacity 32 with
  // a length byte of 40 gives 31 characters.
  const std::size_t length = std::min<std::size_t>(buffer[0], capacity - 1);
  return std::string(reinterpret_cast<const char*>(buffer + 1), length);
}

std::string terminatedText(const char* buffer, std::size_t capacity) {
  std::size_t length = 0;
  while (length < capacity && buffer[length] != '\0') ++length;
  return std::string(buffer, length);
}

}  // namespace kovahostcli
