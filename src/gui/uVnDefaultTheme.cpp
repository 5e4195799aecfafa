#include "gui/uVnDefaultTheme.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tessellon {

namespace {

// --- drawing helpers: shapes are signed distances, pictures are supersampled 4 x 4 ---------------

struct TRgba {
  double R = 0, G = 0, B = 0, A = 0;  // 0..1, not premultiplied
};

TRgba Rgb(std::uint32_t Hex, double A = 1.0) {
  return {((Hex >> 16) & 0xFF) / 255.0, ((Hex >> 8) & 0xFF) / 255.0, (Hex & 0xFF) / 255.0, A};
}

TRgba Mix(const TRgba& X, const TRgba& Y, double T) {
  return {X.R + (Y.R - X.R) * T, X.G + (Y.G - X.G) * T, X.B + (Y.B - X.B) * T, X.A + (Y.A - X.A) * T};
}

// Source-over of Top onto Under.
TRgba Over(const TRgba& Top, const TRgba& Under) {
  const double a = Top.A + Under.A * (1 - Top.A);
  if (a <= 0) return {};
  auto ch = [&](double t, double u) { return (t * Top.A + u * Under.A * (1 - Top.A)) / a; };
  return {ch(Top.R, Under.R), ch(Top.G, Under.G), ch(Top.B, Under.B), a};
}

using TShader = std::function<TRgba(double X, double Y)>;

// Each pixel averages 16 samples of Shade (premultiplied), so curves and diagonals come out smooth.
Bitmap32 Render(int W, int H, const TShader& Shade) {
  Bitmap32 bmp(W, H);
  constexpr int kSub = 4;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          const TRgba c = Shade(x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub);
          r += c.R * c.A;
          g += c.G * c.A;
          b += c.B * c.A;
          a += c.A;
        }
      if (a <= 0) continue;
      auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L)); };
      bmp.SetPixel(x, y, Color32(byte(r / a), byte(g / a), byte(b / a), byte(a / (kSub * kSub))));
    }
  return bmp;
}

// Distance from (X, Y) to the outline of the rectangle (0, 0, W, H) whose top corners are
// rounded by RTop and bottom corners by RBottom; positive inside.
double RoundRectDistance(double X, double Y, double W, double H, double RTop, double RBottom) {
  const double r = Y < H / 2 ? RTop : RBottom;
  const double cx = X < W / 2 ? r : W - r;
  const double cy = Y < H / 2 ? r : H - r;
  const bool inCornerX = X < W / 2 ? X < cx : X > cx;
  const bool inCornerY = Y < H / 2 ? Y < cy : Y > cy;
  if (r > 0 && inCornerX && inCornerY) return r - std::hypot(X - cx, Y - cy);
  return std::min({X, Y, W - X, H - Y});
}

// Distance from a point to the segment (X1, Y1)-(X2, Y2).
double SegmentDistance(double X, double Y, double X1, double Y1, double X2, double Y2) {
  const double dx = X2 - X1, dy = Y2 - Y1;
  const double len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((X - X1) * dx + (Y - Y1) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(X - (X1 + t * dx), Y - (Y1 + t * dy));
}

// Rows Top..Top+Rows-1 and columns Cols (in order) of Src as a new picture.
Bitmap32 Cut(const Bitmap32& Src, const std::vector<int>& Cols, int Top, int Rows) {
  Bitmap32 out(static_cast<int>(Cols.size()), Rows);
  for (int y = 0; y < Rows; ++y)
    for (std::size_t i = 0; i < Cols.size(); ++i) out.SetPixel(int(i), y, Src.Pixel(Cols[i], Top + y));
  return out;
}

std::vector<int> Range(int From, int Count) {
  std::vector<int> v(static_cast<std::size_t>(Count));
  for (int i = 0; i < Count; ++i) v[std::size_t(i)] = From + i;
  return v;
}

// --- the window --------------------------------------------------------------------------------

constexpr int kModel = 64;        // the model window the frame images are cut from
constexpr int kTopRadius = 7;     // rounded caption corners
constexpr int kBottomRadius = 5;  // rounded bottom corners
constexpr int kCapWidth = 8;      // caps of the caption bar
constexpr int kTile = 8;          // middle tiles

TRgba WindowShade(double X, double Y) {
  const double d = RoundRectDistance(X, Y, kModel, kModel, kTopRadius, kBottomRadius);
  if (d < 0) return {};
  const bool caption = Y < kDefaultCaptionHeight;
  if (d < 1) return caption ? Rgb(0x2B5896) : Rgb(0x7A8CA5);
  if (caption) {
    const int row = static_cast<int>(Y);
    if (row == kDefaultCaptionHeight - 1) return Rgb(0x2F5E9E);  // line under the caption
    const TRgba top = Rgb(0x7DB1EC), bottom = Rgb(0x3F78C8);
    TRgba c = Mix(top, bottom, std::clamp((Y - 1) / (kDefaultCaptionHeight - 2), 0.0, 1.0));
    if (d < 2) c = Over(Rgb(0xFFFFFF, 0.35), c);  // soft inner highlight along the rim
    return c;
  }
  // Side and bottom borders: a light face between the outline and a fine inner line.
  const double inner = kDefaultBorderWidth - 1;
  const bool innerLine = (X >= inner && X < inner + 1 && Y < kModel - inner) ||
                         (X >= kModel - inner - 1 && X < kModel - inner && Y < kModel - inner) ||
                         (Y >= kModel - inner - 1 && Y < kModel - inner && X >= inner && X < kModel - inner);
  if (innerLine) return Rgb(0xB7C3D3);
  if (d < 2) return Rgb(0xF7F9FC);
  return Rgb(0xE1E7EF);
}

// --- caption buttons ---------------------------------------------------------------------------

enum TGlyph { gClose, gMaximise, gMinimise, gRestore, gHelp };
enum TState { sNormal, sInactive, sHover, sPressed, sDisabled };

// Distance-based glyphs, centred in a 19 x 19 cell; < 0 means inside the stroke.
double GlyphDistance(TGlyph G, double X, double Y) {
  constexpr double c = kDefaultCaptionButtonSize / 2.0;
  constexpr double half = 0.85;  // half the stroke width
  switch (G) {
    case gClose:
      return std::min(SegmentDistance(X, Y, c - 3.5, c - 3.5, c + 3.5, c + 3.5),
                      SegmentDistance(X, Y, c + 3.5, c - 3.5, c - 3.5, c + 3.5)) -
             half;
    case gMaximise: {
      const double box = std::abs(RoundRectDistance(X - (c - 4), Y - (c - 4), 8, 8, 0, 0)) - 0.6;
      const double bar = (X > c - 4 && X < c + 4 && Y > c - 4 && Y < c - 2.4) ? -1.0 : 1.0;
      return std::min(box, bar);
    }
    case gMinimise:
      return SegmentDistance(X, Y, c - 4, c + 3.5, c + 4, c + 3.5) - half;
    case gRestore: {
      const double back = std::abs(RoundRectDistance(X - (c - 2), Y - (c - 5), 7, 7, 0, 0)) - 0.6;
      const double front = std::abs(RoundRectDistance(X - (c - 5), Y - (c - 2), 7, 7, 0, 0)) - 0.6;
      const bool underFront = X > c - 5 && X < c + 2 && Y > c - 2 && Y < c + 5;
      return underFront ? front : std::min(front, back);
    }
    case gHelp: {
      // A question mark: an arc, a short stem and a dot.
      const double r = std::hypot(X - c, Y - (c - 2));
      const double angle = std::atan2(Y - (c - 2), X - c);
      const double arc = (angle < 1.2 || angle > 2.6) ? std::abs(r - 3) - half : 9.0;
      const double stem = SegmentDistance(X, Y, c + 0.2, c + 1, c, c + 2.5) - half;
      const double dot = std::hypot(X - c, Y - (c + 5)) - 1.1;
      return std::min({arc, stem, dot});
    }
  }
  return 9.0;
}

TRgba CaptionButtonShade(TGlyph G, TState S, double X, double Y) {
  const double size = kDefaultCaptionButtonSize;
  const double d = RoundRectDistance(X, Y, size, size, 4, 4);
  TRgba c;
  if (d >= 0) {
    const double t = Y / size;
    TRgba face, rim;
    const bool close = G == gClose;
    switch (S) {
      case sNormal:
        face = Mix(Rgb(0xFFFFFF, 0.30), Rgb(0xFFFFFF, 0.12), t);
        rim = Rgb(0xFFFFFF, 0.55);
        break;
      case sInactive:
        face = Rgb(0xFFFFFF, 0.10);
        rim = Rgb(0xFFFFFF, 0.30);
        break;
      case sHover:
        face = close ? Mix(Rgb(0xF07A6A), Rgb(0xD2412F), t) : Mix(Rgb(0xFFFFFF, 0.55), Rgb(0xFFFFFF, 0.30), t);
        rim = close ? Rgb(0x9E2B1E) : Rgb(0xFFFFFF, 0.85);
        break;
      case sPressed:
        face = close ? Mix(Rgb(0xA82E21), Rgb(0xC9473A), t) : Mix(Rgb(0x1F4A86, 0.75), Rgb(0x2E5E9E, 0.60), t);
        rim = close ? Rgb(0x7D1F15) : Rgb(0x183A6B, 0.9);
        break;
      case sDisabled:
        face = Rgb(0xFFFFFF, 0.08);
        rim = Rgb(0xFFFFFF, 0.20);
        break;
    }
    c = d < 1 ? rim : face;
  }
  // The pressed glyph sits one pixel lower and right, as if pushed in.
  const double shift = S == sPressed ? 0.6 : 0.0;
  if (GlyphDistance(G, X - shift, Y - shift) < 0) {
    const double alpha = S == sDisabled ? 0.35 : S == sInactive ? 0.65 : 1.0;
    c = Over(Rgb(0xFFFFFF, alpha), c);
  }
  return c;
}

// --- push button -------------------------------------------------------------------------------

constexpr int kButtonCellW = 20;
constexpr int kButtonCellH = 15;

TRgba ButtonShade(TState S, double X, double Y) {
  const double d = RoundRectDistance(X, Y, kButtonCellW, kButtonCellH, 4, 4);
  if (d < 0) return {};
  TRgba outline, face, light, shade;
  switch (S) {
    case sHover:
      outline = Rgb(0x4A86D4), face = Rgb(0xEAF3FE), light = Rgb(0xFFFFFF), shade = Rgb(0xCBDDF3);
      break;
    case sPressed:
      outline = Rgb(0x3A6BAA), face = Rgb(0xD3E1F3), light = Rgb(0xBACDE6), shade = Rgb(0xE2EBF7);
      break;
    default:
      outline = Rgb(0x8C9AAE), face = Rgb(0xF4F6F9), light = Rgb(0xFFFFFF), shade = Rgb(0xD9DFE7);
      break;
  }
  if (d < 1) return outline;
  // The shading lives in the top and bottom borders only: the side edges are tiled vertically
  // and the centre stretched, so the rows between must be alike.
  const double b = kDefaultBorderWidth;
  if (Y < b) return Mix(light, face, std::clamp((Y - 1) / (b - 1), 0.0, 1.0));
  if (Y >= kButtonCellH - b) return Mix(face, shade, std::clamp((Y - (kButtonCellH - b)) / (b - 1), 0.0, 1.0));
  return face;
}

TVnThemeBitmapItem& AddItem(TVnThemeBitmapCollection& Theme, const char* Name, std::uint8_t SplitType,
                            const Bitmap32& Image) {
  TVnThemeBitmapItem& item = Theme.Add();
  item.SkinName = Name;
  item.SplitType = SplitType;
  item.MutableBitmap() = Image;
  item.Width = Image.Width();
  item.Height = Image.Height();
  return item;
}

}  // namespace

void AddDefaultThemeItems(TVnThemeBitmapCollection& Theme) {
  const Bitmap32 model = Render(kModel, kModel, WindowShade);
  const int mid = kModel / 2 - kTile / 2;  // a stretch of the model whose rows/columns are alike
  const int bw = kDefaultBorderWidth;
  Theme.BeginUpdate();

  std::vector<int> cols = Range(0, kCapWidth);
  for (int c : Range(mid, kTile)) cols.push_back(c);
  for (int c : Range(kModel - kCapWidth, kCapWidth)) cols.push_back(c);
  TVnThemeBitmapItem& top = AddItem(Theme, "window_top", kSplitHorizontal, Cut(model, cols, 0, kDefaultCaptionHeight));
  top.Left = kCapWidth;
  top.Right = kCapWidth;

  // Side borders: a top part, a middle tile, and the bottom part with the rounded corner.
  constexpr int kSideTop = 4, kSideBottom = 8;
  auto side = [&](const char* Name, int FirstCol) {
    Bitmap32 img(bw, kSideTop + kTile + kSideBottom);
    img.Draw(0, 0, Cut(model, Range(FirstCol, bw), kDefaultCaptionHeight, kSideTop));
    img.Draw(0, kSideTop, Cut(model, Range(FirstCol, bw), mid, kTile));
    img.Draw(0, kSideTop + kTile, Cut(model, Range(FirstCol, bw), kModel - kSideBottom, kSideBottom));
    TVnThemeBitmapItem& item = AddItem(Theme, Name, kSplitVertical, img);
    item.Top = kSideTop;
    item.Bottom = kSideBottom;
  };
  side("window_left", 0);
  side("window_right", kModel - bw);

  // The bottom run ends one right cap before the right border, so the right cap is as wide as
  // that border; the corners themselves belong to the side pieces.
  TVnThemeBitmapItem& bottom =
      AddItem(Theme, "window_bottom", kSplitHorizontal, Cut(model, Range(mid - bw, 2 * bw + kTile), kModel - bw, bw));
  bottom.Left = bw;
  bottom.Right = bw;

  AddItem(Theme, "window_background", kSplitWhole, Render(16, 64, [](double, double Y) {
            return Mix(Rgb(0xF8FAFC), Rgb(0xEBEFF4), Y / 64);
          }));

  constexpr int kCell = kDefaultCaptionButtonSize;
  Bitmap32 buttons(5 * kCell, 5 * kCell);
  for (int g = 0; g < 5; ++g)
    for (int s = 0; s < 5; ++s)
      buttons.Draw(s * kCell, g * kCell, Render(kCell, kCell, [g, s](double X, double Y) {
                     return CaptionButtonShade(TGlyph(g), TState(s), X, Y);
                   }));
  TVnThemeBitmapItem& grid = AddItem(Theme, "window_buttons", kSplitGrid25, buttons);
  grid.Width = kCell;
  grid.Height = kCell;

  // Normal, hover and pressed cells side by side; the skin draws the first.
  Bitmap32 button(3 * kButtonCellW, kButtonCellH);
  const TState states[3] = {sNormal, sHover, sPressed};
  for (int i = 0; i < 3; ++i)
    button.Draw(i * kButtonCellW, 0,
                Render(kButtonCellW, kButtonCellH, [s = states[i]](double X, double Y) { return ButtonShade(s, X, Y); }));
  TVnThemeBitmapItem& push = AddItem(Theme, "button", kSplitFrame13, button);
  push.Width = kButtonCellW;
  push.Height = kButtonCellH;
  push.Border = bw;

  for (int i = 0; i < Theme.Count(); ++i) Theme.Item(i).SplitBitmap();
  Theme.EndUpdate();
}

}  // namespace tessellon
