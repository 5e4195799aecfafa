#pragma once
// The board's view: the scale and offset through which the table is drawn and input is read.
// Screen = Board x Scale + Offset, where "screen" is the board control's own pixel frame. A plain
// value: the board holds one, tests and the autosave use it without a board.
#include <cmath>
#include <string>

#include "core/Geometry.h"
#include "core/Transform.h"

namespace tessellon {

struct TBoardView {
  double Scale = 1.0;
  double OffsetX = 0.0, OffsetY = 0.0;

  static constexpr double kMaxScale = 4.0;
  // One wheel notch, one key press.
  static constexpr double kStep = 1.25;
  // How far below "the whole table fits" the player may zoom out.
  static constexpr double kBelowFit = 0.8;

  bool IsIdentity() const { return Scale == 1.0 && OffsetX == 0.0 && OffsetY == 0.0; }

  TFloatPoint ToScreen(double X, double Y) const { return {X * Scale + OffsetX, Y * Scale + OffsetY}; }
  TFloatPoint ToBoard(double X, double Y) const { return {(X - OffsetX) / Scale, (Y - OffsetY) / Scale}; }
  // The board pixel under a screen pixel (floored, so consecutive screen points telescope).
  TPoint BoardPixel(TPoint Screen) const;
  // The screen pixels covering a board rectangle, rounded outwards.
  TRect ScreenRect(const TRect& Board) const;

  // The scale that shows the whole W x H table in a ViewW x ViewH view.
  static double FitScale(int TableW, int TableH, int ViewW, int ViewH);
  static double MinScale(int TableW, int TableH, int ViewW, int ViewH) {
    return std::fmin(1.0, FitScale(TableW, TableH, ViewW, ViewH)) * kBelowFit;
  }

  // Scale changed to NewScale (limited) keeping the board point under the screen point At.
  void ZoomAbout(TFloatPoint At, double NewScale, int TableW, int TableH, int ViewW, int ViewH);
  // The whole table in view, centred.
  void Fit(int TableW, int TableH, int ViewW, int ViewH);
  // Scale within its limits and the offset such that the table is never lost: a table smaller
  // than the view stays wholly inside it, a bigger one covers it.
  void Clamp(int TableW, int TableH, int ViewW, int ViewH);

  // "scale offsetX offsetY", for our settings; Parse leaves the view alone on bad text.
  std::string ToText() const;
  bool Parse(const std::string& Text);

  friend bool operator==(const TBoardView&, const TBoardView&) = default;
};

}  // namespace tessellon
