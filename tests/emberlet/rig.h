// The reduced edition in our own host, in this process: a test sets parameters and runs audio through
// the record as a host does, and reads the effect's state where an expectation needs it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "editions/emberlet/emberlet.h"
#include "platform/vsthost/vst_host.h"
#include "tests/support/temp_settings.h"

namespace emberlettest {

struct Stereo {
  std::vector<double> left;
  std::vector<double> right;
};

inline Stereo silence(std::size_t n) {
  return {std::vector<double>(n), std::vector<double>(n)};
}

inline std::vector<double> sine(std::size_t n, double hz, double amplitude, double rate) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate);
  return x;
}

inline std::size_t loudestAt(const std::vector<double>& x) {
  return static_cast<std::size_t>(
      std::max_element(x.begin(), x.end(), [](double a, double b) { return std::abs(a) < std::abs(b); }) - x.begin());
}

inline double peak(const std::vector<double>& x, std::size_t from = 0) {
  double m = 0.0;
  for (std::size_t i = from; i < x.size(); ++i) m = std::max(m, std::abs(x[i]));
  return m;
}

inline double largestDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double m = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(a[i] - b[i]));
  return m;
}

// An Emberlet at the given rate, resumed, with its own settings root. Program 0 ("Default": Process
// on, stereo linked, unit gains, Speed 1) is applied until a test changes something.
class Rig {
 public:
  explicit Rig(double rate = 44100.0, vsthost::HostAnswers answers = {}) : host(std::move(answers)) {
    const bool attached = host.attach([this](audioMasterCallback cb) {
      effect = new emberlet::Emberlet(cb);
      return effect->getAeffect();
    });
    EXPECT_TRUE(attached) << host.error();
    host.open();
    host.setSampleRate(static_cast<float>(rate));
    host.setBlockSize(512);
    host.mainsChanged(true);
  }
  ~Rig() { host.close(); }

  void set(int index, float value) { host.setParameter(index, value); }
  void openEditor() { effect->meters().editorOpen.store(1); }
  float level(int channel) const { return effect->meters().level[channel].load(); }
  float overFlag(int channel) const { return effect->meters().overFlag[channel].load(); }

  // Runs in host blocks; output channels start at 7 so untouched samples show.
  Stereo run(const Stereo& in, int block = 512) {
    Stereo out{std::vector<double>(in.left.size()), std::vector<double>(in.left.size())};
    for (std::size_t done = 0; done < in.left.size();) {
      const std::size_t n = std::min<std::size_t>(block, in.left.size() - done);
      vsthost::ChannelBuffers<double> inputs{{in.left.begin() + done, in.left.begin() + done + n},
                                             {in.right.begin() + done, in.right.begin() + done + n}};
      vsthost::ChannelBuffers<double> outputs{std::vector<double>(n, 7.0), std::vector<double>(n, 7.0)};
      EXPECT_TRUE(host.processDoubleReplacing(inputs, outputs, static_cast<VstInt32>(n)));
      std::copy(outputs[0].begin(), outputs[0].end(), out.left.begin() + done);
      std::copy(outputs[1].begin(), outputs[1].end(), out.right.begin() + done);
      done += n;
    }
    return out;
  }

  testsupport::TempSettingsRoot settings;  // before the host: the effect reads it when built
  vsthost::Host host;
  emberlet::Emberlet* effect = nullptr;
};

}  // namespace emberlettest
