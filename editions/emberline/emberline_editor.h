// The first edition's editor: the full edition's, built against the first edition's parameter
// numbering, with its own main background and Process button and without the WEQ button.
#pragma once

#include "editor/editor_config.h"
#include "editor/product_editor.h"
#include "effect/emberline_effect.h"

namespace emberline {

// Made from the full edition's editor on first use: a rule changed there changes here too.
const editor::EditorConfig& editorConfig();

class EmberlineEditor : public editor::ProductEditor {
 public:
  explicit EmberlineEditor(effect::EmberlineEffect* effect) : ProductEditor(effect, emberline::editorConfig()) {}
};

}  // namespace emberline
