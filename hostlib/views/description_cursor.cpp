/*
 * Walks a parsed description as linked nodes. A cursor steps from one sub-list to the next, and
 * each DescriptionList keeps its own position inside one sub-list, moving along each node's next
 * link. Any read past the end, or of the wrong kind, raises kErrAssertion.
 */
#include "hostlib/views/description_cursor.h"

#include "hostlib/core/tmx_error.h"

namespace hostlib {

std::int16_t DescriptionList::PeekKind() const {
  if (at == kNoNode) ThrowTMXError(kErrAssertion);
  return description.At(at).kind;
}

// Never raises. It returns false at the end, on another kind or on another value, so readers can
// test for an optional constant before taking it.
bool DescriptionList::PeekConstant(std::int32_t value) const {
  return at != kNoNode && description.At(at).kind == kNodeConstant && description.At(at).value == value;
}

// The kind is checked before `at` moves, so a failed take leaves the position where it was.
ViewDescription::Node DescriptionList::Take(std::int16_t kind) {
  if (at == kNoNode) ThrowTMXError(kErrAssertion);
  const ViewDescription::Node node = description.At(at);
  if (node.kind != kind) ThrowTMXError(kErrAssertion);
  at = node.next;
  return node;
}

std::uint32_t DescriptionList::TakeFourChar() {
  return ViewDescription::FourCharCode(Take(kNodeFourCharConstant));
}
std::int32_t DescriptionList::TakeInteger() {
  return Take(kNodeInteger).value;
}
std::int32_t DescriptionList::TakeConstant() {
  return Take(kNodeConstant).value;
}

// The node is kept before Take advances, because the text is read from that node.
std::string DescriptionList::TakeString() {
  const ViewNodeRef node = at;
  Take(kNodeString);
  return std::string(description.String(node));
}

void DescriptionList::Skip() {
  if (at == kNoNode) ThrowTMXError(kErrAssertion);
  at = description.At(at).next;
}

void DescriptionList::ExpectEnd() const {
  if (at != kNoNode) ThrowTMXError(kErrAssertion);
}

// The cursor moves on to the following sub-list, and the returned list starts at this sub-list's
// head.
DescriptionList DescriptionCursor::NextList() {
  if (at == kNoNode) ThrowTMXError(kErrAssertion);
  const ViewNodeRef list = at;
  at = description.Next(at);
  return DescriptionList(description, description.ListHead(list));
}

}  // namespace hostlib
