#include <array>
#include <string>

#include "tools/kova/card_option.h"
#include "tools/kova/commands.h"
#include "tools/kova/key_value.h"

namespace kovahostcli {

const std::string_view kInfoOptions[1] = {kOpenOption};

namespace {

constexpr int32_t kLastQuery = 60;
// Our host gives more than the 63 characters a host gives at most, so a module that writes past
// the length it was told shows as a long text instead of a crash.
constexpr int16_t kNameCharacters = 63;
constexpr std::size_t kTextBuffer = 256;
// The type operations that need no instance take this one.
constexpr int32_t kNoInstance = -1;

std::string key(int index, std::string_view field) { return "type." + std::to_string(index) + "." + std::string(field); }

}  // namespace

int runInfo(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::string error;
  const auto module = readModuleRequest(line, error);
  if (!module) {
    err << error << '\n';
    return kExitUsage;
  }
  auto host = loadModule(*module, err);
  if (!host) return kExitFailure;
  KeyValueWriter writer(out);

  writer.text("cards", std::string(line.option(kCardsOption).value_or("")));

  std::array<uint8_t, kTextBuffer> name{};
  host->call<12>(kNameCharacters, name.data());
  writer.text("group.name", lengthPrefixedText(name.data(), name.size()));

  const auto types = host->types();
  writer.number("type.count", static_cast<int64_t>(types.size()));
  int index = 0;
  for (const kovahost::TypeInfo& type : types) {
    ++index;
    writer.word(key(index, "id"), fourCharacterText(type.id));
    writer.word(key(index, "product"), fourCharacterText(type.product));
    writer.word(key(index, "manufacturer"), fourCharacterText(type.manufacturer));
    name.fill(0);
    host->call<5>(type.id, kNameCharacters, name.data());
    writer.text(key(index, "name"), lengthPrefixedText(name.data(), name.size()));
    int32_t kind = 0;
    host->call<92>(type.id, &kind);
    writer.number(key(index, "kind"), kind);
    int16_t inputs = 0;
    int16_t outputs = 0;
    host->call<10>(type.id, kNoInstance, &inputs);
    host->call<17>(type.id, kNoInstance, &outputs);
    writer.number(key(index, "inputs"), inputs);
    writer.number(key(index, "outputs"), outputs);
    for (int32_t query = 0; query <= kLastQuery; ++query) {
      int32_t answer = 0;
      host->call<93>(type.id, query, &answer);
      writer.number(key(index, "query." + std::to_string(query)), answer);
    }
  }

  return closeModule(*host, err) ? kExitOk : kExitFailure;
}

}  // namespace kovahostcli
