// The board's view: zoom and pan from the wheel, keys, the middle button and dragged pieces at the
// edge, and the scaled drawing of pieces (from reduced copies when they are shown small).
#include <algorithm>
#include <cmath>

#include "core/Blend.h"
#include "jigsaw/uVnJigsawBoard.h"
#include "jigsaw/uVnJigsawSprites.h"

namespace tessellon {

// --- The view ---------------------------------------------------------------------------------

void TVnCustomJigsawBoard::SetTableSize(int W, int H) {
  FUnderValid = false;
  FTableW = std::max(W, 0);
  FTableH = std::max(H, 0);
  FView.Clamp(TableWidth(), TableHeight(), Width(), Height());
}

void TVnCustomJigsawBoard::ViewChanged() {
  FUnderValid = false;
  if (OnViewChanged) OnViewChanged(this);
}

void TVnCustomJigsawBoard::SetView(const TBoardView& Value) {
  TBoardView v = Value;
  v.Clamp(TableWidth(), TableHeight(), Width(), Height());
  if (v == FView) return;
  FView = v;
  ViewChanged();
  Repaint();
}

void TVnCustomJigsawBoard::ZoomBy(double Steps, TPoint At) {
  TBoardView v = FView;
  v.ZoomAbout({static_cast<double>(At.X), static_cast<double>(At.Y)}, v.Scale * std::pow(TBoardView::kStep, Steps),
              TableWidth(), TableHeight(), Width(), Height());
  if (v == FView) return;
  FView = v;
  // Dragged pieces stay on the table point under the pointer, which the zoom kept in place.
  if (CountWhere(&TPiece::Moving) > 0) LastMouse = FView.BoardPixel(FScreenMouse);
  ViewChanged();
  Repaint();
}

void TVnCustomJigsawBoard::ZoomToFit() {
  TBoardView v;
  v.Fit(TableWidth(), TableHeight(), Width(), Height());
  SetView(v);
}

bool TVnCustomJigsawBoard::PanBy(double DX, double DY) {
  TBoardView v = FView;
  v.OffsetX += DX;
  v.OffsetY += DY;
  v.Clamp(TableWidth(), TableHeight(), Width(), Height());
  if (v == FView) return false;
  FView = v;
  return true;
}

bool TVnCustomJigsawBoard::CanPan() const {
  return !FView.IsIdentity() || TableWidth() > Width() || TableHeight() > Height();
}

bool TVnCustomJigsawBoard::PanAction(TPoint P, std::uint8_t Kind, std::uint8_t Button, std::uint8_t Shift) {
  if (FPanning) {
    if (Kind == vnmouse::kMove) {
      if (PanBy(P.X - FPanLast.X, P.Y - FPanLast.Y)) {
        ViewChanged();
        Repaint();
      }
      FPanLast = P;
    } else if (Kind == vnmouse::kUp) {
      FPanning = false;
    } else if (Kind == vnmouse::kLeave || Kind == vnmouse::kEnter) {
      return false;
    }
    return true;
  }
  if (Kind == vnmouse::kDown && LayerState() == kLayerRunning && CountWhere(&TPiece::Rotating) == 0 &&
      CountWhere(&TPiece::Flying) == 0) {
    // The middle button pans only where there is something to pan: on a table that fits the view
    // unzoomed it stays what it always was, one of the "other" buttons (it turns pieces).
    bool pan = Button == vnmouse::kButtonOther && (Shift & vnmouse::kMiddle) && CanPan();
    if (!pan && Button == vnmouse::kButtonLeft && FSpaceHeld && CountWhere(&TPiece::Moving) == 0) {
      const TPoint b = FView.BoardPixel(P);
      pan = HitPiece(b.X, b.Y) == nullptr;
    }
    if (pan) {
      FPanning = true;
      FPanLast = P;
      return true;
    }
  }
  return false;
}

void TVnCustomJigsawBoard::EdgePan(TPoint P) {
  if (CountWhere(&TPiece::Moving) == 0 || CountWhere(&TPiece::Rotating) > 0) return;
  // The nearer the pointer to the edge, the faster the view goes.
  static constexpr int kEdge = 24;
  auto step = [](int At, int Size) -> double {
    if (Size <= 4 * kEdge) return 0;
    if (At < kEdge) return std::min(kEdge, kEdge - At);
    if (At >= Size - kEdge) return -std::min(kEdge, At - (Size - kEdge) + 1);
    return 0;
  };
  const double dx = step(P.X, Width()), dy = step(P.Y, Height());
  if ((dx != 0 || dy != 0) && PanBy(dx, dy)) FViewMoved = true;
}

bool TVnCustomJigsawBoard::ViewKey(std::uint16_t Key, std::uint8_t Shift) {
  if (Shift & (vnmouse::kCtrl | vnmouse::kAlt)) return false;
  const TPoint middle{Width() / 2, Height() / 2};
  if (Key == vkOemPlus || Key == vkAdd) {
    ZoomBy(1, middle);
  } else if (Key == vkOemMinus || Key == vkSubtract) {
    ZoomBy(-1, middle);
  } else if (Key == vk0 || Key == vkNumpad0) {
    ZoomToFit();
  } else {
    return false;
  }
  return true;
}

void TVnCustomJigsawBoard::WheelAction(TPoint P, double Steps, std::uint8_t) {
  if (LayerState() != kLayerRunning || !std::isfinite(Steps) || Steps == 0) return;
  FScreenMouse = P;
  ZoomBy(Steps, P);
}

// --- Drawing through the view -------------------------------------------------------------------

bool TVnCustomJigsawBoard::OnScreen(TPoint Origin, const TRect& Board, const Bitmap32& Dst) const {
  const TRect r = FPaintView.ScreenRect(Board).Offset(Origin.X, Origin.Y);
  return r.Right > 0 && r.Bottom > 0 && r.Left < Dst.Width() && r.Top < Dst.Height();
}

namespace {

// Half of Src in each direction, every pixel the alpha-weighted mean of its 2 x 2 block.
void HalveInto(const TColor32* Src, int W, int H, std::vector<TColor32>& Out, int& OW, int& OH) {
  OW = (W + 1) / 2;
  OH = (H + 1) / 2;
  Out.assign(static_cast<std::size_t>(OW) * OH, 0);
  auto at = [&](int x, int y) -> TColor32 { return x < W && y < H ? Src[static_cast<std::size_t>(y) * W + x] : 0; };
  for (int y = 0; y < OH; ++y)
    for (int x = 0; x < OW; ++x)
      Out[static_cast<std::size_t>(y) * OW + x] =
          BilinearMix(at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1), at(2 * x + 1, 2 * y + 1), 128, 128);
}

}  // namespace

const TVnCustomJigsawBoard::TMipLevel* TVnCustomJigsawBoard::MipLevel(TPiece& P, int Level, bool Shadow) {
  if (Level <= 0 || P.Row < 0 || P.Column < 0 || P.Column >= Columns) return nullptr;
  const std::size_t index = static_cast<std::size_t>(P.Row) * Columns + P.Column;
  if (index >= FMips.size()) return nullptr;
  auto& mips = FMips[index];
  if (!mips) mips = std::make_unique<TPieceMips>();
  const int k = P.Rotation & 3;
  auto& levels = Shadow ? mips->Shadow[k] : mips->Sprite[k];
  if (levels.empty()) {
    const int w = P.RotatedWidth(k), h = P.RotatedHeight(k);
    const TColor32* base = nullptr;
    if (Shadow) {
      if (static_cast<std::size_t>(w) * h <= P.Shadows[k].size()) base = P.Shadows[k].data();
    } else {
      base = UnpackSprite(P, k);
    }
    if (!base || w <= 0 || h <= 0) return nullptr;
    // Every level at once, down to a pixel or two: they cost a third of the sprite together.
    int cw = w, ch = h;
    const TColor32* src = base;
    while (cw > 1 || ch > 1) {
      TMipLevel next;
      HalveInto(src, cw, ch, next.Pixels, next.W, next.H);
      levels.push_back(std::move(next));
      src = levels.back().Pixels.data();
      cw = levels.back().W;
      ch = levels.back().H;
    }
  }
  if (levels.empty()) return nullptr;
  return &levels[static_cast<std::size_t>(std::min<int>(Level, static_cast<int>(levels.size())) - 1)];
}

void TVnCustomJigsawBoard::SetDetail(const Bitmap32& Fitted, Bitmap32 Detailed, int Factor) {
  for (auto& mips : FMips)
    if (mips) mips->Detail = {};
  FDetailBytes = 0;
  const bool usable = Factor >= 2 && !Fitted.Empty() && Detailed.Width() == Fitted.Width() * Factor &&
                      Detailed.Height() == Fitted.Height() * Factor;
  FDetailFactor = usable ? Factor : 0;
  FDetailFitted = usable ? Fitted : Bitmap32();
  FDetailPicture = usable ? std::move(Detailed) : Bitmap32();
  FUnderValid = false;
}

namespace {
// The sharper sprites of a game together: past this the oldest are dropped, all at once, and made
// again as they are shown (a big table zoomed in and panned all over).
constexpr std::size_t kMaxDetailBytes = std::size_t{256} << 20;
}  // namespace

const TColor32* TVnCustomJigsawBoard::DetailSprite(TPiece& P, int K) {
  const int f = FDetailFactor;
  if (f < 2 || P.Row < 0 || P.Column < 0 || P.Column >= Columns) return nullptr;
  const std::size_t index = static_cast<std::size_t>(P.Row) * Columns + P.Column;
  if (index >= FMips.size()) return nullptr;
  auto& mips = FMips[index];
  if (!mips) mips = std::make_unique<TPieceMips>();
  K &= 3;
  if (!mips->Detail[K].empty()) return mips->Detail[K].data();
  const int w = P.RotatedWidth(K), h = P.RotatedHeight(K);
  const int w0 = P.RotatedWidth(0), h0 = P.RotatedHeight(0);
  if (w <= 0 || h <= 0) return nullptr;
  const std::size_t count = static_cast<std::size_t>(w) * h * f * f;
  if (FDetailBytes + count * sizeof(TColor32) > kMaxDetailBytes) {
    for (auto& m : FMips)
      if (m) m->Detail = {};
    FDetailBytes = 0;
  }
  const TColor32* px = UnpackSprite(P, K);
  if (!px) return nullptr;
  std::vector<TColor32> out(count);
  const int W = w * f, H = h * f, W0 = w0 * f, H0 = h0 * f;
  const Bitmap32& fitted = FDetailFitted;
  const Bitmap32& detailed = FDetailPicture;
  for (int y = 0; y < H; ++y) {
    const TColor32* line = px + static_cast<std::size_t>(y / f) * w;
    TColor32* o = out.data() + static_cast<std::size_t>(y) * W;
    for (int x = 0; x < W; ++x) {
      const TColor32 s = line[x / f];
      // The point of the unturned piece this pixel shows (quarter turns clockwise).
      int u, v;
      switch (K) {
        case 0: u = x, v = y; break;
        case 1: u = y, v = H0 - 1 - x; break;
        case 2: u = W0 - 1 - x, v = H0 - 1 - y; break;
        default: u = W0 - 1 - y, v = x; break;
      }
      const int px1 = P.HomeX + u / f, py1 = P.HomeY + v / f;
      // A pixel that is the picture's own (inside the piece, away from its edge and bevel) takes
      // the sharper picture; everything else keeps the piece's pixel, enlarged.
      if (px1 >= 0 && py1 >= 0 && px1 < fitted.Width() && py1 < fitted.Height() && fitted.Pixel(px1, py1) == s)
        o[x] = detailed.Pixel(P.HomeX * f + u, P.HomeY * f + v);
      else
        o[x] = s;
    }
  }
  FDetailBytes += count * sizeof(TColor32);
  mips->Detail[K] = std::move(out);
  return mips->Detail[K].data();
}

void TVnCustomJigsawBoard::DrawScaled(Bitmap32& Dst, TPoint Origin, TPiece& P, const TRect& Board, bool Shadow,
                                      std::uint8_t Master) {
  const double s = FPaintView.Scale;
  // Zoom 1 panned: the pixels as they are, only moved.
  if (s == 1.0 && FPaintView.OffsetX == std::floor(FPaintView.OffsetX) && FPaintView.OffsetY == std::floor(FPaintView.OffsetY)) {
    const TColor32* px = Shadow ? P.Shadows[P.Rotation & 3].data() : UnpackSprite(P, P.Rotation);
    if (px)
      BlendPixels(Dst, std::int64_t{Origin.X} + Board.Left + static_cast<std::int64_t>(FPaintView.OffsetX),
                  std::int64_t{Origin.Y} + Board.Top + static_cast<std::int64_t>(FPaintView.OffsetY), px, Board.Width(),
                  Board.Height(), Master);
    return;
  }
  // Reduced: the halved copy nearest in size to what is shown (at most 1.4 times off either way),
  // sampled nearest. The copies are smooth, so this is cheap and not aliased.
  int level = 0;
  if (s < 1.0) level = static_cast<int>(std::lround(std::log2(1.0 / s)));
  const TColor32* src = nullptr;
  int sw = 0, sh = 0;
  if (level > 0) {
    if (const TMipLevel* m = MipLevel(P, level, Shadow)) {
      src = m->Pixels.data();
      sw = m->W;
      sh = m->H;
    }
  }
  // Enlarged: the sharper copy where there is one (a scaled screen).
  if (!src && !Shadow && s > 1.0) {
    if (const TColor32* d = DetailSprite(P, P.Rotation)) {
      src = d;
      sw = Board.Width() * FDetailFactor;
      sh = Board.Height() * FDetailFactor;
    }
  }
  if (!src) {
    sw = Board.Width();
    sh = Board.Height();
    src = Shadow ? P.Shadows[P.Rotation & 3].data() : UnpackSprite(P, P.Rotation);
    if (!src) return;
  }
  const double x0 = Origin.X + Board.Left * s + FPaintView.OffsetX, y0 = Origin.Y + Board.Top * s + FPaintView.OffsetY;
  const double dw = Board.Width() * s, dh = Board.Height() * s;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  int dx0 = std::max(0, static_cast<int>(std::floor(x0))), dx1 = std::min(Dst.Width(), static_cast<int>(std::ceil(x0 + dw)));
  const int dy0 = std::max(0, static_cast<int>(std::floor(y0))), dy1 = std::min(Dst.Height(), static_cast<int>(std::ceil(y0 + dh)));
  if (dx0 >= dx1 || dy0 >= dy1) return;
  const double fx = sw / dw, fy = sh / dh;
  // Only the columns whose centres fall on the source.
  while (dx0 < dx1 && std::floor((dx0 + 0.5 - x0) * fx) < 0) ++dx0;
  while (dx1 > dx0 && std::floor((dx1 - 0.5 - x0) * fx) >= sw) --dx1;
  const int n = dx1 - dx0;
  if (n <= 0) return;
  FScaledLine.resize(static_cast<std::size_t>(n));
  FScaledColumns.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    FScaledColumns[i] = std::clamp(static_cast<std::int32_t>(std::floor((dx0 + i + 0.5 - x0) * fx)), 0, sw - 1);
  for (int y = dy0; y < dy1; ++y) {
    const int sy = static_cast<int>(std::floor((y + 0.5 - y0) * fy));
    if (sy < 0 || sy >= sh) continue;
    const TColor32* row = src + static_cast<std::size_t>(sy) * sw;
    for (int i = 0; i < n; ++i) FScaledLine[i] = row[FScaledColumns[i]];
    BlendLine(FScaledLine.data(), Dst.ScanLine(y) + dx0, static_cast<std::size_t>(n), Master);
  }
}

}  // namespace tessellon
