// The fuzzer reads descriptions without the view classes: every view type has no creator.
#include <string_view>

#include "hostlib/views/view_keywords.h"

ViewCreator StandardViewCreator(std::string_view) {
  return nullptr;
}
