// The module-wide keyword map of the view-description language: keyword text (exact, case-sensitive)
// to the node kind and value a description token gets for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hostlib {
class CPlugInView;
}

// Makes a new view of one class; a view-type keyword stands for one of these.
using ViewCreator = hostlib::CPlugInView* (*)();

// Node kinds of a parsed description.
enum ViewNodeKind : std::int16_t {
  kNodeBang = 0,
  kNodeCharConstant = 1,
  kNodeFourCharConstant = 2,
  kNodeConstant = 3,
  kNodeViewType = 4,
  kNodeFunction = 5,
  kNodeString = 6,
  kNodeInteger = 7,
  kNodeReal = 8,
  kNodeList = 9,
};

// Values of the constant keywords.
enum ViewConstant : std::int32_t {
  kConstLeft = 0,
  kConstRight = 1,
  kConstTop = 2,
  kConstBottom = 3,
  kConstCenter = 4,
  kConstDefault = 5,
  kConstReverse = 6,
  kConstCyclical = 7,
  kConstPlate = 8,
  kConstNormal = 9,
  kConstClicked = 10,
  kConstDisabled = 11,
  kConstInversePlate = 12,
};

// Function numbers of the function keywords.
enum ViewFunction : std::int32_t {
  kFunctionGetList = 0,
  kFunctionGetString = 1,
  kFunctionShortVersion = 2,
  kFunctionLongVersion = 3
};

struct ViewKeyword {
  std::int16_t kind = 0;
  // The constant or function number; for a view type, the index of its creator (ViewCreatorAt).
  std::int32_t value = 0;
};

// Inserts or overwrites.
void RegisterViewKeyword(std::string_view name, std::int16_t kind, std::int32_t value);
void RegisterViewKeyword(const unsigned char* lengthPrefixedName, std::int16_t kind, std::int32_t value);
void RegisterViewCreator(std::string_view name, ViewCreator creator);
void RegisterViewCreator(const unsigned char* lengthPrefixedName, ViewCreator creator);
std::optional<ViewKeyword> LookupViewKeyword(std::string_view name);
// Null for an index that no creator was registered under.
ViewCreator ViewCreatorAt(std::int32_t index);

// The library's own keywords; the map is filled with them when it is first used.
void RegisterViewKeywords();
