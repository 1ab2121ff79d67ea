// The Emberline2 editor: a 450 x 460 bitmap window with a main page and a settings page above the
// preset strip. Its behaviour is the shared product editor's; this edition adds its layout, its
// parameter numbering and its value-entry laws (editorConfig()).
#pragma once

#include <cstdint>

#include "editor/editor_config.h"
#include "editor/product_editor.h"
#include "effect/emberline_effect.h"

namespace emberline2 {

// The full edition's editor as data; the first edition's is made from it.
const editor::EditorConfig& editorConfig();

class EmberlineEditor : public editor::ProductEditor {
 public:
  // Parameter indices the editor mirrors; the host knows those below kHostParameters.
  static constexpr std::int32_t kParameterCount = 58;
  static constexpr std::int32_t kHostParameters = 42;

  explicit EmberlineEditor(effect::EmberlineEffect* effect) : ProductEditor(effect, editorConfig()) {}
};

}  // namespace emberline2
