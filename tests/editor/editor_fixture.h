// The full edition's effect hosted in-process by our host, with its editor opened on a headless
// window that the tests drive with mouse and keys.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "editions/emberline2/emberline2.h"
#include "editions/emberline2/emberline2_editor.h"
#include "editor/emberline2_layout.h"
#include "tests/editor/edition_editor_fixture.h"

namespace editortest {

inline CPoint centreOf(std::string_view field) {
  const auto* spec = emberline2::layout::tables().findControl(field);
  EXPECT_NE(spec, nullptr) << field;
  return spec ? spec->rect.getCenter() : CPoint();
}

using EditorTest =
    EditionEditorTest<emberline2::Emberline, emberline2::EmberlineEditor, layoutRect<emberline2::layout::tables>>;

}  // namespace editortest
