// The second-order section behind every smoother and side-chain filter. Coefficients come from the
// audio EQ cookbook forms; the bandwidth term of most types is widened near Nyquist so that a section
// pushed up against the band edge stays well behaved.
#pragma once

class BiquadSection {
 public:
  // Filter types. Types 2 and 9 only carry one-pole coefficients in a0 (and a1) for callers that read
  // them; running them through process() is not meaningful.
  static constexpr int kNone = 0;
  static constexpr int kHighPass = 1;
  static constexpr int kOnePole = 2;
  static constexpr int kLowShelf = 3;
  static constexpr int kPeaking = 4;
  static constexpr int kBandPass = 5;
  static constexpr int kNotch = 6;
  static constexpr int kHighShelf = 7;
  static constexpr int kLowPass = 8;
  static constexpr int kOnePolePair = 9;
  static constexpr int kAllPass = 10;

  // Alternates in sign every sample so the recursion never decays into denormals, yet adds no DC.
  static constexpr double kDenormalOffset = 1e-13;

  BiquadSection(double sampleRate, int type, double frequencyHz, double q, double gainDb) noexcept;

  // A rate outside 20,000..200,000 Hz is kept as given but clamps the frequency as if it were 44,100.
  void setSampleRate(double rate) noexcept;
  void setFrequency(double hz) noexcept;
  // Clears the signal history; coefficients and the offset's phase stay.
  void reset() noexcept;
  // Recomputes the coefficients from the stored settings, clamping the frequency below Nyquist first.
  void design() noexcept;

  double process(double x) noexcept {
    if (!isFilter(filterType)) return x;
    offset = -offset;
    x0 = x + offset;
    y0 = b0Coef * x0 + b1Coef * x1 + b2Coef * x2 - a1Coef * y1 - a2Coef * y2;
    x2 = x1;
    x1 = x0;
    y2 = y1;
    y1 = y0 + offset;
    return y0;
  }
  // n samples (in may be out): the same as process() on each in turn, with the state in registers.
  void process(const double* in, double* out, int n) noexcept {
    if (!isFilter(filterType)) {
      for (int i = 0; i < n; ++i) out[i] = in[i];
      return;
    }
    Run run(*this);
    for (int i = 0; i < n; ++i) out[i] = run.step(in[i]);
    run.storeInto(*this);
  }
  // The coefficients and state of process() as locals, for loops that run several sections side by
  // side; storeInto hands the advanced state back. Only meaningful when filters() holds.
  struct Run {
    explicit Run(const BiquadSection& s) noexcept
        : b0(s.b0Coef),
          b1(s.b1Coef),
          b2(s.b2Coef),
          a1(s.a1Coef),
          a2(s.a2Coef),
          offset(s.offset),
          x0(s.x0),
          x1(s.x1),
          x2(s.x2),
          y0(s.y0),
          y1(s.y1),
          y2(s.y2) {}
    double step(double x) noexcept {
      offset = -offset;
      x0 = x + offset;
      y0 = b0 * x0 + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = x0;
      y2 = y1;
      y1 = y0 + offset;
      return y0;
    }
    void storeInto(BiquadSection& s) const noexcept {
      s.offset = offset;
      s.x0 = x0, s.x1 = x1, s.x2 = x2;
      s.y0 = y0, s.y1 = y1, s.y2 = y2;
    }
    const double b0, b1, b2, a1, a2;
    double offset, x0, x1, x2, y0, y1, y2;
  };

  // Whether process() filters at all; other types pass the signal through.
  bool filters() const noexcept { return isFilter(filterType); }

  double sampleRate() const noexcept { return rateHz; }
  int type() const noexcept { return filterType; }
  double frequency() const noexcept { return frequencyHz; }
  double q() const noexcept { return quality; }
  double gainDb() const noexcept { return gainDecibels; }
  double denormalOffset() const noexcept { return offset; }

  // b0..a2 are normalised by a0; a0 itself keeps its raw value (the one-pole coefficient for 2 and 9).
  double a0() const noexcept { return a0Coef; }
  double a1() const noexcept { return a1Coef; }
  double a2() const noexcept { return a2Coef; }
  double b0() const noexcept { return b0Coef; }
  double b1() const noexcept { return b1Coef; }
  double b2() const noexcept { return b2Coef; }

 private:
  // Unknown types behave like kNone.
  static constexpr bool isFilter(int t) noexcept { return t >= kHighPass && t <= kAllPass; }

  // Stores a raw cookbook set divided through by a0; a0 is kept as given.
  void setNormalised(double b0, double b1, double b2, double a0, double a1, double a2) noexcept;

  double rateHz;
  int filterType;
  double frequencyHz;
  double quality;
  double gainDecibels;

  double offset = kDenormalOffset;

  double a0Coef = 1.0, a1Coef = 1.0, a2Coef = 1.0, b0Coef = 1.0, b1Coef = 1.0, b2Coef = 1.0;

  double x0 = 0.0, x1 = 0.0, x2 = 0.0;
  double y0 = 0.0, y1 = 0.0, y2 = 0.0;
};
