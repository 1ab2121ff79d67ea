// Feeds arbitrary bytes to the description parser and to the item-list and dialog readers, and
// aborts when an accepted description breaks the shape the view readers rely on. The first byte
// picks the reader; the rest is the resource or text. Function strings come from the input too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "hostlib/views/item_list_resource.h"
#include "hostlib/views/view_description.h"

namespace {

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "view description fuzzer: %s\n", what);
  std::abort();
}

// Indexed strings are cut from the input itself, so long and escaped texts are reachable.
class InputSource : public ViewDescriptionSource {
 public:
  explicit InputSource(std::string_view text) : text(text) {}
  std::optional<std::string> IndexedString(std::int16_t listId, std::int16_t index) override {
    if (index <= 0 || listId == 0) return std::nullopt;
    const std::size_t start = static_cast<std::uint16_t>(listId) % (text.size() + 1);
    return std::string(text.substr(start, static_cast<std::size_t>(index)));
  }
  std::string VersionString() override { return "1.0.0.0"; }

 private:
  std::string_view text;
};

void walk(const ViewDescription& description, ViewNodeRef node, int depth) {
  require(depth < 300, "nesting deeper than the parser allows");
  for (; node != kNoNode; node = description.Next(node)) {
    require(node >= 0 && static_cast<std::size_t>(node) + ViewDescription::kNodeBytes <= ViewDescription::kArenaBytes,
            "node outside the arena");
    const auto n = description.At(node);
    require(n.kind >= kNodeBang && n.kind <= kNodeList && n.kind != kNodeFunction, "unevaluated or unknown node");
    if (n.kind == kNodeList) walk(description, description.ListHead(node), depth + 1);
    if (n.kind == kNodeString) require(description.String(node).size() <= 255, "string over 255 characters");
  }
}

void parse(std::string_view text) {
  InputSource source(text);
  if (const auto description = ParseViewDescription(text, &source)) {
    require(IsValidViewDescription(*description), "accepted an invalid shape");
    require(description->ArenaUsed() <= ViewDescription::kArenaBytes, "arena overrun");
    walk(*description, description->Head(), 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> payload(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: parse(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size())); break;
    case 1:
      if (const auto items = ReadItemList(payload))
        for (const auto& item : *items) {
          require(item.data.size() <= 255, "item text over 255 bytes");
          parse(item.data);
        }
      break;
    default: (void)ReadDialogResource(payload); break;
  }
  return 0;
}
