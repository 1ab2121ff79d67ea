/*
 * Keeps one map, shared by the whole process, from keyword text to a kind and value, plus a list
 * of view creators; a view-type keyword's value is its creator's index in that list. Registering a
 * keyword inserts it or overwrites it. Registering a creator reuses the slot of a view-type
 * keyword that already has that name, and otherwise appends and records the new index. Lookups
 * first run EnsureViewKeywords, which calls RegisterViewKeywords exactly once, so the library's
 * own keywords are in place before any answer is given.
 */
#include "hostlib/views/view_keywords.h"

#include <map>
#include <string>
#include <vector>

namespace {

struct KeywordMap {
  std::map<std::string, ViewKeyword, std::less<>> keywords;
  std::vector<ViewCreator> creators;
};

// A function-local static, so the map is built on the first call whatever the order in which
// static initialisers run.
KeywordMap& rawMap() {
  static KeywordMap map;
  return map;
}

// The library's keywords go in on first use, so that lookups made from other static
// initialisers find a complete map.
void EnsureViewKeywords() {
  static const bool registered = [] {
    RegisterViewKeywords();
    return true;
  }();
  (void)registered;
}

// The first byte holds the length and the characters follow it; a null pointer gives an empty
// view.
std::string_view fromLengthPrefixed(const unsigned char* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text + 1), text[0]) : std::string_view();
}

}  // namespace

void RegisterViewKeyword(std::string_view name, std::int16_t kind, std::int32_t value) {
  rawMap().keywords.insert_or_assign(std::string(name), ViewKeyword{kind, value});
}

void RegisterViewKeyword(const unsigned char* lengthPrefixedName, std::int16_t kind, std::int32_t value) {
  RegisterViewKeyword(fromLengthPrefixed(lengthPrefixedName), kind, value);
}

void RegisterViewCreator(std::string_view name, ViewCreator creator) {
  auto& map = rawMap();
  // A name already registered as a view type keeps its index; for example, "X" at index 3
  // registered again just overwrites creators[3], so indices handed out earlier stay valid.
  if (const auto found = map.keywords.find(name); found != map.keywords.end() && found->second.kind == kNodeViewType &&
                                                  found->second.value >= 0 &&
                                                  static_cast<std::size_t>(found->second.value) < map.creators.size()) {
    map.creators[static_cast<std::size_t>(found->second.value)] = creator;
    return;
  }
  // A new name, or a name held by a keyword of another kind, gets a fresh slot at the end, and its
  // keyword is then overwritten as a view type pointing at that slot.
  map.creators.push_back(creator);
  RegisterViewKeyword(name, kNodeViewType, static_cast<std::int32_t>(map.creators.size() - 1));
}

void RegisterViewCreator(const unsigned char* lengthPrefixedName, ViewCreator creator) {
  RegisterViewCreator(fromLengthPrefixed(lengthPrefixedName), creator);
}

std::optional<ViewKeyword> LookupViewKeyword(std::string_view name) {
  EnsureViewKeywords();
  const auto& keywords = rawMap().keywords;
  const auto found = keywords.find(name);
  if (found == keywords.end()) return std::nullopt;
  return found->second;
}

ViewCreator ViewCreatorAt(std::int32_t index) {
  EnsureViewKeywords();
  const auto& creators = rawMap().creators;
  // A negative index or one past the end yields null rather than reading outside the list.
  return index >= 0 && static_cast<std::size_t>(index) < creators.size() ? creators[static_cast<std::size_t>(index)]
                                                                         : nullptr;
}
