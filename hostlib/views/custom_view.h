// The base of every view a description or a resource can create: a raised or sunken plate drawn
// from a fixed palette, the module's two shared background patterns, and the description reader.
#pragma once

#include <cstdint>

#include "hostlib/views/description_cursor.h"
#include "hostlib/views/plugin_view.h"

namespace hostlib {

inline constexpr int kMinShadeIndex = -2;
inline constexpr int kMaxShadeIndex = 6;
inline constexpr std::int16_t kEdgeHorizontalGrips = 1;
inline constexpr std::int16_t kEdgeVerticalGrips = 2;

// Colour c (0 lightest edge .. 5 darkest edge, 2 fill) of a palette row.
RGBColor PlateColor(int shadeIndex, int c);
// Fills rows -2 and -1 from a background colour; only the first call counts.
void BuildShadeTable(const RGBColor& background);
// Back to the module's start: rows -2 and -1 not yet built (for tests).
void ResetShadeTable();
// Colour c4 of the rows that show the control-surface highlight colours 0 to 3; nullopt beyond.
bool HighlightTextColor(std::int16_t highlight, RGBColor* color);

class CCustomView : public CPlugInView {
 public:
  CCustomView();
  ~CCustomView() override;

  void SetPort(OpaqueGrafPtr port) override;
  void GetForeColor(RGBColor* color) override;
  void GetBackColor(RGBColor* color) override;
  ZPixPat* GetBackPattern() override;
  void DrawBackground(const Rect* area) override;
  void SetHighlight(bool on) override;

  virtual void ReadDescription(DescriptionCursor& cursor);
  virtual void SetPlate(bool plate, std::int16_t shadeIndex, std::int16_t edgeFlags);
  virtual std::int16_t GetShadeIndex();
  virtual void DrawPlate(const Rect* area);

  bool HasPlate() const noexcept { return plate; }
  bool IsInverse() const noexcept { return inverse; }
  std::int16_t ShadeIndexField() const noexcept { return shadeIndex; }

  // Live custom views and whether the shared patterns are loaded (for tests).
  static int SharedPatternUsers();

 protected:
  // The text and pointer colour of texts and dials: with `showHighlight`, the control-surface
  // highlight colour; else shade 1 draws in the highlight blue and shade 4 in dark blue.
  void ShadedForeColor(bool showHighlight, RGBColor* color);

  std::int16_t shadeIndex = 0;
  bool plate = false;
  bool inverse = false;
  std::int16_t edgeFlags = 0;

 private:
  void DrawGrips(int kind);
};

}  // namespace hostlib
