// The first edition as the tests meet it: built in process the way its library's entry builds it,
// in a host of its own, with per-user settings in a root of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "editions/emberline/emberline.h"
#include "editions/emberline/emberline_editor.h"
#include "platform/vsthost/vst_host.h"
#include "tests/support/temp_settings.h"

namespace editiontest {

constexpr int kParams = 48;
constexpr int kPrograms = 30;
constexpr std::size_t kChunkHeaderBytes = 32;
constexpr std::size_t kRecordBytes = 24 + 4 * kParams;

inline std::uint32_t chunkWord(const std::vector<std::uint8_t>& chunk, int word) {
  std::uint32_t value = 0;
  std::memcpy(&value, chunk.data() + 4 * word, sizeof value);
  return value;
}

inline std::size_t chunkValueOffset(int program, int index) {
  return kChunkHeaderBytes + program * kRecordBytes + 24 + 4 * index;
}

inline float chunkValue(const std::vector<std::uint8_t>& chunk, int program, int index) {
  float value = 0.0f;
  std::memcpy(&value, chunk.data() + chunkValueOffset(program, index), sizeof value);
  return value;
}

inline void reverseWord(std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::swap(bytes[at], bytes[at + 3]);
  std::swap(bytes[at + 1], bytes[at + 2]);
}

enum class WithEditor { No, Yes };

class Instance {
 public:
  explicit Instance(WithEditor withEditor = WithEditor::No, vsthost::HostAnswers answers = {})
      : host(std::move(answers)) {
    const bool attached = host.attach([this, withEditor](audioMasterCallback cb) {
      effect::EmberlineEffect::EditorFactory makeEditor;
      if (withEditor == WithEditor::Yes)
        makeEditor = [](effect::EmberlineEffect& e) { return std::make_unique<emberline::EmberlineEditor>(&e); };
      effect = new emberline::Emberline(cb, makeEditor);
      return effect->getAeffect();
    });
    EXPECT_TRUE(attached) << host.error();
  }

  emberline::EmberlineEditor& editor() const { return dynamic_cast<emberline::EmberlineEditor&>(*effect->getEditor()); }

  vsthost::Host host;
  emberline::Emberline* effect = nullptr;  // the record's object; effClose deletes it
};

}  // namespace editiontest
