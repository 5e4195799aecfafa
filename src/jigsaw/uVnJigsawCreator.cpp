/*
 * Loads a compressed library of piece-edge templates, checks it, fits a picture to a grid of one
 * of its cell sizes, and renders each piece by laying the templates' run-length masks over the
 * picture. Loading runs LoadFromStream, then LoadFromBody, then Validate. Fitting runs FitPicture,
 * which asks ComputeFit (by difficulty band) or ComputeBigFit (toward a piece count) and passes
 * the result to ApplyFit; ApplyFit fills FittedPicture and SizeSet, which Columns, Rows and the
 * piece code then read. BuildPieces draws a shared template for every inner edge and records each
 * piece's home, RestorePieces rebuilds the same from saved sides, and RenderPiece with
 * DrawTemplateSide paints one piece. ReduceTemplateLibrary writes back, in the layout
 * LoadFromStream reads, only the size sets that some picture size needs.
 */
#include "jigsaw/uVnJigsawCreator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Blend.h"
#include "core/SystemColors.h"
#include "data/uVnStreamFunc.h"
#include "jigsaw/uVnDifficulty.h"
#include "services/uVnConfig.h"

namespace tessellon {

namespace {

// Kinds that follow a short run count: kKeep leaves the picture's pixels, kOutline paints the
// outline over them, and kFringe carries one alpha byte per pixel.
constexpr std::uint8_t kKeep = 0x00;
constexpr std::uint8_t kOutline = 0xD0;
constexpr std::uint8_t kFringe = 0xD1;
// Fitting sweeps before a library is declared unable to fit the picture.
constexpr int kMaxSweeps = 24;

// std::nearbyint rounds under the current rounding mode, ties to even by default: 2.5 gives 2 and
// 3.5 gives 4.
std::int64_t RoundEven(double V) { return static_cast<std::int64_t>(std::nearbyint(V)); }

// Every load and validation failure goes through here, so callers see one exception type with one
// prefix.
[[noreturn]] void Bad(const std::string& Why) { throw ETemplateLibraryError("Invalid template library: " + Why); }

// Walks one mask, checking that it describes exactly Height rows of Width pixels.
void CheckMask(const std::vector<std::uint8_t>& Mask, int Width, int Height) {
  std::size_t p = 0;
  for (int row = 0; row < Height; ++row) {
    int column = 0;
    while (column < Width) {
      if (p >= Mask.size()) Bad("a mask ends early");
      const std::uint8_t c = Mask[p++];
      int n;
      std::size_t extra = 0;
      // Run byte c: 0..64 is a run of c pixels followed by a kind byte (plus c value bytes for
      // kFringe); 65..128 and 129..192 are runs of c-64 or c-128 pixels with one value byte each;
      // above 192 is a run of c-192 pixels with no data.
      if (c <= 64) {
        n = c;
        if (p >= Mask.size()) Bad("a mask ends early");
        const std::uint8_t kind = Mask[p++];
        if (kind == kFringe) extra = static_cast<std::size_t>(n);
        else if (kind != kKeep && kind != kOutline) Bad("unknown pixel kind in a mask");
      } else if (c <= 192) {
        n = c <= 128 ? c - 64 : c - 128;
        extra = static_cast<std::size_t>(n);
      } else {
        n = c - 192;
      }
      // Comparing with Mask.size() - p cannot overflow, since p is never past the end at this
      // point.
      if (extra > Mask.size() - p) Bad("a mask ends early");
      p += extra;
      column += n;
      // Runs may not cross a row end, so each row must close exactly at Width; in a 64-wide row,
      // runs of 30 and 40 reach 70 and fail.
      if (column > Width) Bad("a mask row is wider than its template");
    }
  }
}

// How a big fit makes a GridW x GridH grid of a W x H picture: the centre cut out at the picture's
// own size when that loses little (no resampling at all), otherwise the picture scaled down until
// the grid covers it on one side and cut on the other. Crop is the part of the (scaled) picture lost.
struct TBigCut {
  // Scale is applied to the picture before the grid is cut from it; 1 means the pixels are used as
  // they are.
  double Scale;
  double Crop;
};
TBigCut BigCut(double W, double H, double GridW, double GridH) {
  const double kept = GridW * GridH / (W * H);
  if (GridW <= W && GridH <= H && 1.0 - kept <= kBigFitMaxCrop) return {1.0, 1.0 - kept};
  const double scale = std::max(GridW / W, GridH / H);
  return {scale, 1.0 - kept / (scale * scale)};
}

}  // namespace

// A band out of range gives {0, 0}; otherwise the band's bounds on the piece count, which
// ComputeFit compares with columns times rows.
std::pair<std::int32_t, std::int32_t> DifficultyRange(int Difficulty) {
  if (Difficulty < 0 || Difficulty >= kDifficultyCount) return {0, 0};
  const TPieceCountRange& grid = kDifficultyBands[static_cast<std::size_t>(Difficulty)].Grid;
  return {grid.Min, grid.Max};
}

TColor32 WinColorToColor32(std::int32_t Color) { return ColorToColor32(Color); }

// --- the library ---------------------------------------------------------------------------------

void TVnJigsawPieceCollection::LoadFromFile(const std::string& FileName) {
  TFileStream file(FileName, TFileMode::fmOpenRead);
  LoadFromStream(file);
}

void TVnJigsawPieceCollection::LoadFromStream(TStream& Source) {
  // The block is an Int32 length followed by that many compressed bytes; the length is checked
  // against what the stream still holds before anything is allocated.
  std::int32_t size;
  try {
    size = StreamFunc().ReadInteger(Source);
  } catch (const EReadError&) {
    Bad("the block is cut short");
  }
  if (size <= 0 || size > Source.Remaining()) Bad("the block is cut short");
  TMemoryStream packed;
  packed.Bytes().resize(static_cast<std::size_t>(size));
  Source.ReadBuffer(packed.Memory(), size);
  TMemoryStream body;
  // A body that fails to inflate is reported as a library error, like every other malformed input.
  if (!StreamFunc().DecompressStream(packed, body, 64 << 20)) Bad("the body does not inflate");
  LoadFromBody(body.Bytes());
}

// Sizes and Templates are replaced by the body's contents; a read past the end surfaces as
// EReadError and becomes the "cut short" error, and Validate runs last so a library that parses
// but breaks a rule is refused.
void TVnJigsawPieceCollection::LoadFromBody(const std::vector<std::uint8_t>& Body) {
  TMemoryStream s(Body);
  const auto& f = StreamFunc();
  Sizes.clear();
  Templates.clear();
  try {
    const int sets = f.ReadByte(s);
    for (int i = 0; i < sets; ++i) {
      // The width goes into its own variable first because the evaluation order of function
      // arguments is unspecified, and the width byte must be read before the height byte.
      const std::uint8_t w = f.ReadByte(s);
      Sizes.emplace_back(w, f.ReadByte(s));
    }
    const int count = f.ReadWord(s);
    // Even a template with empty masks takes seven bytes, so a count needing more than the stream
    // holds is refused before resize allocates it.
    if (std::int64_t(count) * 7 > s.Remaining()) Bad("more templates than the block holds");
    Templates.resize(static_cast<std::size_t>(count));
    for (TVnPieceTemplate& t : Templates) {
      t.Width = f.ReadByte(s);
      t.Height = f.ReadByte(s);
      for (auto& mask : t.Masks) {
        const std::uint16_t length = f.ReadWord(s);
        if (length > s.Remaining()) Bad("a mask ends early");
        mask.resize(length);
        if (length) s.ReadBuffer(mask.data(), length);
      }
      // The top bit holds the orientation and the low seven bits the size-set index, so at most
      // 128 sets can be addressed.
      const std::uint8_t flags = f.ReadByte(s);
      t.Vertical = (flags & 0x80) != 0;
      t.SetIndex = flags & 0x7F;
    }
  } catch (const EReadError&) {
    Bad("the block is cut short");
  }
  Validate();
}

void TVnJigsawPieceCollection::Validate() const {
  // Per size set, whether a horizontal ([0]) and a vertical ([1]) template was seen.
  std::vector<std::array<bool, 2>> has(Sizes.size(), {false, false});
  for (const TVnPieceTemplate& t : Templates) {
    if (t.SetIndex >= Sizes.size()) Bad("a template names a size set that does not exist");
    const auto [pw, ph] = Sizes[t.SetIndex];
    // A template must fill its side of the cell exactly, and its extent across the edge is shared
    // half and half by the two pieces.
    if (!t.Vertical && (t.Width != pw || t.Height % 2 != 0)) Bad("a horizontal template does not fit its cell");
    // Example: for a 40 x 40 set, a horizontal template must be 40 wide with an even height such
    // as 18, putting 9 rows on each side of the edge; a vertical one must be 40 high with an even
    // width.
    if (t.Vertical && (t.Height != ph || t.Width % 2 != 0)) Bad("a vertical template does not fit its cell");
    for (const auto& mask : t.Masks) CheckMask(mask, t.Width, t.Height);
    has[t.SetIndex][t.Vertical ? 1 : 0] = true;
  }
  for (std::size_t i = 0; i < Sizes.size(); ++i) {
    if (Sizes[i].first == 0 || Sizes[i].second == 0) continue;  // never chosen by the fitting
    // Sets with both sides nonzero need both orientations, because BuildPieces draws a horizontal
    // template for each inner row edge and a vertical one for each inner column edge.
    if (!has[i][0] || !has[i][1]) Bad("size set " + std::to_string(i) + " lacks templates of one orientation");
  }
}

// --- fitting --------------------------------------------------------------------------------------

std::uint16_t TVnJigsawPieceCollection::Columns() const {
  // SizeSet is -1 until ApplyFit succeeds; after that FittedPicture is a whole number of cells, so
  // the rounding only absorbs floating error.
  if (SizeSet < 0) return 0;
  return static_cast<std::uint16_t>(RoundEven(double(FittedPicture.Width()) / Sizes[SizeSet].first));
}

std::uint16_t TVnJigsawPieceCollection::Rows() const {
  if (SizeSet < 0) return 0;
  return static_cast<std::uint16_t>(RoundEven(double(FittedPicture.Height()) / Sizes[SizeSet].second));
}

TVnJigsawPieceCollection::TFit TVnJigsawPieceCollection::ComputeFit(int PictureWidth, int PictureHeight) const {
  TFit fit;
  std::uint16_t W = static_cast<std::uint16_t>(PictureWidth);
  std::uint16_t H = static_cast<std::uint16_t>(PictureHeight);
  // Shrinks both sides by 2.5% per step, keeping the aspect, until they are within MaxWidth and
  // MaxHeight.
  while (W > MaxWidth || H > MaxHeight) {
    W = static_cast<std::uint16_t>(RoundEven(W * 0.975));
    H = static_cast<std::uint16_t>(RoundEven(H * 0.975));
  }
  // A 0 x 0 size has no fit, and the default fit is returned.
  if (W + H == 0) return fit;
  const auto [minPieces, maxPieces] = DifficultyRange(Difficulty);
  std::int32_t sizeSet = -1;
  std::int64_t gridW = 0, gridH = 0;
  std::uint16_t best = 65535;
  // Each sweep scans scale factors over every set; if no set gives a piece count inside the band,
  // the size is enlarged and the sweep repeats, up to kMaxSweeps times.
  for (int sweep = 0; sizeSet == -1; ++sweep) {
    if (sweep == kMaxSweeps) return fit;
    best = 65535;
    float f = 1.0f;
    float step = -0.025f;
    // f first runs down from 1.0 in steps of 0.025 until f * 10 rounds below 3 (about 0.25), then
    // restarts at 1.0 and runs up toward 2.0; a zero error ends the scan early.
    while (f < 2.0f && best > 0) {
      const std::int64_t ws = RoundEven(double(W) * double(f));
      const std::int64_t hs = RoundEven(double(H) * double(f));
      for (std::size_t i = 0; i < Sizes.size(); ++i) {
        const int pw = Sizes[i].first;
        const int ph = Sizes[i].second;
        if (pw <= 0 || ph <= 0) continue;
        const auto cols = static_cast<std::uint16_t>(RoundEven(double(ws) / pw));
        const auto rows = static_cast<std::uint16_t>(RoundEven(double(hs) / ph));
        const auto n = static_cast<std::uint16_t>(cols * rows);
        // Example: 640 x 480 with 40 x 40 cells at f = 1 gives 16 x 12 = 192 pieces, which is
        // taken only if the band admits 192.
        if (n < minPieces || n > maxPieces) continue;
        // err compares the scaled size's area with the shrunk size's area, so at f = 1 it is 0 and
        // the first in-band set is always taken; best then holds the area error of the rounded
        // grid, which later candidates must beat.
        const std::int64_t err = std::llabs(ws * hs - std::int64_t(W) * H);
        if (err < best) {
          sizeSet = static_cast<std::int32_t>(i);
          gridW = std::int64_t(cols) * pw;
          gridH = std::int64_t(rows) * ph;
          // In the 640 x 480 example the grid is exactly 640 x 480, so best becomes 0 and the scan
          // stops.
          best = static_cast<std::uint16_t>(std::llabs(gridW * gridH - std::int64_t(W) * H));
        }
      }
      f = f + step;
      if (step < 0 && RoundEven(double(f) * 10) < 3) {
        step = 0.025f;
        f = 1.0f;
      }
    }
    if (sizeSet == -1) {
      // When no set fits, a size with a side of at most 640 or 480 doubles (it needs more cells),
      // a larger one drops to 640 x 480, and the sweep runs again.
      if (W <= 640 || H <= 480) {
        W = static_cast<std::uint16_t>(W * 2);
        H = static_cast<std::uint16_t>(H * 2);
      } else {
        W = 640;
        H = 480;
      }
    }
  }
  fit.SizeSet = sizeSet;
  fit.Width = static_cast<int>(gridW);
  fit.Height = static_cast<int>(gridH);
  // Exact means the grid equals the unshrunk picture, so ApplyFit copies it without resampling.
  fit.Exact = best == 0 && gridW == PictureWidth && gridH == PictureHeight;
  return fit;
}

TVnJigsawPieceCollection::TFit TVnJigsawPieceCollection::GridFit(int PictureWidth, int PictureHeight, int Set,
                                                                  int Columns, int Rows) const {
  TFit fit;
  // Unknown sets, empty grids and zero-sized cells return the untouched default fit.
  if (Set < 0 || static_cast<std::size_t>(Set) >= Sizes.size() || Columns <= 0 || Rows <= 0) return fit;
  const int pw = Sizes[static_cast<std::size_t>(Set)].first;
  const int ph = Sizes[static_cast<std::size_t>(Set)].second;
  if (pw <= 0 || ph <= 0) return fit;
  const std::int64_t gw = std::int64_t(Columns) * pw, gh = std::int64_t(Rows) * ph;
  // Never larger than the picture: a big game's pieces are the picture's own pixels or fewer.
  if (gw > PictureWidth || gh > PictureHeight || Columns > 65535 || Rows > 65535) return fit;
  fit.SizeSet = Set;
  fit.Width = static_cast<int>(gw);
  fit.Height = static_cast<int>(gh);
  fit.Exact = gw == PictureWidth && gh == PictureHeight;
  // Any grid smaller than the picture is marked Crop, which sends ApplyFit through BigFitSource.
  fit.Crop = !fit.Exact;
  return fit;
}

TVnJigsawPieceCollection::TFit TVnJigsawPieceCollection::ComputeBigFit(int PictureWidth, int PictureHeight,
                                                                     int Target) const {
  TFit best;
  if (PictureWidth <= 0 || PictureHeight <= 0 || Target <= 0) return best;
  const double W = PictureWidth, H = PictureHeight;
  // slack is the allowed miss in pieces, kBigFitTolerance taken as a fraction of Target.
  const double slack = Target * kBigFitTolerance;
  double bestCost = 0, bestCrop = 0;
  for (std::size_t i = 0; i < Sizes.size(); ++i) {
    const int pw = Sizes[i].first, ph = Sizes[i].second;
    if (pw <= 0 || ph <= 0) continue;
    const int maxC = PictureWidth / pw, maxR = PictureHeight / ph;
    if (maxC == 0 || maxR == 0) continue;
    // Rows follow the columns so that the cells keep the picture's aspect; the count then grows
    // with the square of the columns, so the candidates lie within the tolerance around the ideal.
    const double aspect = (H * pw) / (W * ph);
    // Worked case: 1200 x 800 with 40 x 40 cells and Target 600 gives aspect 0.667 and ideal
    // sqrt(900) = 30; c = 30, r = 20 is 600 pieces on a 1200 x 800 grid, with crop 0 and cost 0.
    const double ideal = std::sqrt(Target / aspect);
    const int lo = std::max(1, static_cast<int>(std::floor(ideal * (1 - kBigFitTolerance))) - 1);
    const int hi = std::min(maxC, static_cast<int>(std::ceil(ideal * (1 + kBigFitTolerance))) + 1);
    for (int c = lo; c <= hi; ++c) {
      // r0 keeps the grid's aspect near the picture's; r0 - 1 and r0 + 1 are tried too, capped at
      // maxR, as c is at maxC, so the grid never exceeds the picture.
      const int r0 = static_cast<int>(std::lround(c * aspect));
      for (int r = std::max(1, r0 - 1); r <= std::min(maxR, r0 + 1); ++r) {
        const std::int64_t n = std::int64_t(c) * r;
        const std::int64_t miss = std::llabs(n - Target);
        if (static_cast<double>(miss) > slack) continue;
        const auto [scale, crop] = BigCut(W, H, double(c) * pw, double(r) * ph);
        if (crop > kBigFitMaxCrop) continue;
        // A tenth fewer pieces than asked weighs as much as a tenth of the picture's size lost.
        const double cost = static_cast<double>(miss) / Target + (1.0 - scale);
        // Lower cost wins; on equal cost the smaller crop wins, and on a tie in both the first one
        // found stays.
        if (best.SizeSet >= 0 && (cost > bestCost || (cost == bestCost && crop >= bestCrop))) continue;
        best = GridFit(PictureWidth, PictureHeight, static_cast<int>(i), c, r);
        bestCost = cost;
        bestCrop = crop;
      }
    }
  }
  return best;
}

// SizeSet is cleared first, so an empty picture, or an ApplyFit that throws, leaves no fit.
void TVnJigsawPieceCollection::FitPicture() {
  SizeSet = -1;
  if (Picture.Width() + Picture.Height() == 0) return;
  ApplyFit(TargetPieces > 0 ? ComputeBigFit(Picture.Width(), Picture.Height(), TargetPieces)
                            : ComputeFit(Picture.Width(), Picture.Height()));
}

void TVnJigsawPieceCollection::ApplyFit(const TFit& Fit) {
  SizeSet = -1;
  if (Fit.SizeSet < 0 || Fit.Width <= 0 || Fit.Height <= 0) {
    // In piece-count mode the message names the picture size and the count asked for; otherwise
    // the library is blamed.
    if (TargetPieces > 0)
      throw ETemplateLibraryError("The picture (" + std::to_string(Picture.Width()) + " x " +
                                  std::to_string(Picture.Height()) + ") is too small for about " +
                                  std::to_string(TargetPieces) + " pieces");
    throw ETemplateLibraryError("Invalid template library: no size set fits the picture");
  }
  // FittedSource records which part of Picture the fitted picture shows; DetailedPicture later
  // resamples the same part.
  FittedSource = Picture.BoundsRect();
  if (Fit.Exact) {
    FittedPicture = Picture;
  } else if (Fit.Crop) {
    const TRect src = BigFitSource(Picture.Width(), Picture.Height(), Fit.Width, Fit.Height);
    FittedSource = src;
    const int sw = src.Right - src.Left, sh = src.Bottom - src.Top;
    // BigFitSource returns the grid's own size when BigCut needed no scaling, and then plain row
    // copies are enough.
    if (sw == Fit.Width && sh == Fit.Height) {
      // A cut to the grid's size needs no scaling at all.
      Bitmap32 cut(sw, sh);
      for (int y = 0; y < sh; ++y) {
        const TColor32* in = Picture.ScanLine(src.Top + y) + src.Left;
        std::copy(in, in + sw, cut.ScanLine(y));
      }
      FittedPicture = std::move(cut);
    } else {
      // Only the part shown is scaled, straight from the picture: no full-size copy on the way.
      FittedPicture.SetSize(Fit.Width, Fit.Height);
      StretchCopy(FittedPicture, Picture, src, TResampler::rsBilinear);
    }
  } else {
    FittedPicture.SetSize(Fit.Width, Fit.Height);
    StretchCopy(FittedPicture, Picture, TResampler::rsBilinear);
  }
  // SizeSet is set only after FittedPicture is built, so Columns and Rows return 0 if anything
  // above throws.
  SizeSet = Fit.SizeSet;
  FittedPicture.DrawMode = TDrawMode::dmOpaque;
}

Bitmap32 TVnJigsawPieceCollection::DetailedPicture(Bitmap32& Source, int Factor) const {
  const int w = FittedPicture.Width(), h = FittedPicture.Height();
  const TRect src = FittedSource;
  // Builds a picture Factor times the fitted size, resampled from the same region of Source that
  // the fitted picture came from; an empty bitmap means no detail.
  if (Factor < 2 || w <= 0 || h <= 0 || src.Left < 0 || src.Top < 0 || src.Right > Source.Width() ||
      src.Bottom > Source.Height() || src.IsEmpty())
    return {};
  // Less than a fifth more detail is not worth the memory.
  if (src.Width() * 5 < w * 6 && src.Height() * 5 < h * 6) return {};
  // Detail is also skipped when the region is under 1.2 times the fitted size on both sides (1100
  // source pixels for 1000 fitted: 5500 < 6000), or when a side would pass kMaxBitmapSide.
  const std::int64_t side = std::max<std::int64_t>(std::int64_t(w) * Factor, std::int64_t(h) * Factor);
  if (side > kMaxBitmapSide) return {};
  Bitmap32 out(w * Factor, h * Factor);
  StretchCopy(out, Source, src, TResampler::rsBilinear);
  out.DrawMode = TDrawMode::dmOpaque;
  return out;
}

TRect BigFitSource(int Width, int Height, int GridW, int GridH) {
  if (Width <= 0 || Height <= 0 || GridW <= 0 || GridH <= 0) return {0, 0, 0, 0};
  int sw = Width, sh = Height;
  // Same test as BigCut, so the cut agrees with the cost: a grid that needs no scaling is cut out
  // at its own size.
  if (GridW <= Width && GridH <= Height && BigCut(Width, Height, GridW, GridH).Scale == 1.0) {
    sw = GridW;
    sh = GridH;
  } else if (std::int64_t(GridW) * Height >= std::int64_t(GridH) * Width) {
    // The side the grid fills most decides the scale; the other side is cut to the grid's aspect.
    sh = static_cast<int>(std::min<std::int64_t>(Height, (std::int64_t(GridH) * Width + GridW / 2) / GridW));
  } else {
    // Example: 1000 x 800 with a 500 x 500 grid has 500 * 800 < 500 * 1000, so the full height
    // stays and sw = (500 * 800 + 250) / 500 = 800; the centred 800 x 800 region from x = 100 is
    // then scaled by 0.625.
    sw = static_cast<int>(std::min<std::int64_t>(Width, (std::int64_t(GridW) * Height + GridH / 2) / GridH));
  }
  sw = std::max(1, sw);
  sh = std::max(1, sh);
  const int left = (Width - sw) / 2, top = (Height - sh) / 2;
  return {left, top, left + sw, top + sh};
}

// Returns the indices into kBigChoices whose piece count this library can fit to a Width x Height
// picture, running the full ComputeBigFit for each.
std::vector<int> BigChoicesFor(const TVnJigsawPieceCollection& Library, int Width, int Height) {
  std::vector<int> out;
  for (int i = 0; i < kBigChoiceCount; ++i)
    if (Library.ComputeBigFit(Width, Height, kBigChoices[static_cast<std::size_t>(i)].Pieces).SizeSet >= 0)
      out.push_back(i);
  return out;
}

// --- pieces ----------------------------------------------------------------------------------------

int TVnJigsawPieceCollection::DrawTemplate(bool Vertical) {
  // Uniform over the templates of the chosen set and orientation: the same distribution as
  // drawing from the whole library until one fits, in bounded time.
  std::vector<int> candidates;
  for (std::size_t i = 0; i < Templates.size(); ++i)
    if (Templates[i].Vertical == Vertical && Templates[i].SetIndex == SizeSet) candidates.push_back(static_cast<int>(i));
  // Throws rather than loop when the set has no template of this orientation.
  if (candidates.empty()) Bad("the chosen size set has no template for every side");
  return candidates[static_cast<std::size_t>(StandardFunc().RandomInt(static_cast<int>(candidates.size())))];
}

// PieceItems.at throws std::out_of_range for an index past the pieces; the piece is drawn at its
// recorded home.
void TVnJigsawPieceCollection::RenderItem(std::size_t Index, Bitmap32& Dest) const {
  const TVnPuzzlePieceItem& item = PieceItems.at(Index);
  RenderPiece(FittedPicture, Dest, item.TopTemplate, item.RightTemplate, item.BottomTemplate, item.LeftTemplate,
              item.HomeX, item.HomeY);
}

void TVnJigsawPieceCollection::BuildPieces(bool Images) {
  const int C = Columns();
  const int R = Rows();
  PieceItems.clear();
  if (C == 0 || R == 0) return;
  // Pieces are row-major at index r * C + c, so the neighbour below is i + C and the one to the
  // right is i + 1.
  PieceItems.resize(static_cast<std::size_t>(R) * C);
  const int cw = CellWidth();
  const int ch = CellHeight();
  for (int r = 0; r < R; ++r) {
    int x = 0;
    for (int c = 0; c < C; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * C + c;
      TVnPuzzlePieceItem& item = PieceItems[i];
      // Outer edges stay flat (-1); each inner edge is drawn once, by the piece above or to the
      // left, and copied to the neighbour so both sides of the cut match. Because rows and columns
      // run in order, a piece's top and left were already set by earlier pieces.
      if (r == R - 1) {
        item.BottomTemplate = -1;
      } else if (item.BottomTemplate == -1) {
        item.BottomTemplate = DrawTemplate(false);
        PieceItems[i + C].TopTemplate = item.BottomTemplate;
      }
      if (c == C - 1) {
        item.RightTemplate = -1;
      } else if (item.RightTemplate == -1) {
        item.RightTemplate = DrawTemplate(true);
        PieceItems[i + 1].LeftTemplate = item.RightTemplate;
      }
      // The home moves up by half the top template, whose tab reaches above the cell.
      const int y = ch * r - (item.TopTemplate >= 0 ? TemplateHeight(item.TopTemplate) / 2 : 0);
      if (Images)
        RenderPiece(FittedPicture, item.Image, item.TopTemplate, item.RightTemplate, item.BottomTemplate,
                    item.LeftTemplate, x, y);
      item.HomeX = x;
      item.HomeY = y;
      // The next home is this cell's width plus this piece's left overhang minus the next piece's
      // left overhang (half this right template): cw 40, no left template and a right template 20
      // wide give 0 + 40 - 10 = 30, ten pixels left of the cell edge at 40.
      x += cw;
      if (item.LeftTemplate >= 0) x += TemplateWidth(item.LeftTemplate) / 2;
      if (item.RightTemplate >= 0) x -= TemplateWidth(item.RightTemplate) / 2;
    }
  }
}

void TVnJigsawPieceCollection::RestorePieces(const std::vector<std::array<std::int32_t, 6>>& SidesAndHomes,
                                             bool Images) {
  const int C = Columns();
  const int R = Rows();
  // Throws before PieceItems changes unless there is one saved entry per cell of the current grid.
  if (static_cast<std::int64_t>(SidesAndHomes.size()) != std::int64_t(C) * R)
    throw ETemplateLibraryError("The saved pieces do not match the grid");
  PieceItems.clear();
  PieceItems.resize(SidesAndHomes.size());
  const int count = static_cast<int>(Templates.size());
  for (std::size_t i = 0; i < SidesAndHomes.size(); ++i) {
    const auto& s = SidesAndHomes[i];
    TVnPuzzlePieceItem& item = PieceItems[i];
    // Saved sides are template index + 1 (left, top, right, bottom); an index the library lacks is flat.
    auto side = [&](std::int32_t v) { return v - 1 >= 0 && v - 1 < count ? v - 1 : -1; };
    // A saved 1 is template 0, and a saved 0 is a flat side.
    item.LeftTemplate = side(s[0]);
    item.TopTemplate = side(s[1]);
    item.RightTemplate = side(s[2]);
    item.BottomTemplate = side(s[3]);
    // Homes come from saved files: far outside any picture they are damage, not a layout.
    if (std::abs(s[4]) > kMaxBitmapSide || std::abs(s[5]) > kMaxBitmapSide)
      throw ETemplateLibraryError("The saved pieces do not match the grid");
    item.HomeX = s[4];
    item.HomeY = s[5];
    if (Images)
      RenderPiece(FittedPicture, item.Image, item.TopTemplate, item.RightTemplate, item.BottomTemplate,
                  item.LeftTemplate, item.HomeX, item.HomeY);
  }
}

void TVnJigsawPieceCollection::RenderPiece(const Bitmap32& Source, Bitmap32& Dest, int Top, int Right, int Bottom,
                                           int Left, int X, int Y) const {
  const int cw = CellWidth();
  const int ch = CellHeight();
  const int L = Left >= 0 ? TemplateWidth(Left) / 2 : 0;
  const int T = Top >= 0 ? TemplateHeight(Top) / 2 : 0;
  const int Rm = Right >= 0 ? TemplateWidth(Right) / 2 : 0;
  const int Bm = Bottom >= 0 ? TemplateHeight(Bottom) / 2 : 0;
  // The image is the cell plus half of each template's extent on its side; a 40 x 40 cell with
  // 20-wide left and right templates and none above or below is 60 x 40.
  Dest.SetSize(cw + L + Rm, ch + T + Bm);
  Dest.DrawMode = TDrawMode::dmBlend;
  Dest.MasterAlpha = 255;
  // The picture under the piece, unchanged (parts outside the picture stay transparent).
  for (int y = 0; y < Dest.Height(); ++y) {
    const int sy = Y + y;
    if (sy < 0 || sy >= Source.Height()) continue;
    // x0..x1 clips to both the image and the picture, so a home left of or past the picture copies
    // only the overlap.
    const int x0 = std::max(0, -X);
    const int x1 = std::min(Dest.Width(), Source.Width() - X);
    if (x1 > x0) std::copy(Source.ScanLine(sy) + X + x0, Source.ScanLine(sy) + X + x1, Dest.ScanLine(y) + x0);
  }
  // Rg and Bt are the cell's right and bottom edges inside the image.
  const int Rg = L + cw;
  const int Bt = T + ch;
  const TColor32 outline = WinColorToColor32(OutlineColor);
  // Flat sides get a bevel of lines whose alpha drops by 28 per line inward: two from 86 under 50
  // pixels wide, three from 134 from 50 to 100, and four from 112 above 100 (112, 84, 56, 28).
  int lines = 2, first = 86;
  const int pw = SizeSet >= 0 ? Sizes[SizeSet].first : cw;
  if (pw > 100) lines = 4, first = 112;
  else if (pw >= 50) lines = 3, first = 134;

  auto flat = [&](int side) {
    // The edge line of a flat side (ends inclusive).
    int x1, y1, x2, y2;
    switch (side) {
      case 0: x1 = L, y1 = T, x2 = Rg, y2 = T; break;
      case 1: x1 = Rg - 1, y1 = T, x2 = Rg - 1, y2 = Bt; break;
      case 2: x1 = L, y1 = Bt - 1, x2 = Rg, y2 = Bt - 1; break;
      default: x1 = L, y1 = T, x2 = L, y2 = Bt - 1; break;
    }
    if (OutlineMode) {
      Dest.LineTS(x1, y1, x2, y2, outline);
      return;
    }
    // Outside OutlineMode a flat side gets a near-black opaque edge, then white lines on the top
    // and left and black ones on the right and bottom, each one pixel further in.
    Dest.LineTS(x1, y1, x2, y2, 0xFF010101u);
    for (int i = 1; i <= lines; ++i) {
      const auto a = static_cast<std::uint32_t>(first - 28 * (i - 1));
      const TColor32 white = (a << 24) | 0xFFFFFFu;
      const TColor32 black = a << 24;
      switch (side) {
        case 0: Dest.LineTS(L + i, T + i, Rg - i, T + i, white); break;
        case 1: Dest.LineTS(Rg - i - 1, T + i, Rg - i - 1, Bt - i, black); break;
        case 2: Dest.LineTS(L + i, Bt - 1 - i, Rg - i, Bt - 1 - i, black); break;
        default: Dest.LineTS(L + i, T + i, L + i, Bt - i - 1, white); break;
      }
    }
  };

  // Sides run top, right, bottom, left; a negative index means a flat side.
  const int sides[4] = {Top, Right, Bottom, Left};
  for (int side = 0; side < 4; ++side) {
    const int t = sides[side];
    if (t < 0) {
      flat(side);
      continue;
    }
    const TVnPieceTemplate& tpl = Templates[static_cast<std::size_t>(t)];
    switch (side) {
      // Each template straddles its cell edge, with half its extent on either side.
      case 0: DrawTemplateSide(tpl, Dest, L, T - tpl.Height / 2, 0); break;
      case 1: DrawTemplateSide(tpl, Dest, Rg - tpl.Width / 2, T, 1); break;
      case 2: DrawTemplateSide(tpl, Dest, L, Bt - tpl.Height / 2, 2); break;
      default: DrawTemplateSide(tpl, Dest, L - tpl.Width / 2, T, 3); break;
    }
  }
  // Corners outside the cell that no template covers.
  const int w = Dest.Width();
  const int h = Dest.Height();
  // A corner between two templated sides lies beyond both cut lines and is cleared to transparent;
  // next to a flat side the overhang is 0 and there is nothing to clear.
  if (Top >= 0) {
    if (Left >= 0) Dest.FillRect({0, 0, L, T}, 0, TDrawMode::dmOpaque);
    if (Right >= 0) Dest.FillRect({Rg, 0, w, T}, 0, TDrawMode::dmOpaque);
  }
  if (Bottom >= 0) {
    if (Left >= 0) Dest.FillRect({0, Bt, L, h}, 0, TDrawMode::dmOpaque);
    if (Right >= 0) Dest.FillRect({Rg, Bt, w, h}, 0, TDrawMode::dmOpaque);
  }
}

void TVnJigsawPieceCollection::DrawTemplateSide(const TVnPieceTemplate& Template, Bitmap32& Dest, int X, int Y,
                                                int Side) const {
  // Top and right sides read mask 0, bottom and left sides mask 1.
  const std::vector<std::uint8_t>& mask = Template.Masks[Side <= 1 ? 0 : 1];
  // EdgeShade above 10 counts as 10, and each step removes a tenth of the shading, alpha[v] = v *
  // (1 - e / 10): e = 3 maps 200 to 140, and e = 10 maps every value to 0.
  const int e = std::min<int>(EdgeShade, 10);
  std::uint8_t alpha[256];
  for (int i = 0; i < 256; ++i) alpha[i] = static_cast<std::uint8_t>(RoundEven((1.0 - e * 0.1) * i));
  // The outline's dark tint fades with it, from alpha 176 at e = 0 to 6 at e = 10.
  const TColor32 dark = static_cast<TColor32>(176 - 17 * e) << 24;
  const TColor32 outline = WinColorToColor32(OutlineColor);
  std::size_t p = 0;
  // The library was checked when it was loaded, so the walk stays inside the mask; pixels that
  // fall outside the image are left out.
  for (int row = 0; row < Template.Height; ++row) {
    const int dy = Y + row;
    if (dy >= Dest.Height()) break;
    // Rows above the image are still walked with a null line so the read position stays in step
    // for later rows; a row below the image ends the walk, since nothing after it is visible.
    TColor32* line = dy >= 0 ? Dest.ScanLine(dy) : nullptr;
    int column = 0;
    while (column < Template.Width && p < mask.size()) {
      const std::uint8_t c = mask[p++];
      int n;
      if (c <= 64) {
        n = c;
        const std::uint8_t kind = mask[p++];
        for (int k = 0; k < n; ++k) {
          const int dx = X + column + k;
          const bool inside = line && dx >= 0 && dx < Dest.Width();
          // Pixels outside the image write into dummy, so fringe value bytes are still consumed
          // one per pixel.
          TColor32 dummy = 0;
          TColor32& px = inside ? line[dx] : dummy;
          if (kind == kOutline) {
            // Outline pixels are blended and forced opaque, with the outline colour in OutlineMode
            // and the dark tint otherwise.
            px = OutlineMode ? BlendPixel(outline, px) : (BlendPixel(dark, px) | 0xFF000000u);
          } else if (kind == kFringe) {
            const std::uint8_t v = mask[p++];
            // A fringe pixel becomes black with alpha of at least 0x20, softening the cut; in
            // OutlineMode it is cleared.
            px = OutlineMode ? 0 : static_cast<TColor32>(alpha[v] | 0x20) << 24;
          }
        }
      } else if (c <= 192) {
        const bool highlight = c <= 128;
        n = highlight ? c - 64 : c - 128;
        for (int k = 0; k < n; ++k) {
          // The value byte is read before the skip test, so OutlineMode and clipped pixels do not
          // throw the walk out of step.
          const std::uint8_t v = mask[p++];
          const int dx = X + column + k;
          if (OutlineMode || !line || dx < 0 || dx >= Dest.Width()) continue;
          // Runs of 65..128 lighten with white and runs of 129..192 darken with black, by the
          // scaled value, and the pixel stays opaque.
          const TColor32 tint = (static_cast<TColor32>(alpha[v]) << 24) | (highlight ? 0xFFFFFFu : 0u);
          line[dx] = BlendPixel(tint, line[dx]) | 0xFF000000u;
        }
      } else {
        n = c - 192;
        for (int k = 0; k < n; ++k) {
          const int dx = X + column + k;
          // Runs above 192 lie outside the piece and are cleared to transparent.
          if (line && dx >= 0 && dx < Dest.Width()) line[dx] = 0;
        }
      }
      column += n;
    }
  }
}

// --- the library of a project ----------------------------------------------------------------------

std::vector<std::uint8_t> ReduceTemplateLibrary(const TVnJigsawPieceCollection& Full,
                                                const std::vector<std::pair<int, int>>& PictureSizes) {
  std::vector<std::pair<std::uint8_t, std::uint8_t>> pairs;
  std::vector<std::int32_t> sets;
  // probe carries only Full's sizes, which is enough for ComputeFit; its other settings are its
  // own.
  TVnJigsawPieceCollection probe;
  probe.Sizes = Full.Sizes;
  // Each picture size is fitted at each difficulty band, and each distinct cell size found is kept
  // once, with the first set index that gave it.
  for (const auto& [w, h] : PictureSizes) {
    for (int band = 0; band < kDifficultyCount; ++band) {
      probe.SetDifficulty(band);
      const auto fit = probe.ComputeFit(w, h);
      if (fit.SizeSet < 0) continue;
      const auto pair = Full.Sizes[fit.SizeSet];
      if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) {
        pairs.push_back(pair);
        sets.push_back(fit.SizeSet);
      }
    }
  }
  TMemoryStream body;
  const auto& f = StreamFunc();
  // The body follows LoadFromBody's layout: set count, size pairs, a template-count word, then the
  // templates.
  f.WriteByte(static_cast<std::uint8_t>(pairs.size()), body);
  for (const auto& [w, h] : pairs) {
    f.WriteByte(w, body);
    f.WriteByte(h, body);
  }
  // kept counts exactly the templates written below, all those of each kept set, so the count word
  // matches.
  std::uint16_t kept = 0;
  for (const std::int32_t set : sets)
    for (const TVnPieceTemplate& t : Full.Templates)
      if (t.SetIndex == set) ++kept;
  f.WriteWord(kept, body);
  for (std::size_t k = 0; k < sets.size(); ++k) {
    for (const TVnPieceTemplate& t : Full.Templates) {
      if (t.SetIndex != sets[k]) continue;
      f.WriteByte(static_cast<std::uint8_t>(t.Width), body);
      f.WriteByte(static_cast<std::uint8_t>(t.Height), body);
      for (const auto& mask : t.Masks) {
        f.WriteWord(static_cast<std::uint16_t>(mask.size()), body);
        if (!mask.empty()) body.WriteBuffer(mask.data(), static_cast<std::int64_t>(mask.size()));
      }
      // The set index is renumbered to k, the position of its size in the written list, so the
      // reduced library indexes its own Sizes.
      f.WriteByte(static_cast<std::uint8_t>((t.Vertical ? 0x80 : 0) | (k & 0x7F)), body);
    }
  }
  TMemoryStream packed;
  f.CompressStream(body, packed);
  TMemoryStream block;
  // Framed as LoadFromStream expects: an Int32 length of the compressed body, then the body.
  f.WriteInteger(static_cast<std::int32_t>(packed.Size()), block);
  packed.SaveToStream(block);
  return block.Bytes();
}

}  // namespace tessellon
