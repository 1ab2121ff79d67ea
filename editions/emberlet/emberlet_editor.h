// The reduced edition's editor, EmberlineEditor by name like the other editions': a 450 x 377
// window over the preset strip with eleven parameter controls and two needle meters on the main
// page and the five meter preferences on the settings page. The behaviour is the shared product
// editor's; this edition's differences (needle meters that a click acknowledges, its own readout
// modes and value-entry laws, the host's knob mode taken) are in editorConfig().
#pragma once

#include "editions/emberlet/emberlet.h"
#include "editor/editor_config.h"
#include "editor/product_editor.h"

namespace emberlet {

const editor::EditorConfig& editorConfig();

class EmberlineEditor : public editor::ProductEditor {
 public:
  explicit EmberlineEditor(Emberlet* effect) : ProductEditor(effect, emberlet::editorConfig()) {}
};

}  // namespace emberlet
