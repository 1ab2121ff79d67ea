// A host that changes the sample rate of a running effect without suspending or resuming it (Audacity
// starts an effect at 44.1 kHz, then sets the track's rate and block size and processes the whole
// track): every edition takes the new rate at once, reports the latency it now has, and renders as an
// effect started at that rate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editions/emberlet/emberlet.h"
#include "editions/emberline/emberline.h"
#include "editions/emberline2/emberline2.h"
#include "platform/vsthost/vst_host.h"
#include "tests/support/temp_settings.h"

namespace {

struct Edition {
  const char* name;
  vsthost::Host::EntryFunction entry;
};

template <class Effect>
AEffect* create(audioMasterCallback audioMaster) {
  return (new Effect(audioMaster))->getAeffect();
}

const Edition kEditions[] = {
    {"Emberline2", create<emberline2::Emberline>},
    {"Emberline", create<emberline::Emberline>},
    {"Emberlet", create<emberlet::Emberlet>},
};

struct Rendered {
  VstInt32 latency;
  std::vector<float> left, right;
};

// Renders a test signal in blocks of blockSize after `start` set the effect up.
template <typename Start>
Rendered render(const Edition& edition, Start&& start, VstInt32 blockSize) {
  testsupport::TempSettingsRoot settings;
  vsthost::Host host;
  EXPECT_TRUE(host.attach(edition.entry)) << host.error();
  host.open();
  start(host);
  constexpr int kFrames = 6000;
  Rendered out{host.effect()->initialDelay, std::vector<float>(kFrames), std::vector<float>(kFrames)};
  for (int done = 0; done < kFrames;) {
    const int n = std::min(blockSize, kFrames - done);
    vsthost::ChannelBuffers<float> inputs(2, std::vector<float>(static_cast<std::size_t>(n)));
    for (int i = 0; i < n; ++i) {
      const float t = static_cast<float>(done + i);
      inputs[0][static_cast<std::size_t>(i)] = 0.9f * std::sin(0.031f * t) * std::sin(0.0007f * t);
      inputs[1][static_cast<std::size_t>(i)] = i == 0 ? 1.0f : 0.4f * std::sin(0.11f * t);
    }
    vsthost::ChannelBuffers<float> outputs(2, std::vector<float>(static_cast<std::size_t>(n)));
    EXPECT_TRUE(host.processReplacing(inputs, outputs, n));
    std::copy(outputs[0].begin(), outputs[0].end(), out.left.begin() + done);
    std::copy(outputs[1].begin(), outputs[1].end(), out.right.begin() + done);
    done += n;
  }
  host.close();
  return out;
}

class RateChange : public testing::TestWithParam<Edition> {};

TEST_P(RateChange, ARunningEffectTakesANewRateAtOnce) {
  for (const float rate : {96000.0f, 192000.0f, 22050.0f}) {
    SCOPED_TRACE(rate);
    const Rendered started = render(
        GetParam(),
        [rate](vsthost::Host& host) {
          host.setSampleRate(rate);
          host.setBlockSize(4096);
          host.mainsChanged(true);
        },
        4096);
    const Rendered changed = render(
        GetParam(),
        [rate](vsthost::Host& host) {
          host.setSampleRate(44100.0f);
          host.setBlockSize(512);
          host.mainsChanged(true);
          host.setSampleRate(rate);
          host.setBlockSize(4096);
        },
        4096);
    EXPECT_EQ(changed.latency, started.latency);
    EXPECT_TRUE(changed.left == started.left);
    EXPECT_TRUE(changed.right == started.right);
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, RateChange, testing::ValuesIn(kEditions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
