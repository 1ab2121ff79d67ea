// The audio path as the effect runs it against its plain form (DspEngine::processPieceReference): two
// engines fed the same signal in the same pieces must give the same bits and keep the same state, for
// every kernel with WEQ off and on, every meter mode, settings changed and kernels switched while
// running, and pieces from one sample up, in the full edition and in the first (whose short window
// makes runs that the peak windows must follow), at rates from 22.05 to 192 kHz.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "editions/emberline/emberline.h"
#include "editions/emberline2/emberline2.h"
#include "effect/dsp_engine.h"
#include "effect/working_values.h"

namespace {

using effect::DspEngine;
using effect::KeptValues;
using effect::ParamId;

struct Setting {
  ParamId id;
  float value;
};
using Settings = std::vector<Setting>;

struct KernelWiring {
  const char* name;
  Settings settings;
};

const std::vector<KernelWiring> kKernels{
    {"bypass", {{ParamId::Process, 0.0f}}},
    {"linkedSingle", {{ParamId::Mode, 0.0f}, {ParamId::MonoStereo, 1.0f}, {ParamId::Link, 1.0f}}},
    {"unlinkedSingle", {{ParamId::Mode, 0.0f}, {ParamId::MonoStereo, 1.0f}, {ParamId::Link, 0.0f}}},
    {"monoSingle", {{ParamId::Mode, 0.0f}, {ParamId::MonoStereo, 0.0f}}},
    {"linkedMulti", {{ParamId::Mode, 1.0f}, {ParamId::MonoStereo, 1.0f}, {ParamId::Link, 1.0f}}},
    {"unlinkedMulti", {{ParamId::Mode, 1.0f}, {ParamId::MonoStereo, 1.0f}, {ParamId::Link, 0.0f}}},
    {"monoMulti", {{ParamId::Mode, 1.0f}, {ParamId::MonoStereo, 0.0f}}},
};

struct MeterMode {
  const char* name;
  bool editorOpen;
  Settings settings;
};

const std::vector<MeterMode> kMeterModes{
    {"closed", false, {}},
    {"vuGainRed", true, {{ParamId::Meters, 0.5f}, {ParamId::MeterType, 0.0f}}},
    {"vuPost", true, {{ParamId::Meters, 1.0f}, {ParamId::MeterType, 0.0f}}},
    {"ppmPre", true, {{ParamId::Meters, 0.0f}, {ParamId::MeterType, 1.0f}}},
    {"ppmGainRed", true, {{ParamId::Meters, 0.5f}, {ParamId::MeterType, 1.0f}}},
};

// Each case also takes one of these, so every kernel meets soft and hard knees, Auto, Long, Brickwall
// off, a partial mix, shelf boosts and all three mono routings.
const std::vector<Settings> kFlavours{
    {{ParamId::Drive, 0.7f},
     {ParamId::Knee, 0.4f},
     {ParamId::Auto, 1.0f},
     {ParamId::Brickwall, 1.0f},
     {ParamId::LR, 0.5f}},
    {{ParamId::Drive, 0.8f},
     {ParamId::Knee, 0.1f},
     {ParamId::Auto, 0.0f},
     {ParamId::Brickwall, 0.0f},
     {ParamId::LR, 0.0f},
     {ParamId::Speed, 0.2f}},
    {{ParamId::Drive, 0.6f},
     {ParamId::Knee, 0.9f},
     {ParamId::Auto, 1.0f},
     {ParamId::Long, 1.0f},
     {ParamId::Mix, 0.6f},
     {ParamId::LR, 1.0f},
     {ParamId::LowSat, 0.8f},
     {ParamId::HighRel, 0.2f}},
    {{ParamId::Drive, 0.75f},
     {ParamId::Knee, 0.0f},
     {ParamId::HighAdjust, 0.9f},
     {ParamId::LowAdjust, 0.2f},
     {ParamId::Ceiling, 0.3f},
     {ParamId::Output, 0.7f},
     {ParamId::LR, 0.5f},
     {ParamId::Speed, 0.6f}},
};

struct Case {
  std::string name;
  int kernel;
  bool weq;
  int meterMode;
  int flavour;
  double rate;
  bool floatSamples;
  const effect::EffectConfig* config;
  int piece = 0;                // every piece this long; 0 for lengths drawn from 1 to kMaxPiece
  std::vector<int> cycle = {};  // when not empty, the pieces take these lengths in turn
  int nextKernel = -1;          // the kernel after the change halfway; -1 for the next one in the table
  double laterRate = 0.0;       // when not 0, the host rate at three quarters, the filters a piece after it
  bool resumes = false;         // suspended and resumed at three quarters
  bool switchesBack = false;    // the first kernel and settings again at three quarters
  bool keepsFilters = false;    // those changes leave the filters as they are, as a Link change does
  int plainEvery = 0;           // when not 0, every this many pieces the fast side takes its plain form too
  bool flipsWeq = false;        // WEQ the other way from halfway (and back with switchesBack)
};

std::vector<Case> allCases() {
  std::vector<Case> cases;
  const double rates[] = {48000.0, 44100.0, 96000.0, 192000.0, 22050.0};
  int serial = 0;
  for (int k = 0; k < static_cast<int>(kKernels.size()); ++k)
    for (const bool weq : {false, true})
      for (int m = 0; m < static_cast<int>(kMeterModes.size()); ++m, ++serial) {
        const int flavour = (k + m + (weq ? 1 : 0)) % static_cast<int>(kFlavours.size());
        const std::string name = std::string(kKernels[k].name) + (weq ? "_weq_" : "_") + kMeterModes[m].name;
        cases.push_back({name, k, weq, m, flavour, rates[serial % 5], serial % 2 == 0, &emberline2::config()});
        // The first edition has no oversampling: its WEQ switch changes nothing in the audio path.
        if (!weq)
          cases.push_back({"first_" + name, k, weq, m, (flavour + 1) % static_cast<int>(kFlavours.size()),
                           rates[(serial + 2) % 5], serial % 2 != 0, &emberline::config()});
      }
  // Pieces of one fixed short length: every run is as short as the host's blocks, and runs start at
  // every phase of the peak windows.
  for (int k = 0; k < static_cast<int>(kKernels.size()); ++k)
    for (const int piece : {1, 2, 3, 16, 17}) {
      const bool first = (k + piece) % 2 == 0;
      const bool weq = !first && piece % 2 == 1;
      const int m = (k + piece) % static_cast<int>(kMeterModes.size());
      const std::string name = std::string(first ? "first_" : "") + kKernels[k].name + (weq ? "_weq_" : "_") +
                               kMeterModes[m].name + "_pieces" + std::to_string(piece);
      cases.push_back({name, k, weq, m, (k + piece) % static_cast<int>(kFlavours.size()), rates[(k + piece) % 5],
                       piece % 2 == 0, first ? &emberline::config() : &emberline2::config(), piece});
    }
  // Every run length the multi-band kernels take a sample at a time, and the first ones past that
  // they leave to the lanes, in both editions, every meter mode and both sample types.
  for (int k = 4; k < static_cast<int>(kKernels.size()); ++k)
    for (int piece = 4; piece <= 15; ++piece) {
      const bool first = (k + piece) % 2 == 0;
      const int m = (k + piece) % static_cast<int>(kMeterModes.size());
      const std::string name = std::string(first ? "first_" : "") + kKernels[k].name + "_" + kMeterModes[m].name +
                               "_run" + std::to_string(piece);
      cases.push_back({name, k, false, m, (k + 2 * piece) % static_cast<int>(kFlavours.size()),
                       rates[(k + piece + 1) % 5], piece % 2 == 1, first ? &emberline::config() : &emberline2::config(),
                       piece});
    }
  // In every flavour, so Auto, both knees and Brickwall off meet each form: the multi-band kernels' runs
  // of one sample (a form of their own, limiters advanced in place); the unlinked kernel's other runs a
  // sample at a time and the shortest ones it leaves to the lanes (all six band detectors in one wide
  // vector there too).
  constexpr int kLinkedMulti = 4;
  constexpr int kUnlinkedMulti = 5;
  constexpr int kMonoMulti = 6;
  const std::vector<std::pair<int, std::vector<int>>> kFlavouredRuns{
      {kLinkedMulti, {1}}, {kUnlinkedMulti, {1, 4, 5, 8}}, {kMonoMulti, {1}}};
  for (const auto& [k, pieces] : kFlavouredRuns)
    for (int f = 0; f < static_cast<int>(kFlavours.size()); ++f)
      for (const int piece : pieces) {
        const int turn = piece + k - kUnlinkedMulti + 10;
        const bool first = (f + turn) % 2 == 0;
        const int m = (2 * f + turn) % static_cast<int>(kMeterModes.size());
        const std::string name = std::string(first ? "first_" : "") + kKernels[k].name + "_" + kMeterModes[m].name +
                                 "_flavour" + std::to_string(f) + "_run" + std::to_string(piece);
        cases.push_back({name, k, false, m, f, rates[(f + turn) % 5], turn % 2 == 0,
                         first ? &emberline::config() : &emberline2::config(), piece});
      }
  // The single-band and multi-band kernels switching from short runs (single samples among them) to
  // long ones and back at every turn, with WEQ doubling the runs or not; halfway only the settings
  // change, so what a kernel keeps from its settings must follow them.
  for (int k = 1; k < static_cast<int>(kKernels.size()); ++k)
    for (const bool weq : {false, true}) {
      const int m = (k + (weq ? 2 : 0)) % static_cast<int>(kMeterModes.size());
      const std::string name =
          std::string(kKernels[k].name) + (weq ? "_weq_" : "_") + kMeterModes[m].name + "_alternating_runs";
      const int flavour = (k + (weq ? 1 : 0)) % static_cast<int>(kFlavours.size());
      Case c{name, k, weq, m, flavour, rates[(k + 3) % 5], weq, &emberline2::config()};
      c.cycle = {1, 5, 16, 3, 17, 4, 2, 64, 1, 9, 8, 33};
      c.nextKernel = k;
      cases.push_back(c);
    }
  // The host rate moves at three quarters and the filters follow it a piece later, with no change of
  // settings in between: the side-chain sections' coefficients the kernels keep with their set-ups must
  // follow the filters' design, not only the settings and the rate. The single-band kernels keep the
  // channel filters' coefficients as well.
  for (int k = 1; k < static_cast<int>(kKernels.size()); ++k)
    for (const bool first : {false, true}) {
      const int m = (k + (first ? 1 : 0)) % static_cast<int>(kMeterModes.size());
      const std::string name =
          std::string(first ? "first_" : "") + kKernels[k].name + "_" + kMeterModes[m].name + "_rate_then_filters";
      // Flavours with Auto on, whose detectors run the sections.
      Case c{name, k, false, m, first ? 2 : 0, 48000.0, first,
             first ? &emberline::config() : &emberline2::config()};
      c.cycle = {1, 1, 5, 1, 17, 2, 1, 64};
      c.nextKernel = k;
      c.laterRate = 44100.0;
      cases.push_back(c);
    }
  // Short pieces between long ones: the peak windows pass from the plain forms of short runs to the
  // lanes and back.
  for (int k = 0; k < static_cast<int>(kKernels.size()); ++k) {
    const bool first = k % 2 == 0;
    const int m = k % static_cast<int>(kMeterModes.size());
    const std::string name =
        std::string(first ? "first_" : "") + kKernels[k].name + "_" + kMeterModes[m].name + "_short_and_long_pieces";
    Case c{name,
           k,
           !first,
           m,
           k % static_cast<int>(kFlavours.size()),
           rates[(k + 1) % 5],
           k % 2 != 0,
           first ? &emberline::config() : &emberline2::config()};
    c.cycle = {1, 2, 17, 1, 40, 2, 3, 1, 64, 2};
    cases.push_back(c);
  }
  // The full edition with WEQ off, fed single samples as hosts with a block size of 1 do: the delays that
  // stand in for the filters take their one-sample form, alone and between longer pieces that run the
  // same histories.
  for (int k = 0; k < static_cast<int>(kKernels.size()); ++k) {
    const int m = (k + 3) % static_cast<int>(kMeterModes.size());
    const std::string name = std::string(kKernels[k].name) + "_" + kMeterModes[m].name;
    const int flavour = (k + 2) % static_cast<int>(kFlavours.size());
    Case c{name + "_single_samples", k, false, m, flavour, rates[(k + 3) % 5], k % 2 == 0, &emberline2::config(), 1};
    cases.push_back(c);
    c.name = name + "_single_samples_and_runs";
    c.piece = 0;
    c.cycle = {1, 1, 17, 1, 64, 2, 1, 3};
    c.floatSamples = !c.floatSamples;
    cases.push_back(c);
  }
  // The single-band kernels' shortest runs (one or two samples, twice as long with WEQ) between
  // longer ones, in every meter mode and both editions: the plain forms advance the engine's state in
  // place and the lanes pick it up after them.
  for (int k = 1; k <= 3; ++k)
    for (int m = 0; m < static_cast<int>(kMeterModes.size()); ++m)
      for (const int variant : {0, 1, 2}) {
        const bool first = variant == 2;
        const bool weq = variant == 1;
        const std::string name = std::string(first ? "first_" : "") + kKernels[k].name + (weq ? "_weq_" : "_") +
                                 kMeterModes[m].name + "_shortest_runs";
        Case c{name,
               k,
               weq,
               m,
               (k + m + variant) % static_cast<int>(kFlavours.size()),
               rates[(k + m + variant) % 5],
               (m + variant) % 2 == 0,
               first ? &emberline::config() : &emberline2::config()};
        c.cycle = {1, 2, 1, 1, 17, 2, 1, 64, 1, 2, 16, 3, 1, 5, 2, 9};
        cases.push_back(c);
      }
  // One-sample runs (two with WEQ) keep state between runs where the engine does not see it: the
  // unlinked multi-band kernel its band detectors' smoothers (and its lanes runs too, where all six share
  // one vector), the stereo single-band kernels both channels' input filters, and the single-band kernels
  // their wide detectors' smoothers (which are the multi-band limiters'), each wiring in lanes of its own.
  // Whatever reads or writes that state next must find it handed back: the other kernels that share it,
  // the lanes forms, the kernels that never touch it and back, a resume that resets it, a rate change the
  // filters' design follows, and the plain forms run on the same engine.
  struct HandOver {
    const char* name;
    int from = 0;  // the kernel the row starts with (the delay line's turns start with next)
    std::vector<int> cycle;
    int next;
    bool keepsFilters = false;
    bool switchesBack = false;
    bool resumes = false;
    double laterRate = 0.0;
    int plainEvery = 0;
    bool flipsWeq = false;

    void applyTo(Case& c) const {
      c.cycle = cycle;
      c.nextKernel = next;
      c.keepsFilters = keepsFilters;
      c.switchesBack = switchesBack;
      c.resumes = resumes;
      c.laterRate = laterRate;
      c.plainEvery = plainEvery;
      c.flipsWeq = flipsWeq;
    }
  };
  constexpr int kBypass = 0;
  constexpr int kLinkedSingle = 1;
  constexpr int kUnlinkedSingle = 2;
  constexpr int kMonoSingle = 3;
  const std::vector<HandOver> kHandOvers{
      {"to_linked", kUnlinkedMulti, {1}, kLinkedMulti, true},
      {"to_mono", kUnlinkedMulti, {1}, kMonoMulti, true},
      {"to_linked_and_back", kUnlinkedMulti, {1}, kLinkedMulti, true, true},
      {"to_bypass_and_back", kUnlinkedMulti, {1}, kBypass, true, true},
      {"to_single_band_and_back", kUnlinkedMulti, {1, 1, 2, 1, 1, 1, 3}, kUnlinkedSingle, true, true},
      {"with_lanes_runs", kUnlinkedMulti, {1, 1, 1, 9, 1, 2, 1, 1, 40, 1, 5}, kUnlinkedMulti},
      {"resumed", kUnlinkedMulti, {1}, kUnlinkedMulti, false, false, true},
      {"rate_then_filters", kUnlinkedMulti, {1}, kUnlinkedMulti, false, false, false, 44100.0},
      {"plain_forms_between", kUnlinkedMulti, {1}, kUnlinkedMulti, false, false, false, 0.0, 5},
      // Its lanes runs keep that state the same way where all six band detectors share one vector.
      {"lanes_runs_to_linked", kUnlinkedMulti, {16, 7, 40}, kLinkedMulti, true},
      {"lanes_runs_to_single_band_and_back", kUnlinkedMulti, {16, 5, 64}, kUnlinkedSingle, true, true},
      {"lanes_runs_resumed", kUnlinkedMulti, {16, 33}, kUnlinkedMulti, false, false, true},
      {"lanes_runs_rate_then_filters", kUnlinkedMulti, {16, 12}, kUnlinkedMulti, false, false, false, 44100.0},
      {"lanes_runs_plain_forms_between", kUnlinkedMulti, {16, 9}, kUnlinkedMulti, false, false, false, 0.0, 5},
      // The linked and mono kernels' short runs take their band detectors' state from the same lanes.
      {"to_mono_and_back", kUnlinkedMulti, {1, 3}, kMonoMulti, true, true},
      {"to_linked", kUnlinkedSingle, {1}, kLinkedSingle, true},
      {"and_runs_to_mono_and_back", kUnlinkedSingle, {1, 40, 3}, kMonoSingle, true, true},
      {"to_mono_and_back", kUnlinkedSingle, {1}, kMonoSingle, true, true},
      {"to_linked_multi_and_back", kUnlinkedSingle, {1, 1, 3, 1}, kLinkedMulti, true, true},
      {"to_unlinked_multi_and_back", kUnlinkedSingle, {1}, kUnlinkedMulti, true, true},
      {"to_bypass_and_back", kUnlinkedSingle, {1}, kBypass, true, true},
      {"with_lanes_runs", kUnlinkedSingle, {1, 1, 2, 1, 9, 1, 1, 40, 1, 3}, kUnlinkedSingle},
      {"resumed", kUnlinkedSingle, {1}, kUnlinkedSingle, false, false, true},
      {"rate_then_filters", kUnlinkedSingle, {1}, kUnlinkedSingle, false, false, false, 44100.0},
      {"plain_forms_between", kUnlinkedSingle, {1}, kUnlinkedSingle, false, false, false, 0.0, 5},
      {"to_unlinked_and_back", kLinkedSingle, {1}, kUnlinkedSingle, true, true},
      {"to_mono_multi_and_back", kLinkedSingle, {1, 1, 2, 1}, kMonoMulti, true, true},
      {"and_runs_to_linked_multi_and_back", kLinkedSingle, {1, 40, 3}, kLinkedMulti, true, true},
      {"resumed", kLinkedSingle, {1}, kLinkedSingle, false, false, true},
      {"plain_forms_between", kLinkedSingle, {1}, kLinkedSingle, false, false, false, 0.0, 5},
      {"to_linked_and_back", kMonoSingle, {1}, kLinkedSingle, true, true},
      {"to_unlinked_and_back", kMonoSingle, {1, 1, 2, 1}, kUnlinkedSingle, true, true},
      {"to_linked_multi_and_back", kMonoSingle, {1}, kLinkedMulti, true, true},
      {"plain_forms_between", kMonoSingle, {1}, kMonoSingle, false, false, false, 0.0, 5},
  };
  for (int h = 0; h < static_cast<int>(kHandOvers.size()); ++h)
    for (const int variant : {0, 1, 2}) {
      const HandOver& over = kHandOvers[h];
      const bool first = variant == 2;
      const bool weq = variant == 1;
      const int m = (h + variant) % static_cast<int>(kMeterModes.size());
      const std::string name = std::string(first ? "first_" : "") + kKernels[over.from].name + (weq ? "_weq_" : "_") +
                               kMeterModes[m].name + "_single_samples_" + over.name;
      // Flavours with Auto on, whose detectors run their sections. A host rate that moves stays in the
      // band of ring lengths it left: the effect resets the engine with every new rate, and only a
      // reset makes rings of another length meet the state the kernels keep.
      Case c{name,
             over.from,
             weq,
             m,
             (h + variant) % 2 == 0 ? 0 : 2,
             over.laterRate > 0.0 ? 48000.0 : rates[(h + variant) % 4],
             (h + variant) % 2 != 0,
             first ? &emberline::config() : &emberline2::config()};
      over.applyTo(c);
      cases.push_back(c);
    }
  // The full edition's single samples run both channels' delays in a line of their own from the first
  // one on, until anything else runs the oversamplers: WEQ switched on after them (the filters read the
  // histories the line handed back) and off again, stretches of single samples longer than a history
  // holds between runs, a resume and the plain forms while the line holds the samples, and a rate change.
  // One kernel throughout: the one that follows is the same.
  const auto ones = [](int count, std::vector<int> then) {
    std::vector<int> cycle(count, 1);
    cycle.insert(cycle.end(), then.begin(), then.end());
    return cycle;
  };
  const std::vector<HandOver> kLineTurns{
      {.name = "weq_on_and_off", .cycle = {1}, .next = kBypass, .switchesBack = true, .flipsWeq = true},
      {.name = "weq_on_between_runs", .cycle = {1, 1, 1, 5, 1, 16}, .next = kUnlinkedSingle, .flipsWeq = true},
      {.name = "long_stretches",
       .cycle = ones(300, ones(255, ones(256, ones(257, {2})))),
       .next = kBypass,
       .switchesBack = true},
      {.name = "long_stretches", .cycle = ones(270, {64, 1, 3}), .next = kLinkedMulti},
      {.name = "resumed", .cycle = {1}, .next = kLinkedSingle, .resumes = true},
      {.name = "plain_forms_between", .cycle = {1}, .next = kBypass, .plainEvery = 3},
      {.name = "plain_forms_between", .cycle = {1, 1, 2}, .next = kMonoMulti, .plainEvery = 7},
      {.name = "rate_change", .cycle = {1}, .next = kUnlinkedSingle, .laterRate = 96000.0},
  };
  for (int t = 0; t < static_cast<int>(kLineTurns.size()); ++t) {
    const HandOver& turn = kLineTurns[t];
    const int m = t % static_cast<int>(kMeterModes.size());
    Case c{std::string(kKernels[turn.next].name) + "_" + kMeterModes[m].name + "_delay_line_" + turn.name,
           turn.next,
           false,
           m,
           t % static_cast<int>(kFlavours.size()),
           rates[t % 5],
           t % 2 == 0,
           &emberline2::config()};
    turn.applyTo(c);
    cases.push_back(c);
  }
  return cases;
}

// Bursts of tones over noise, different on the two channels, with samples above full scale, a few
// out of any range and some that are not numbers at all.
std::vector<double> signal(int frames, int channel, unsigned seed) {
  std::mt19937 random(seed + 31 * channel);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  std::vector<double> x(frames);
  for (int i = 0; i < frames; ++i) {
    const int burst = i / 1500;
    const double age = (i % 1500) / 1500.0;
    const double level = (0.2 + 0.45 * ((burst * 3 + channel) % 4)) * std::exp(-4.0 * age);
    x[i] = level * std::sin(2.0 * std::numbers::pi * (0.004 + 0.003 * channel) * i * (1.0 + burst % 3)) +
           0.03 * noise(random);
  }
  x[frames / 5] = std::numeric_limits<double>::quiet_NaN();
  x[frames / 3] = std::numeric_limits<double>::infinity();
  x[frames / 4] = -std::numeric_limits<double>::infinity();
  x[frames / 6] = -0.0;
  x[frames / 2] = 3e13;
  return x;
}

KeptValues keptFor(const Settings& settings) {
  KeptValues kept = effect::neutralKeptValues();
  const auto& program = emberline2::kFactoryPrograms[1].values;
  const effect::EffectConfig& config = emberline2::config();
  for (int i = 0; i < emberline2::kNumParams; ++i) {
    const ParamId id = config.meaningOf(i);
    if (id < ParamId::ChannelSelector) kept[effect::toInt(id)] = program[i];
  }
  for (const Setting& s : settings) kept[effect::toInt(s.id)] = s.value;
  return kept;
}

Settings join(std::initializer_list<const Settings*> parts) {
  Settings all;
  for (const Settings* p : parts) all.insert(all.end(), p->begin(), p->end());
  return all;
}

std::uint64_t bits(double x) {
  return std::bit_cast<std::uint64_t>(x);
}
std::uint64_t bits(float x) {
  return std::bit_cast<std::uint32_t>(x);
}

// One engine with its meter hand-off, prepared as resume prepares it.
struct Side {
  Side(double rate, const effect::EffectConfig& config = emberline2::config())
      : engine(std::make_unique<DspEngine>(config, handOff)) {
    engine->setHostRate(rate);
  }
  void prepare(const effect::WorkingValues& values) {
    engine->setWorkingValues(values);
    engine->prepareRingPositions();
    engine->clearBuffers();
    engine->resetFilters();
    engine->resetOversamplers();
    engine->updateFilters();
    engine->updateTimeConstants();
    engine->redesignVuSmoothers();
    engine->resetMeterState();
  }
  // A change at a piece boundary, as the effect applies pending parameter work.
  void change(const effect::WorkingValues& values, bool keepsFilters = false) {
    engine->setWorkingValues(values);
    if (!keepsFilters) engine->updateFilters();
    engine->updateTimeConstants();
  }

  effect::MeterHandOff handOff;
  std::unique_ptr<DspEngine> engine;
};

class AudioPathEquivalence : public ::testing::TestWithParam<Case> {
 protected:
  template <typename Sample>
  void run();

  void expectSameMeters(const char* when, int frame) {
    const DspEngine& a = *fast.engine;
    const DspEngine& b = *plain.engine;
    for (int c = 0; c < 2; ++c) {
      ASSERT_EQ(bits(fast.handOff.level[c].load()), bits(plain.handOff.level[c].load())) << when << frame;
      ASSERT_EQ(bits(fast.handOff.overFlag[c].load()), bits(plain.handOff.overFlag[c].load())) << when << frame;
      ASSERT_EQ(bits(a.overCount[c]), bits(b.overCount[c])) << when << frame;
    }
    for (int i = 0; i < 4; ++i) ASSERT_EQ(bits(a.ppmState[i]), bits(b.ppmState[i])) << when << frame;
  }

  void expectSameState() {
    fast.engine->settleKeptState();
    const DspEngine& a = *fast.engine;
    const DspEngine& b = *plain.engine;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bits(a.envelope(i)), bits(b.envelope(i))) << "envelope " << i;
    EXPECT_EQ(a.positions().peakWrite, b.positions().peakWrite);
    EXPECT_EQ(a.positions().peakRead, b.positions().peakRead);
    EXPECT_EQ(a.positions().bandRead, b.positions().bandRead);
    EXPECT_EQ(a.positions().delayWrite, b.positions().delayWrite);
    EXPECT_EQ(a.positions().delayRead, b.positions().delayRead);
    EXPECT_EQ(a.positions().weqIndex, b.positions().weqIndex);
    for (int c = 0; c < 2; ++c) {
      const effect::DirectFormOne& hpA = a.highPass15(c);
      const effect::DirectFormOne& hpB = b.highPass15(c);
      for (auto field : {&effect::DirectFormOne::x1, &effect::DirectFormOne::x2, &effect::DirectFormOne::y1,
                         &effect::DirectFormOne::y2})
        EXPECT_EQ(bits(hpA.*field), bits(hpB.*field)) << "high-pass of channel " << c;
      for (auto shelf : {&DspEngine::lowShelfHighPass, &DspEngine::highShelfLowPass})
        for (auto field : {&effect::DirectFormTwo::w1, &effect::DirectFormTwo::w2})
          EXPECT_EQ(bits((a.*shelf)(c).*field), bits((b.*shelf)(c).*field)) << "shelf of channel " << c;
    }
    for (int s = 0; s < 16; ++s) {
      const BiquadSection::Run stateA(a.section(s));
      const BiquadSection::Run stateB(b.section(s));
      for (auto field :
           {&BiquadSection::Run::offset, &BiquadSection::Run::x0, &BiquadSection::Run::x1, &BiquadSection::Run::x2,
            &BiquadSection::Run::y0, &BiquadSection::Run::y1, &BiquadSection::Run::y2})
        EXPECT_EQ(bits(stateA.*field), bits(stateB.*field)) << "section " << s;
    }
  }

  Side fast{GetParam().rate, *GetParam().config};
  Side plain{GetParam().rate, *GetParam().config};
};

template <typename Sample>
void AudioPathEquivalence::run() {
  const Case& c = GetParam();
  const MeterMode& meters = kMeterModes[c.meterMode];
  const Settings weq{{ParamId::Weq, c.weq ? 1.0f : 0.0f}};
  const Settings laterWeq{{ParamId::Weq, c.weq != c.flipsWeq ? 1.0f : 0.0f}};
  const Settings& flavour = kFlavours[c.flavour];
  const effect::EffectConfig& config = *c.config;
  const auto values = [&](const Settings& wiring, const Settings& weqSetting) {
    return effect::deriveWorkingValues(keptFor(join({&flavour, &meters.settings, &weqSetting, &wiring})), config,
                                       c.rate);
  };
  // Halfway through, the next kernel (or the same one) takes over the rings and filters this one left,
  // with another speed: the look-ahead read positions move against the peaks already in the rings.
  const effect::WorkingValues first = values(kKernels[c.kernel].settings, weq);
  Settings next = kKernels[c.nextKernel >= 0 ? c.nextKernel : (c.kernel + 1) % kKernels.size()].settings;
  next.push_back({ParamId::Speed, c.flavour % 2 == 0 ? 0.35f : 0.9f});
  const effect::WorkingValues second = values(next, laterWeq);
  fast.prepare(first);
  plain.prepare(first);
  fast.handOff.editorOpen.store(meters.editorOpen ? 1 : 0);
  plain.handOff.editorOpen.store(meters.editorOpen ? 1 : 0);

  // Fixed short pieces make many more of them; fewer frames keep the case quick.
  const int frames = c.piece > 0 || !c.cycle.empty() ? 6000 : 16000;
  const std::vector<double> left = signal(frames, 0, static_cast<unsigned>(c.kernel));
  const std::vector<double> right = signal(frames, 1, static_cast<unsigned>(c.kernel));
  const std::vector<Sample> inL(left.begin(), left.end());
  const std::vector<Sample> inR(right.begin(), right.end());
  std::vector<Sample> outFast(2 * effect::kMaxPiece);
  std::vector<Sample> outPlain(2 * effect::kMaxPiece);

  std::mt19937 random(7 + c.kernel);
  std::uniform_int_distribution<int> pieceLength(1, effect::kMaxPiece);
  bool changed = false;
  bool toggled = false;
  int filtersDue = -1;  // the piece before which the filters follow a rate change
  for (int at = 0, piece = 0; at < frames; ++piece) {
    if (piece == filtersDue) {
      fast.engine->updateFilters();
      plain.engine->updateFilters();
    }
    if (!changed && at >= frames / 2) {
      fast.change(second, c.keepsFilters);
      plain.change(second, c.keepsFilters);
      changed = true;
    }
    if (!toggled && at >= 3 * frames / 4) {
      // Meters that stop and start again pick up the state they kept.
      fast.handOff.editorOpen.store(meters.editorOpen ? 0 : 1);
      plain.handOff.editorOpen.store(meters.editorOpen ? 0 : 1);
      toggled = true;
      if (c.switchesBack) {
        fast.change(first, c.keepsFilters);
        plain.change(first, c.keepsFilters);
      }
      if (c.resumes) {
        fast.prepare(c.switchesBack ? first : second);
        plain.prepare(c.switchesBack ? first : second);
      }
      if (c.laterRate > 0.0) {
        fast.engine->setHostRate(c.laterRate);
        plain.engine->setHostRate(c.laterRate);
        filtersDue = piece + 1;
      }
    }
    const int length = !c.cycle.empty() ? c.cycle[piece % c.cycle.size()] : c.piece > 0 ? c.piece : pieceLength(random);
    const int n = std::min(length, frames - at);
    if (c.plainEvery > 0 && piece % c.plainEvery == c.plainEvery - 1)
      fast.engine->processPieceReference(&inL[at], &inR[at], &outFast[0], &outFast[n], n);
    else
      fast.engine->processPiece(&inL[at], &inR[at], &outFast[0], &outFast[n], n);
    plain.engine->processPieceReference(&inL[at], &inR[at], &outPlain[0], &outPlain[n], n);
    for (int i = 0; i < 2 * n; ++i)
      ASSERT_EQ(bits(outFast[i]), bits(outPlain[i]))
          << (i < n ? "left" : "right") << " output at frame " << at + i % n << ", piece " << piece;
    at += n;
    if (piece % 8 == 7) {
      fast.engine->publishOverFlags();
      plain.engine->publishOverFlags();
    }
    expectSameMeters("meters after frame ", at);
  }
  expectSameState();
}

TEST_P(AudioPathEquivalence, GivesThePlainFormsBitsAndState) {
  if (GetParam().floatSamples)
    run<float>();
  else
    run<double>();
}

INSTANTIATE_TEST_SUITE_P(Kernels, AudioPathEquivalence, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Output 2 may be output 1: the right channel's result is what remains, on both paths.
TEST(AudioPathEquivalenceShared, SharedOutputBufferMatches) {
  Side fast(48000.0);
  Side plain(48000.0);
  const auto values = effect::deriveWorkingValues(keptFor({{ParamId::Weq, 1.0f}, {ParamId::Drive, 0.7f}}),
                                                  emberline2::config(), 48000.0);
  fast.prepare(values);
  plain.prepare(values);
  const std::vector<double> left = signal(4000, 0, 3);
  const std::vector<double> right = signal(4000, 1, 3);
  std::vector<double> a(effect::kMaxPiece);
  std::vector<double> b(effect::kMaxPiece);
  for (int at = 0; at + effect::kMaxPiece <= 4000; at += effect::kMaxPiece) {
    fast.engine->processPiece(&left[at], &right[at], a.data(), a.data(), effect::kMaxPiece);
    plain.engine->processPieceReference(&left[at], &right[at], b.data(), b.data(), effect::kMaxPiece);
    for (int i = 0; i < effect::kMaxPiece; ++i) ASSERT_EQ(bits(a[i]), bits(b[i])) << "frame " << at + i;
  }
}

}  // namespace
