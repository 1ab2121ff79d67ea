// How the description readers walk a parsed description: the cursor hands out the sub-lists in
// order, and each sub-list hands out its elements by kind. Anything missing or of the wrong kind
// raises the library's assertion error, which fails the description.
#pragma once

#include <cstdint>
#include <string>

#include "hostlib/views/view_description.h"

namespace hostlib {

class DescriptionList {
 public:
  DescriptionList(const ViewDescription& description, ViewNodeRef first) : description(description), at(first) {}

  bool AtEnd() const noexcept { return at == kNoNode; }
  std::int16_t PeekKind() const;
  bool PeekConstant(std::int32_t value) const;
  std::uint32_t TakeFourChar();
  std::int32_t TakeInteger();
  std::string TakeString();
  std::int32_t TakeConstant();
  void Skip();
  void ExpectEnd() const;

 private:
  ViewDescription::Node Take(std::int16_t kind);

  const ViewDescription& description;
  ViewNodeRef at;
};

class DescriptionCursor {
 public:
  explicit DescriptionCursor(const ViewDescription& description)
      : description(description), at(description.FirstSubList()) {}

  // The next sub-list; raises when there is none.
  DescriptionList NextList();
  bool AtEnd() const noexcept { return at == kNoNode; }

 private:
  const ViewDescription& description;
  ViewNodeRef at;
};

}  // namespace hostlib
