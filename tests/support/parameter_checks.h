// Checks that every edition's parameter tests run the same way against a hosted effect: the text a
// host reads for an index, and the display after a series of settings on a fresh instance.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "platform/vsthost/vst_host.h"

namespace testsupport {

struct Setting {
  VstInt32 index;
  float value;
};

inline void applySettings(vsthost::Host& host, const std::vector<Setting>& settings) {
  for (const Setting& s : settings) host.setParameter(s.index, s.value);
}

// Called from TearDown: every text the effect wrote during the case must have fit its buffer.
inline void expectNoTextViolations(const vsthost::Host& host) {
  for (const vsthost::TextViolation& v : host.textViolations())
    ADD_FAILURE() << "request " << v.opcode << " for " << v.index << ": " << v.problem;
}

struct NameLabelCase {
  VstInt32 index;
  const char* name;
  const char* label;
};

inline void expectNamesAndLabels(vsthost::Host& host, std::span<const NameLabelCase> cases) {
  for (const NameLabelCase& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(host.parameterName(c.index), c.name);
    EXPECT_EQ(host.parameterLabel(c.index), c.label);
  }
}

struct DisplayCase {
  std::vector<Setting> settings;  // on a fresh instance (program 0, FineTune 1)
  VstInt32 index;
  const char* text;
};

// freshHost makes a new instance for each row, so no row sees what an earlier one set.
template <typename FreshHost>
void expectDisplays(FreshHost&& freshHost, const std::vector<DisplayCase>& cases) {
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "parameter " << c.index << " after " << c.settings.size() << " settings");
    vsthost::Host& host = freshHost();
    applySettings(host, c.settings);
    EXPECT_EQ(host.parameterDisplay(c.index), c.text);
  }
}

}  // namespace testsupport
