#pragma once
// A stand-in for the piece renderer, following its drawing rules (margins, side positions, which
// mask each side uses, drawing order, flat-side bevel, corner clearing) closely enough to tell
// whether generated templates tile: every picture pixel opaque in exactly one piece.
#include <cstdint>
#include <string>
#include <vector>

#include "jigsaw/uTemplateGenerator.h"

namespace tessellon::templatesim {

struct Decoded {
  int Width = 0, Height = 0;
  bool Vertical = false;
  int Set = 0;
  std::vector<TMaskPixel> Masks[2];
  const TMaskPixel& At(int Mask, int X, int Y) const { return Masks[Mask][static_cast<std::size_t>(Y) * Width + X]; }
};

inline bool Opaque(TMaskKind K) { return K != TMaskKind::Cut && K != TMaskKind::Fringe; }

inline std::vector<Decoded> DecodeAll(const TTemplateLibrary& Lib) {
  std::vector<Decoded> out;
  for (const TGeneratedTemplate& t : Lib.Templates) {
    Decoded d;
    d.Width = t.Width;
    d.Height = t.Height;
    d.Vertical = t.Vertical;
    d.Set = t.SetIndex;
    for (int m = 0; m < 2; ++m) d.Masks[m] = template_check::DecodeMask(t.Masks[m], t.Width, t.Height);
    out.push_back(std::move(d));
  }
  return out;
}

// Only alpha matters for tiling: the picture is opaque everywhere, edge shade 0.
struct AlphaImage {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> A;
  std::uint8_t& At(int X, int Y) { return A[static_cast<std::size_t>(Y) * Width + X]; }
  std::uint8_t Get(int X, int Y) const { return A[static_cast<std::size_t>(Y) * Width + X]; }
};

inline std::uint8_t BlendAlpha(std::uint8_t Dst, std::uint8_t Src) {
  return static_cast<std::uint8_t>(Src + (Dst * (255 - Src) + 127) / 255);
}

// Applies one side; returns false if a template row would not fit horizontally (a renderer fault).
inline bool DrawSide(const Decoded& T, AlphaImage& Img, int X, int Y, int Side) {
  const int mask = Side <= 1 ? 0 : 1;
  if (X < 0 || X + T.Width > Img.Width || Y < 0) return false;
  for (int r = 0; r < T.Height && Y + r < Img.Height; ++r)
    for (int c = 0; c < T.Width; ++c) {
      const TMaskPixel& p = T.At(mask, c, r);
      std::uint8_t& a = Img.At(X + c, Y + r);
      switch (p.Kind) {
        case TMaskKind::Keep: break;
        case TMaskKind::Outline:
        case TMaskKind::Highlight:
        case TMaskKind::Shade: a = 255; break;
        case TMaskKind::Fringe: a = static_cast<std::uint8_t>(p.Alpha | 0x20); break;
        case TMaskKind::Cut: a = 0; break;
      }
    }
  return true;
}

struct Piece {
  int HomeX = 0, HomeY = 0;
  AlphaImage Image;
};

// Sides hold template indices, -1 for flat.
inline Piece RenderPiece(const std::vector<Decoded>& Ts, int CellW, int CellH, int Top, int Right, int Bottom, int Left,
                         int HomeX, int HomeY, std::string& Error) {
  auto wt = [&](int t) { return t < 0 ? 0 : Ts[t].Width; };
  auto ht = [&](int t) { return t < 0 ? 0 : Ts[t].Height; };
  const int L = wt(Left) / 2, T = ht(Top) / 2, Rm = wt(Right) / 2, Bm = ht(Bottom) / 2;
  Piece p;
  p.HomeX = HomeX;
  p.HomeY = HomeY;
  AlphaImage& img = p.Image;
  img.Width = CellW + L + Rm;
  img.Height = CellH + T + Bm;
  img.A.assign(static_cast<std::size_t>(img.Width) * img.Height, 255);  // the copied picture
  const int Rg = L + CellW, Bt = T + CellH;
  bool ok = true;
  if (Top >= 0) ok &= DrawSide(Ts[Top], img, L, T - ht(Top) / 2, 0);
  if (Right >= 0) ok &= DrawSide(Ts[Right], img, Rg - wt(Right) / 2, T, 1);
  if (Bottom >= 0) ok &= DrawSide(Ts[Bottom], img, L, Bt - ht(Bottom) / 2, 2);
  if (Left >= 0) ok &= DrawSide(Ts[Left], img, L - wt(Left) / 2, T, 3);
  if (!ok) Error = "template does not fit where it is drawn";
  // Flat sides: the black line and the bevel lines, blended. The renderer's inclusive line end
  // reaches one pixel past the cell, onto the neighbour's identical border line; kept to the cell here.
  const int lines = CellW > 100 ? 4 : CellW >= 50 ? 3 : 2;
  const int first = lines * 28 + (CellW > 100 ? 0 : CellW >= 50 ? 50 : 30);
  auto line = [&](int x1, int y1, int x2, int y2, std::uint8_t a) {
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
      for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
        if (x >= L && x < Rg && y >= T && y < Bt) {
          // Blended onto a cut or rim pixel it would make a stray semi-opaque dot.
          if (img.At(x, y) != 255) Error = "flat-side bevel drawn over a cut pixel";
          img.At(x, y) = BlendAlpha(img.At(x, y), a);
        }
  };
  for (int side = 0; side < 4; ++side) {
    const int t = side == 0 ? Top : side == 1 ? Right : side == 2 ? Bottom : Left;
    if (t >= 0) continue;
    for (int i = 0; i <= lines; ++i) {
      const std::uint8_t a = i == 0 ? 255 : static_cast<std::uint8_t>(first - 28 * (i - 1));
      if (side == 0) line(L + i, T + i, Rg - i, T + i, a);
      if (side == 1) line(Rg - i - 1, T + i, Rg - i - 1, Bt - i, a);
      if (side == 2) line(L + i, Bt - 1 - i, Rg - i, Bt - 1 - i, a);
      if (side == 3) line(L + i, T + i, L + i, Bt - i - 1, a);
    }
  }
  auto clear = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) img.At(x, y) = 0;
  };
  if (Top >= 0) {
    if (Left >= 0) clear(0, 0, L, T);
    if (Right >= 0) clear(Rg, 0, img.Width, T);
  }
  if (Bottom >= 0) {
    if (Left >= 0) clear(0, Bt, L, img.Height);
    if (Right >= 0) clear(Rg, Bt, img.Width, img.Height);
  }
  return p;
}

// Horizontal[r][c]: template between rows r and r + 1 in column c; Vertical[r][c]: between columns
// c and c + 1 in row r. Returns an empty string when the pieces cover the grid exactly once, else
// the first fault found.
inline std::string CheckTiling(const std::vector<Decoded>& Ts, int CellW, int CellH, int Rows, int Cols,
                               const std::vector<std::vector<int>>& Horizontal,
                               const std::vector<std::vector<int>>& Vertical) {
  std::string error;
  std::vector<Piece> pieces;
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c) {
      const int top = r > 0 ? Horizontal[r - 1][c] : -1;
      const int bottom = r < Rows - 1 ? Horizontal[r][c] : -1;
      const int left = c > 0 ? Vertical[r][c - 1] : -1;
      const int right = c < Cols - 1 ? Vertical[r][c] : -1;
      const int hx = c * CellW - (left >= 0 ? Ts[left].Width / 2 : 0);
      const int hy = r * CellH - (top >= 0 ? Ts[top].Height / 2 : 0);
      pieces.push_back(RenderPiece(Ts, CellW, CellH, top, right, bottom, left, hx, hy, error));
      if (!error.empty()) return error;
    }
  const int gw = Cols * CellW, gh = Rows * CellH;
  std::vector<int> opaque(static_cast<std::size_t>(gw) * gh, 0), partial(opaque.size(), 0);
  for (const Piece& p : pieces)
    for (int y = 0; y < p.Image.Height; ++y)
      for (int x = 0; x < p.Image.Width; ++x) {
        const std::uint8_t a = p.Image.Get(x, y);
        if (a == 0) continue;
        const int gx = p.HomeX + x, gy = p.HomeY + y;
        if (gx < 0 || gy < 0 || gx >= gw || gy >= gh) return "piece pixel outside the picture";
        (a == 255 ? opaque : partial)[static_cast<std::size_t>(gy) * gw + gx]++;
      }
  for (int y = 0; y < gh; ++y)
    for (int x = 0; x < gw; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * gw + x;
      if (opaque[i] != 1)
        return (opaque[i] == 0 ? "hole" : "overlap") + std::string(" at ") + std::to_string(x) + "," + std::to_string(y);
      if (partial[i] > 1) return "two rims on one pixel at " + std::to_string(x) + "," + std::to_string(y);
    }
  return {};
}

}  // namespace tessellon::templatesim
