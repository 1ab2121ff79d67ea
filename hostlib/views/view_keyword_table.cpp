// The keywords the library registers, in registration order.
#include "hostlib/views/view_keywords.h"

// The creator of each view type; the view classes supply it (view_creators.cpp).
ViewCreator StandardViewCreator(std::string_view name);

namespace {

// A name with the node kind and value that RegisterViewKeyword records for it.
struct ConstantKeyword {
  const char* name;
  std::int16_t kind;
  std::int32_t value;
};

constexpr const char* kViewTypeNames[] = {
    "Background", "ItemList", "ProcessControl", "ScrollControl", "Slider",     "Dial",    "TextEditor", "RadioGroup",
    "TextPopup",  "Button",   "CheckBox",       "RadioButton",   "StaticText", "Picture", "ViewPopup",
};

// Keywords registered as kNodeFunction become function nodes, which EvaluateList later replaces
// with strings. Keywords registered as kNodeConstant stay as nodes of that kind with their value.
constexpr ConstantKeyword kConstantKeywords[] = {
    {"default", kNodeConstant, kConstDefault},
    {"left", kNodeConstant, kConstLeft},
    {"right", kNodeConstant, kConstRight},
    {"top", kNodeConstant, kConstTop},
    {"bottom", kNodeConstant, kConstBottom},
    {"center", kNodeConstant, kConstCenter},
    {"reverse", kNodeConstant, kConstReverse},
    {"cyclical", kNodeConstant, kConstCyclical},
    {"plate", kNodeConstant, kConstPlate},
    {"inversePlate", kNodeConstant, kConstInversePlate},
    {"normal", kNodeConstant, kConstNormal},
    {"clicked", kNodeConstant, kConstClicked},
    {"disabled", kNodeConstant, kConstDisabled},
    {"editable", kNodeConstant, 13},
    {"horizontal", kNodeConstant, 14},
    {"vertical", kNodeConstant, 15},
    {"round", kNodeConstant, 16},
    {"square", kNodeConstant, 17},
    {"frame", kNodeConstant, 18},
    {"green", kNodeConstant, 19},
    {"darkGreen", kNodeConstant, 20},
    {"red", kNodeConstant, 21},
    {"darkRed", kNodeConstant, 22},
    {"blue", kNodeConstant, 23},
    {"darkBlue", kNodeConstant, 24},
    {"amber", kNodeConstant, 25},
    {"darkAmber", kNodeConstant, 26},
    {"ASCII", kNodeConstant, 27},
    {"getList", kNodeFunction, kFunctionGetList},
    {"getString", kNodeFunction, kFunctionGetString},
    {"shortVersion", kNodeFunction, kFunctionShortVersion},
    {"longVersion", kNodeFunction, kFunctionLongVersion},
};

}  // namespace

// Registers every view type with its creator first, then every constant and function keyword.
void RegisterViewKeywords() {
  // StandardViewCreator searches its table once per name.
  for (const char* name : kViewTypeNames) RegisterViewCreator(name, StandardViewCreator(name));
  for (const auto& keyword : kConstantKeywords) RegisterViewKeyword(keyword.name, keyword.kind, keyword.value);
}
