// The creators behind the view-type keywords.
#include <string_view>

#include "hostlib/views/control_editor.h"
#include "hostlib/views/item_list_view.h"
#include "hostlib/views/popup_control_editor.h"
#include "hostlib/views/static_text_view.h"
#include "hostlib/views/view_keywords.h"

namespace {

// Allocates with new and hands ownership to the caller, which in view_factory.cpp is a unique_ptr.
template <class View>
hostlib::CPlugInView* Create() {
  return new View;
}

struct NamedCreator {
  std::string_view name;
  ViewCreator creator;
};

// The names repeat kViewTypeNames in view_keyword_table.cpp. The lookup is by name, so the two
// tables' order need not match.
constexpr NamedCreator kCreators[] = {
    {"Background", &Create<hostlib::CCustomView>},
    {"ItemList", &Create<hostlib::CItemListView>},
    {"ProcessControl", &Create<hostlib::CProcessControlView>},
    {"ScrollControl", &Create<hostlib::CScrollControlView>},
    {"Slider", &Create<hostlib::CSliderControlEditor>},
    {"Dial", &Create<hostlib::CDialControlEditor>},
    {"TextEditor", &Create<hostlib::CTextControlEditor>},
    {"RadioGroup", &Create<hostlib::CRadioGroupControlEditor>},
    {"TextPopup", &Create<hostlib::CTextPopupControlEditor>},
    {"Button", &Create<hostlib::CButtonView>},
    {"CheckBox", &Create<hostlib::CCheckBoxView>},
    {"RadioButton", &Create<hostlib::CRadioButtonView>},
    {"StaticText", &Create<hostlib::CStaticTextView>},
    {"Picture", &Create<hostlib::CPictureView>},
    {"ViewPopup", &Create<hostlib::CViewPopupControlEditor>},
};

}  // namespace

// A linear, case-sensitive search. It returns null for an unknown name, and RegisterViewCreator
// then receives that null.
ViewCreator StandardViewCreator(std::string_view name) {
  for (const auto& entry : kCreators)
    if (entry.name == name) return entry.creator;
  return nullptr;
}
