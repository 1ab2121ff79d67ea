// The editor as a host meets it in the built VOQ Emberline2 library: asked for its size, opened
// without a window system, idled while audio runs, closed and opened again, and refused the host's
// knob mode.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/editor/library_editor_check.h"

namespace {

TEST(EditorInPlugin, OpensIdlesAndClosesThroughTheHost) {
  editortest::expectEditorThroughTheHost({"VOQ Emberline2.so", 450, 460, 0});
}

}  // namespace
