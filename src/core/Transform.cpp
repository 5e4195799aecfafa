/*
 * Builds affine maps step by step and draws a bitmap through one. Translate, Scale and Rotate each
 * compose their step after the existing mapping, so calls read in the order the steps happen.
 * DrawTransformed inverts the finished map, walks only the destination pixels near the image of
 * the source's corners, samples the source bilinearly at each mapped-back pixel centre and blends
 * the result one row at a time. DrawRotated chains those calls around two centres.
 */
#include "core/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Blend.h"

namespace tessellon {

void TAffineTransform::Translate(double DX, double DY) {
  C += DX;
  F += DY;
}

// Both rows, offsets included, are scaled, so the scaling also applies to an earlier translation:
// Translate(10, 0) then Scale(2, 1) sends the origin to 20.
void TAffineTransform::Scale(double SX, double SY) {
  A *= SX;
  B *= SX;
  C *= SX;
  D *= SY;
  E *= SY;
  F *= SY;
}

void TAffineTransform::Rotate(double Degrees) {
  double Cs, Sn;
  double Turn = std::fmod(Degrees, 360.0);  // NaN for NaN or infinite angles; Invert then refuses
  // fmod keeps the sign of the angle, so -90 stays -90 there and becomes 270 here, which takes the
  // exact branch below.
  if (Turn < 0) Turn += 360.0;
  if (Turn == 0) {
    Cs = 1;
    Sn = 0;
  } else if (Turn == 90) {
    Cs = 0;
    Sn = 1;
  } else if (Turn == 180) {
    Cs = -1;
    Sn = 0;
  } else if (Turn == 270) {
    Cs = 0;
    Sn = -1;
  } else {
    const double Rad = Turn * (3.14159265358979323846 / 180.0);
    Cs = std::cos(Rad);
    Sn = std::sin(Rad);
  }
  // The old coefficients are kept because every new one reads two of them; multiplying from the
  // left puts the turn after the existing map.
  const TAffineTransform O = *this;
  A = Cs * O.A - Sn * O.D;
  B = Cs * O.B - Sn * O.E;
  C = Cs * O.C - Sn * O.F;
  D = Sn * O.A + Cs * O.D;
  E = Sn * O.B + Cs * O.E;
  F = Sn * O.C + Cs * O.F;
}

bool TAffineTransform::Invert(TAffineTransform& Out) const {
  const double Det = A * E - B * D;
  if (!std::isfinite(Det) || Det == 0) return false;
  TAffineTransform I;
  I.A = E / Det;
  I.B = -B / Det;
  I.D = -D / Det;
  I.E = A / Det;
  I.C = -(I.A * C + I.B * F);
  I.F = -(I.D * C + I.E * F);
  // A tiny but non-zero Det can still overflow the quotients, so every coefficient is checked
  // before Out is written.
  for (double V : {I.A, I.B, I.C, I.D, I.E, I.F})
    if (!std::isfinite(V)) return false;
  Out = I;
  return true;
}

void DrawTransformed(Bitmap32& Dst, const Bitmap32& Src, const TAffineTransform& T) {
  if (Dst.Empty() || Src.Empty() || Src.MasterAlpha == 0) return;
  // Drawing a bitmap onto itself would sample pixels already overwritten by earlier rows, so a
  // copy is sampled instead.
  if (&Src == &Dst) {
    const Bitmap32 Copy(Src);
    DrawTransformed(Dst, Copy, T);
    return;
  }
  TAffineTransform I;
  if (!T.Invert(I)) return;
  const double SW = Src.Width(), SH = Src.Height();
  double MinX = INFINITY, MinY = INFINITY, MaxX = -INFINITY, MaxY = -INFINITY;
  for (TFloatPoint P : {TFloatPoint{0, 0}, TFloatPoint{SW, 0}, TFloatPoint{0, SH}, TFloatPoint{SW, SH}}) {
    const TFloatPoint Q = T.Transform(P);
    MinX = std::min(MinX, Q.X);
    MaxX = std::max(MaxX, Q.X);
    MinY = std::min(MinY, Q.Y);
    MaxY = std::max(MaxY, Q.Y);
  }
  if (!std::isfinite(MinX) || !std::isfinite(MaxX) || !std::isfinite(MinY) || !std::isfinite(MaxY)) return;
  // One pixel of margin: bilinear sampling reaches half a pixel beyond the source's edge.
  const int XB = static_cast<int>(std::clamp(std::floor(MinX) - 1, 0.0, double(Dst.Width())));
  const int XE = static_cast<int>(std::clamp(std::ceil(MaxX) + 1, 0.0, double(Dst.Width())));
  const int YB = static_cast<int>(std::clamp(std::floor(MinY) - 1, 0.0, double(Dst.Height())));
  const int YE = static_cast<int>(std::clamp(std::ceil(MaxY) + 1, 0.0, double(Dst.Height())));
  if (XB >= XE || YB >= YE) return;
  const int W = Src.Width(), H = Src.Height();
  auto At = [&](std::int64_t X, std::int64_t Y) -> TColor32 {
    return (X < 0 || Y < 0 || X >= W || Y >= H) ? 0 : Src.Pixel(static_cast<int>(X), static_cast<int>(Y));
  };
  std::vector<TColor32> Row(static_cast<std::size_t>(XE - XB));
  for (int Y = YB; Y < YE; ++Y) {
    const double CY = Y + 0.5;
    for (int X = XB; X < XE; ++X) {
      const double CX = X + 0.5;
      // Sample position in index space: source pixel i has its centre at index i.
      const double U = I.A * CX + I.B * CY + I.C - 0.5;
      const double V = I.D * CX + I.E * CY + I.F - 0.5;
      TColor32& Out = Row[static_cast<std::size_t>(X - XB)];
      // Outside this open range all four neighbours lie off the source and would mix to
      // transparent, so 0 is written without sampling.
      if (!(U > -1 && U < SW && V > -1 && V < SH)) {
        Out = 0;
        continue;
      }
      // Eight fraction bits; floor and the shift round towards minus infinity, so U = -0.25 gives
      // FU = -64, IX = -1 and weight 192: 64/256 of the transparent pixel -1 and 192/256 of pixel
      // 0.
      const auto FU = static_cast<std::int64_t>(std::floor(U * 256)), FV = static_cast<std::int64_t>(std::floor(V * 256));
      const std::int64_t IX = FU >> 8, IY = FV >> 8;
      Out = BilinearMix(At(IX, IY), At(IX + 1, IY), At(IX, IY + 1), At(IX + 1, IY + 1),
                        static_cast<std::uint32_t>(FU & 255), static_cast<std::uint32_t>(FV & 255));
    }
    BlendLine(Row.data(), Dst.ScanLine(Y) + XB, Row.size(), Src.MasterAlpha);
  }
}

void DrawRotated(Bitmap32& Dst, const Bitmap32& Src, double AngleDegrees, TFloatPoint SrcCenter,
                 TFloatPoint DstCenter) {
  // The order matters because each step applies after the last: SrcCenter goes to the origin, the
  // turn happens about it, then the origin goes to DstCenter.
  TAffineTransform T;
  T.Translate(-SrcCenter.X, -SrcCenter.Y);
  T.Rotate(AngleDegrees);
  T.Translate(DstCenter.X, DstCenter.Y);
  DrawTransformed(Dst, Src, T);
}

}  // namespace tessellon
