#pragma once
// Affine transforms and drawing a bitmap through one (a piece turning on the board).
#include <cstdint>

#include "core/Bitmap32.h"

namespace tessellon {

struct TFloatPoint {
  double X = 0;
  double Y = 0;
  friend bool operator==(const TFloatPoint&, const TFloatPoint&) = default;
};

// X' = A * X + B * Y + C,  Y' = D * X + E * Y + F. The operations apply after what is there already.
class TAffineTransform {
public:
  double A = 1, B = 0, C = 0;
  double D = 0, E = 1, F = 0;

  void Clear() { *this = TAffineTransform(); }
  void Translate(double DX, double DY);
  void Scale(double SX, double SY);
  // Clockwise on the screen (y grows downwards) for a positive angle. Multiples of 90 degrees use
  // exact 0 / 1 / -1, so turning by them moves pixel centres onto pixel centres.
  void Rotate(double Degrees);
  TFloatPoint Transform(TFloatPoint P) const { return {A * P.X + B * P.Y + C, D * P.X + E * P.Y + F}; }
  // False (and Out untouched) when the transform cannot be inverted or is not finite.
  bool Invert(TAffineTransform& Out) const;
};

// Draws Src onto Dst with source point P landing on T.Transform(P). Each destination pixel centre
// is mapped back and sampled bilinearly (Src pixels outside it count as transparent), then laid over
// with source-over at Src.MasterAlpha whatever Src.DrawMode is, so the corners around a turned
// sprite stay untouched. Clipped to Dst. A transform that is not invertible or not finite draws nothing.
void DrawTransformed(Bitmap32& Dst, const Bitmap32& Src, const TAffineTransform& T);

// Src turned clockwise by AngleDegrees about SrcCenter, with SrcCenter placed on DstCenter (both in
// pixel units: the centre of pixel (x, y) is (x + 0.5, y + 0.5)). With a multiple of 90 degrees and
// centres that put pixel centres onto pixel centres (e.g. the middles of both bitmaps, or integer
// points) the result is exactly the quarter turn.
void DrawRotated(Bitmap32& Dst, const Bitmap32& Src, double AngleDegrees, TFloatPoint SrcCenter,
                 TFloatPoint DstCenter);

// Bilinear mix of four neighbours (P00 P01 above, P10 P11 below) with the weights of the right and
// the lower ones in 1/256. Colours are weighted by alpha (no dark fringes at transparent edges); equal
// alphas give the plain mean, all-transparent gives 0.
TColor32 BilinearMix(TColor32 P00, TColor32 P01, TColor32 P10, TColor32 P11, std::uint32_t WX,
                     std::uint32_t WY);

}  // namespace tessellon
