// Hosts play a flat automation lane by sending the same value before every block. A switch that is
// sent a value leaving it where it was must not touch the audio: the render has to match, bit for
// bit, the render that never got the value again.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vsthost/vst_host.h"
#include "tests/support/signals.h"
#include "tests/support/temp_settings.h"

namespace {

struct SwitchCase {
  const char* library;
  const char* name;
  VstInt32 index;
  float position;  // 0 or 1
  float resent;    // a value the host sends again that keeps that position
  VstInt32 block;
};

struct Switch {
  const char* name;
  VstInt32 index;
};

struct Edition {
  const char* library;
  std::vector<Switch> switches;
};

const std::vector<Edition> kEditions = {
    {"VOQ Emberline2.so", {{"Process", 0}, {"Mode", 1}, {"WEQ", 26}}},
    {"VOQ Emberline.so", {{"Process", 0}, {"Mode", 1}}},
    {"VOQ Emberlet.so", {{"Process", 0}}},
};

std::vector<SwitchCase> allCases() {
  // The very value again, and another value that rounds to the same position.
  constexpr float kResent[2][2] = {{0.0f, 0.3f}, {1.0f, 0.7f}};
  std::vector<SwitchCase> cases;
  for (const Edition& edition : kEditions)
    for (const Switch& s : edition.switches)
      for (const int position : {0, 1})
        for (const float resent : kResent[position])
          for (const VstInt32 block : {1, 64, 512})
            cases.push_back({edition.library, s.name, s.index, static_cast<float>(position), resent, block});
  return cases;
}

constexpr int kFrames = 3072;

std::vector<float> render(const SwitchCase& c, bool resend) {
  vsthost::Host host;
  EXPECT_TRUE(host.load(std::filesystem::path(EMBERLINE_VST_DIR) / c.library)) << host.error();
  if (!host.hasEffect()) return {};
  host.setSampleRate(48000.0f);
  host.setBlockSize(c.block);
  host.setParameter(c.index, c.position);
  host.mainsChanged(true);

  const vsthost::ChannelBuffers<float> in = testsupport::stereoSines<float>(kFrames);
  std::vector<float> outL(kFrames), outR(kFrames);
  AEffect* effect = host.effect();
  for (int done = 0; done < kFrames; done += c.block) {
    if (resend) host.setParameter(c.index, c.resent);
    float* ins[2] = {const_cast<float*>(in[0].data()) + done, const_cast<float*>(in[1].data()) + done};
    float* outs[2] = {outL.data() + done, outR.data() + done};
    effect->processReplacing(effect, ins, outs, std::min(c.block, kFrames - done));
  }
  outL.insert(outL.end(), outR.begin(), outR.end());
  return outL;
}

class SwitchResend : public testing::TestWithParam<SwitchCase> {
 protected:
  testsupport::TempSettingsRoot settings;
};

TEST_P(SwitchResend, LeavesTheAudioBitForBit) {
  const SwitchCase& c = GetParam();
  const std::vector<float> plain = render(c, false);
  const std::vector<float> resent = render(c, true);
  ASSERT_EQ(plain.size(), resent.size());
  // Silence would match silence; the comparison only means something when audio comes out.
  double energy = 0.0;
  for (const float s : plain) energy += static_cast<double>(s) * s;
  ASSERT_GT(energy, 1.0);
  for (std::size_t i = 0; i < plain.size(); ++i)
    ASSERT_EQ(std::bit_cast<std::uint32_t>(plain[i]), std::bit_cast<std::uint32_t>(resent[i])) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Editions, SwitchResend, testing::ValuesIn(allCases()), [](const auto& info) {
  const SwitchCase& c = info.param;
  std::string label = std::string(c.library).substr(4, std::string(c.library).size() - 7) + "_" + c.name + "_" +
                      (c.position > 0.5f ? "on" : "off") + "_sent" +
                      std::to_string(static_cast<int>(std::lround(c.resent * 10))) + "_block" + std::to_string(c.block);
  return label;
});

}  // namespace
