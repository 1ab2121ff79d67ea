// A deliberately plain second implementation of the Emberline2 audio path, written for the tests to
// hold the product against. It favours being easy to check by reading over being fast: one sample at
// a time, explicit ring indices, no shared code with the product beyond the biquad section and the
// oversampler, which are tested on their own. Settings are fixed for the life of an object.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "effect/biquad_section.h"
#include "effect/oversampler.h"

namespace reference {

constexpr int kProgramValueCount = 42;
using ProgramValues = std::array<float, kProgramValueCount>;

// Parameters 43-48, as normalised values; the defaults are those of a first run.
struct MeterPreferences {
  float vuIntegration = 0.5f;
  float vuReference = 0.41f;
  float ppmIntegration = 0.5f;
  float ppmReturn = 0.5f;
  float overIndicator = 2.0f / 9.0f;
  float knobMode = 1.0f;
};

enum class MeterSource { kPre = 0, kGainReduction = 1, kPost = 2 };

// What the laws make of the normalised values.
struct WorkingValues {
  bool processOn = true;
  double modeValue = 0.0;
  bool multiBand = false;
  double monoStereo = 1.0;
  bool linked = true;
  double channelChoice = 0.0;  // mono only: below 0.333 both, below 0.66 left, else right

  double fineTune = 1.0;
  double driveGain = 1.0;
  int kneeMode = 1;
  double kneeAmount = 0.0;
  double speed = 0.0;
  double releaseValue = 0.5;  // the normalised Release value, which the auto-release scale uses
  double releaseMultiplier = 1.0;
  double highShelfGain = 1.0;
  double lowShelfGain = 1.0;
  double highShelfFrequency = 4000.0;
  double lowShelfFrequency = 50.0;
  double mix = 1.0;
  double ceilingGain = 1.0;
  double outputGain = 1.0;
  std::array<double, 3> bandSaturation{1.0, 1.0, 1.0};  // low, mid, high
  std::array<double, 3> bandSaturationInverse{1.0, 1.0, 1.0};
  std::array<double, 3> bandReleaseMultiplier{1.0, 1.0, 1.0};

  bool weqOn = false;
  bool longOn = false;
  bool autoOn = false;
  bool brickwallOn = false;

  MeterSource meterSource = MeterSource::kGainReduction;
  bool ppmMeter = false;
  double vuIntegrationMs = 300.0;
  double vuReference = 1.0;
  double ppmIntegrationMs = 10.0;
  double ppmReturnMs = 1000.0;
  float ppmRatio = 0.01f;
  double overThreshold = 3.0;

  // Derived from the knee and ceiling (and drive, for the makeup gain).
  double kneeAtCeiling = 1.0;
  double makeupGain = 1.0;
};

// hostRate is the clamped sample rate; it only decides whether WEQ may run.
WorkingValues deriveWorkingValues(const ProgramValues& program, const MeterPreferences& preferences,
                                  double hostRate);

// The level at which the compressor's transfer curve reaches `level` (inverse of the curve below 1).
float kneeTransfer(float level, int kneeMode, double kneeAmount);
float makeupGain(const WorkingValues& values);

// The transfer curve y(S) the gain stage applies to S = drive * envelope * (knee value at ceiling).
double compressorCurve(double s, int kneeMode, double kneeAmount);

struct TimeConstants {
  int attackLength = 1;
  int holdLength = 1;
  double attack = 1.0;
  double hold = 1.0;
  double release = 1.0;
  double slowRelease = 1.0;
  std::array<double, 3> bandRelease{1.0, 1.0, 1.0};
  double autoReleaseScale = 1.0;
};

// Attack and hold lengths are kept at most peakWindow - 2 samples, so the look-ahead fits its window.
TimeConstants deriveTimeConstants(const WorkingValues& values, double workingRate, int peakWindow);

double clampHostRate(double rate);
int delayRingLengthFor(double hostRate);
int peakWindowLengthFor(double hostRate);

class ReferenceEmberline2 {
 public:
  ReferenceEmberline2(double sampleRate, const ProgramValues& program, const MeterPreferences& preferences,
                      bool editorOpen);

  // Any block length; all four spans the same length.
  void process(std::span<const float> inLeft, std::span<const float> inRight, std::span<float> outLeft,
               std::span<float> outRight);

  float meterLevel(int channel) const { return meterLevels[channel]; }
  float overFlag(int channel) const { return overFlags[channel]; }
  // What the editor does once it has shown the over flags.
  void clearOverFlags() { overFlags.fill(0.0f); }

  const WorkingValues& working() const { return values; }
  const TimeConstants& timeConstants() const { return times; }
  double workingRate() const { return rate; }
  int delayRingLength() const { return ringLength; }
  int peakWindowLength() const { return windowLength; }

 private:
  static constexpr int kPiece = 64;
  // The look-ahead rings are used modulo the peak window (at most 1,024), but their write position
  // starts at the delay ring's last entry, up to 2,047, before it first wraps into the window.
  static constexpr int kPeakRingSize = 2048;
  static constexpr int kDelayRingSize = 2048;
  using Ring = std::vector<double>;

  // Coefficients of a second-order section normalised by a0.
  struct Coefficients {
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
  };
  // The fixed 15 Hz high-pass: direct form I, the offset added to what it produces.
  struct DirectFormOne {
    Coefficients c;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double process(double x, double offset);
  };
  // The shelf filters: direct form II, the offset added to the newest state value.
  struct DirectFormTwo {
    Coefficients c;
    double w1 = 1e-8, w2 = 0.0;
    double process(double x, double offset);
  };

  // Which channels the compressor processes and which detector serves each.
  struct Routing {
    std::array<bool, 2> processed{true, true};
    std::array<int, 2> detector{0, 0};
    int detectors = 1;
    bool mono = false;
    bool rightRepeatsLeft = false;
    double autoReleaseScale = 1.0;                     // single-band Auto release
    std::array<double, 3> bandAutoFloor{0.1, 0.1, 0.1};  // multi-band Auto release
  };

  static Coefficients highPass15(double workingRate);
  static Coefficients lowPassAt(double hz, double workingRate);
  static Coefficients highPassAt(double hz, double workingRate);

  void runPiece(int n);
  Routing routing() const;
  void bypassSample(int i);
  void singleBandSample(int i, const Routing& route);
  void multiBandSample(int i, const Routing& route);

  // Backward fill of a look-ahead peak ring from the write position down to (and including) readAt.
  void pushPeak(Ring& ring, double m, int readAt) const;
  static double takePeak(Ring& ring, int readAt);
  double singleBandGain(int detector, double peak, double autoReleaseScale);
  double bandGain(int detector, int band, double peak, double autoFloor);
  double limiterGain(int detector, double peak);
  double shelve(int channel, double h);
  void finishSample(int i, const Routing& route, const std::array<double, 2>& dryIn,
                    const std::array<double, 2>& wetIn, const std::array<double, 2>& input,
                    std::array<double, 2> gains);
  void advancePeakPositions();

  // rawInput: the kernel input without the offset; gains: what the GainRed meters show.
  void meterSample(const std::array<double, 2>& rawInput, const std::array<double, 2>& post,
                   const std::array<double, 2>& gains, bool bypass);
  void countOver(int channel, double signal);

  WorkingValues values;
  TimeConstants times;
  double rate = 44100.0;  // working rate: twice the host rate with WEQ
  int ringLength = 512;
  int windowLength = 256;
  bool editorOpen = false;

  // Ring positions.
  int peakWrite = 0;
  int peakRead = 0;
  int bandRead = 0;  // the hold-length read position of the multi-band limiter
  int delayWrite = 0;
  int delayRead = 0;
  int weqIndex = 0;

  double offset = 1e-16;  // flips sign every sample

  std::array<Ring, 2> dryRing;
  std::array<Ring, 2> wetRing;
  std::array<Ring, 2> weqRing;
  std::array<Ring, 2> signalRing;  // shelved signal (single-band) or band sum (multi-band)
  std::array<Ring, 2> peakRing;    // per detector
  std::array<std::array<Ring, 3>, 2> bandRing;      // [channel][band]
  std::array<std::array<Ring, 3>, 2> bandPeakRing;  // [detector][band]

  std::array<double, 2> envelope{};                     // per detector: compressor or limiter
  std::array<std::array<double, 3>, 2> bandEnvelope{};  // [detector][band]

  std::array<DirectFormOne, 2> highPass;
  std::array<DirectFormTwo, 2> lowShelfHighPass;
  std::array<DirectFormTwo, 2> highShelfLowPass;
  std::vector<BiquadSection> sections;     // the sixteen Auto smoothers, by place
  std::vector<BiquadSection> vuSmoothers;  // left, right
  std::vector<Oversampler> oversamplers;   // left, right

  std::array<std::array<double, 512>, 2> inWork{};
  std::array<std::array<double, 512>, 2> outWork{};

  // Per-call meter constants.
  double ppmAttack = 1.0;
  double ppmRelease = 1.0;
  double ppmScale = 1.0;
  double bypassSmoothing = 1.0;

  std::array<float, 2> meterLevels{};
  std::array<float, 2> overCounts{};
  std::array<float, 2> overFlags{};
  std::array<float, 4> ppmState{};
};

}  // namespace reference
