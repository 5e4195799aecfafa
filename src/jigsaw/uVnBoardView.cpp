/*
 * Implements the view's conversions, zoom, fit, clamping and text form. ZoomAbout and Fit set
 * Scale and the offsets and then end in Clamp. Clamp limits the scale, rounds the offsets to whole
 * pixels and keeps the table in view. Parse checks a complete candidate view before assigning it,
 * so a failed read changes nothing.
 */
#include "jigsaw/uVnBoardView.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace tessellon {

TPoint TBoardView::BoardPixel(TPoint Screen) const {
  const TFloatPoint b = ToBoard(Screen.X, Screen.Y);
  // Floor rather than truncation, so a negative board coordinate maps to the pixel before zero:
  // -0.5 gives -1, not 0.
  return {static_cast<int>(std::floor(b.X)), static_cast<int>(std::floor(b.Y))};
}

TRect TBoardView::ScreenRect(const TRect& Board) const {
  if (Board.IsEmpty()) return {};
  const TFloatPoint a = ToScreen(Board.Left, Board.Top), b = ToScreen(Board.Right, Board.Bottom);
  // Far-off pieces must not overflow int.
  auto clampi = [](double V) { return static_cast<int>(std::clamp(V, -1e9, 1e9)); };
  return {clampi(std::floor(a.X)), clampi(std::floor(a.Y)), clampi(std::ceil(b.X)), clampi(std::ceil(b.Y))};
}

double TBoardView::FitScale(int TableW, int TableH, int ViewW, int ViewH) {
  if (TableW <= 0 || TableH <= 0 || ViewW <= 0 || ViewH <= 0) return 1.0;
  // The smaller ratio wins so that both sides fit: a 1000x500 table in an 800x800 view gives
  // min(0.8, 1.6) = 0.8.
  return std::min(static_cast<double>(ViewW) / TableW, static_cast<double>(ViewH) / TableH);
}

void TBoardView::ZoomAbout(TFloatPoint At, double NewScale, int TableW, int TableH, int ViewW, int ViewH) {
  if (!std::isfinite(NewScale)) return;
  // Steps in and out again come back to exactly 1, where the board draws its pixels as they are.
  if (std::fabs(NewScale - 1.0) < 1e-9) NewScale = 1.0;
  NewScale = std::clamp(NewScale, MinScale(TableW, TableH, ViewW, ViewH), kMaxScale);
  // The board point under At is taken with the old scale; the new offsets then put it back under
  // At, before Clamp may shift it.
  const TFloatPoint b = ToBoard(At.X, At.Y);
  Scale = NewScale;
  OffsetX = At.X - b.X * Scale;
  OffsetY = At.Y - b.Y * Scale;
  Clamp(TableW, TableH, ViewW, ViewH);
}

void TBoardView::Fit(int TableW, int TableH, int ViewW, int ViewH) {
  Scale = FitScale(TableW, TableH, ViewW, ViewH);
  // Half of the leftover space on each side centres the table; it is negative when the table is
  // larger than the view.
  OffsetX = (ViewW - TableW * Scale) / 2;
  OffsetY = (ViewH - TableH * Scale) / 2;
  Clamp(TableW, TableH, ViewW, ViewH);
}

namespace {
double ClampAxis(double Offset, double Scaled, int View) {
  // Whole pixels: the board's pixels land on the screen's at zoom 1.
  Offset = std::round(Offset);
  // A table smaller than the view may sit anywhere from 0 to the leftover space, floored so the
  // far edge stays inside. A larger one may sit from minus its overhang, ceiled, up to 0: a view
  // of 800 with a scaled width of 1000 allows -200..0.
  if (Scaled <= View) return std::clamp(Offset, 0.0, std::floor(View - Scaled));
  return std::clamp(Offset, std::ceil(View - Scaled), 0.0);
}
}  // namespace

void TBoardView::Clamp(int TableW, int TableH, int ViewW, int ViewH) {
  // Any non-finite value resets the whole view to its defaults before the limits are applied.
  if (!std::isfinite(Scale) || !std::isfinite(OffsetX) || !std::isfinite(OffsetY)) *this = {};
  Scale = std::clamp(Scale, MinScale(TableW, TableH, ViewW, ViewH), kMaxScale);
  OffsetX = ClampAxis(OffsetX, std::max(TableW, 0) * Scale, std::max(ViewW, 0));
  OffsetY = ClampAxis(OffsetY, std::max(TableH, 0) * Scale, std::max(ViewH, 0));
}

std::string TBoardView::ToText() const {
  char text[96];
  // %.17g keeps enough digits for each double to read back as the same value.
  std::snprintf(text, sizeof text, "%.17g %.17g %.17g", Scale, OffsetX, OffsetY);
  return text;
}

bool TBoardView::Parse(const std::string& Text) {
  std::istringstream in(Text);
  TBoardView v;
  if (!(in >> v.Scale >> v.OffsetX >> v.OffsetY)) return false;
  // Scales up to twice kMaxScale pass this check; Parse itself does not bring them down to
  // kMaxScale.
  if (!std::isfinite(v.Scale) || v.Scale <= 0 || v.Scale > kMaxScale * 2 || !std::isfinite(v.OffsetX) ||
      !std::isfinite(v.OffsetY))
    return false;
  *this = v;
  return true;
}

}  // namespace tessellon
