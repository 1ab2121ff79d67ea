// The view-description language: a `!`, a view-type keyword and one bracketed list of sub-lists,
// written as the text of a dialog item. A description is parsed into one fixed arena of nodes and
// strings; anything malformed, too long or too large for the arena fails the whole description.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hostlib/views/view_keywords.h"

// Where a node lives in its description's arena; kNoNode ends a list.
using ViewNodeRef = std::int32_t;
inline constexpr ViewNodeRef kNoNode = -1;

// What the functions of a description read from the module: indexed strings and its version.
class ViewDescriptionSource {
 public:
  virtual ~ViewDescriptionSource() = default;
  // The string at a 1-based index of a string list; nullopt when there is none.
  virtual std::optional<std::string> IndexedString(std::int16_t listId, std::int16_t index) = 0;
  // The module's own version text ("1.2.3.4").
  virtual std::string VersionString() = 0;
};

class ViewDescription {
 public:
  static constexpr std::size_t kArenaBytes = 4096;
  static constexpr std::size_t kNodeBytes = 10;
  static constexpr std::size_t kMaxStringLength = 255;

  struct Node {
    ViewNodeRef next = kNoNode;
    std::int16_t kind = 0;
    std::int32_t value = 0;
  };

  // The whole top-level list: `!`, the view type, the list of sub-lists.
  ViewNodeRef Head() const noexcept { return head; }
  Node At(ViewNodeRef ref) const noexcept;
  ViewNodeRef Next(ViewNodeRef ref) const noexcept { return ref == kNoNode ? kNoNode : At(ref).next; }
  // The first node of a list node's sub-list (kNoNode when empty or not a list).
  ViewNodeRef ListHead(ViewNodeRef ref) const noexcept;
  // The characters of a string node (empty for other kinds).
  std::string_view String(ViewNodeRef ref) const noexcept;
  // A four-character constant as a code with the first character most significant.
  static std::uint32_t FourCharCode(const Node& node) noexcept { return static_cast<std::uint32_t>(node.value); }

  // The view-type keyword's creator index.
  std::int32_t ViewType() const noexcept { return At(Next(head)).value; }
  // The first sub-list, where the readers start.
  ViewNodeRef FirstSubList() const noexcept { return ListHead(Next(Next(head))); }
  std::size_t ArenaUsed() const noexcept { return used; }

 private:
  friend class ViewDescriptionParser;

  std::array<unsigned char, kArenaBytes> arena{};
  std::size_t used = 0;
  ViewNodeRef head = kNoNode;
};

// Tokenizes, evaluates the functions and validates. Never throws: nullopt for anything malformed.
// `source` may be null when the text uses no functions.
std::optional<ViewDescription> ParseViewDescription(std::string_view text, ViewDescriptionSource* source);
// Only the tokenizer and the function evaluation, without the shape check (for tests).
std::optional<ViewDescription> TokenizeViewDescription(std::string_view text, ViewDescriptionSource* source);
bool IsValidViewDescription(const ViewDescription& description);
