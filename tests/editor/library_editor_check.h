// An edition's editor as a host meets it in the built library: asked for its size, opened without a
// window system (a null parent gives the kit's headless window), idled while audio runs, closed and
// opened again, asked to take the host's knob mode, and closed with the plug-in while still open.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/vsthost/vst_host.h"
#include "tests/support/temp_settings.h"

namespace editortest {

// knobModeAnswer: what effSetEditKnobMode answers, whether the editor takes the host's knob mode.
struct LibraryEditor {
  const char* fileName;
  VstInt16 width;
  VstInt16 height;
  VstIntPtr knobModeAnswer;
};

inline void processBlock(vsthost::Host& host) {
  constexpr int kFrames = 256;
  vsthost::ChannelBuffers<float> in(2, std::vector<float>(kFrames));
  for (int i = 0; i < kFrames; ++i) in[0][i] = in[1][i] = 0.9f * static_cast<float>(std::sin(0.05 * i));
  vsthost::ChannelBuffers<float> out(2, std::vector<float>(kFrames));
  ASSERT_TRUE(host.processReplacing(in, out, kFrames));
}

inline void expectEditorThroughTheHost(const LibraryEditor& expected) {
  testsupport::TempSettingsRoot settings;
  vsthost::Host host;
  ASSERT_TRUE(host.load(std::filesystem::path(EMBERLINE_VST_DIR) / expected.fileName)) << host.error();
  host.open();
  host.mainsChanged(true);

  const auto rect = host.editorRect();
  ASSERT_TRUE(rect.has_value());
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, expected.height);
  EXPECT_EQ(rect->right, expected.width);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(host.openEditor(nullptr));
    for (int i = 0; i < 20; ++i) {
      processBlock(host);
      host.editorIdle();
    }
    host.setParameter(4, 0.7f);
    host.editorIdle();
    EXPECT_EQ(host.dispatch(effSetEditKnobMode, 0, 2), expected.knobModeAnswer);
    host.closeEditor();
    // Closed: idle calls and parameter changes find no window and do no harm.
    host.editorIdle();
    host.setParameter(4, 0.4f);
    processBlock(host);
  }
  EXPECT_EQ(host.getParameter(4), 0.4f);

  // Closing the plug-in with its editor still open takes the window down with it.
  ASSERT_TRUE(host.openEditor(nullptr));
  host.editorIdle();
  host.mainsChanged(false);
  host.close();
  EXPECT_FALSE(host.hasEffect());
}

}  // namespace editortest
