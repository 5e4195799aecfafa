/*
 * Turns the fitted piece items of a TVnJigsawPieceCollection into game pieces and back into saved
 * records. TJigsawSpriteCreator::Execute fits the picture (FitPicture, or FitSavedGrid when
 * restoring), builds or restores the items, and renders their images afterwards for a big game. It
 * then calls MakeGamePiece for each cell in row-major order, which fills sides and knobs from the
 * item and calls MakePieceSprites. MakePieceSprites packs each built rotation as run-length sprite
 * bytes and makes blurred shadows for some of them. Rotations left unbuilt are recovered later by
 * SpritePixels and EnsureSprite from any rotation that was packed.
 */
#include "jigsaw/uVnJigsawSprites.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/Arena.h"
#include "core/Blend.h"
#include "data/TJigsawFile.h"
#include "jigsaw/uRLE.h"
#include "services/uVnConfig.h"

namespace tessellon {

namespace {

// The window sum of 25 alphas is at most 6375; a table turns it into the average without a
// division per pixel.
struct TDiv25Table {
  // 6400 entries cover every sum up to 25 * 255 = 6375, so any 5x5 window of alphas indexes inside
  // the table.
  std::array<std::uint8_t, 6400> T{};
  constexpr TDiv25Table() {
    for (std::size_t i = 0; i < T.size(); ++i) T[i] = static_cast<std::uint8_t>(i / 25);
  }
};
constexpr TDiv25Table kDiv25;

// A side's knob extent: the template's height for top and bottom, its width for left and right. A
// flat side (-1) or an index past the library gives 0.
std::uint8_t Extent(const TVnJigsawPieceCollection& C, int T, bool Height) {
  if (T < 0 || T >= static_cast<int>(C.Templates.size())) return 0;
  const TVnPieceTemplate& t = C.Templates[static_cast<std::size_t>(T)];
  return static_cast<std::uint8_t>(Height ? t.Height : t.Width);
}

}  // namespace

// --- shadows ---------------------------------------------------------------------------------

void MakeShadow(const TColor32* Pixels, int Width, int Height, std::uint8_t Grey, TColor32* Out) {
  // An empty image writes nothing to Out.
  if (Width <= 0 || Height <= 0) return;
  // The grey in every colour channel with alpha 0; each pixel's alpha is ORed in below.
  const TColor32 grey = (TColor32(Grey) << 16) | (TColor32(Grey) << 8) | Grey;
  const auto w = static_cast<std::size_t>(Width);
  // Column sums of the five rows around the current one, then a sliding sum along the row.
  // Four zero columns of padding on each end keep the inner loop free of tests.
  std::vector<std::uint16_t> columns(w + 4, 0);
  // col starts two entries in, so col[-2], col[-1], col[w] and col[w+1] are the zero padding the
  // sliding sum reads past both ends.
  std::uint16_t* col = columns.data() + 2;
  // Adds (sign +1) or removes (sign -1) one row's alphas in the column sums; five rows of 255 give
  // at most 1275, which fits in uint16.
  auto addRow = [&](int y, int sign) {
    const TColor32* row = Pixels + static_cast<std::size_t>(y) * w;
    for (std::size_t x = 0; x < w; ++x) col[x] = static_cast<std::uint16_t>(col[x] + sign * int(row[x] >> 24));
  };
  // Rows 0 and 1 are added first. At each y the loop adds row y+2 and drops row y-3, so the window
  // is rows y-2..y+2, cut off at the image's edges.
  for (int y = 0; y < std::min(2, Height); ++y) addRow(y, +1);
  for (int y = 0; y < Height; ++y) {
    if (y + 2 < Height) addRow(y + 2, +1);
    if (y - 3 >= 0) addRow(y - 3, -1);
    TColor32* out = Out + static_cast<std::size_t>(y) * w;
    // The four columns left of x+2. Adding col[x+2] makes the 5-wide window x-2..x+2, and col[x-2]
    // is taken off after use. Outside pixels count as 0, so a fully opaque corner gets 9 * 255 /
    // 25 = 91.
    unsigned sum = col[-2] + col[-1] + col[0] + col[1];
    for (std::size_t x = 0; x < w; ++x) {
      sum += col[x + 2];
      out[x] = (TColor32(kDiv25.T[sum]) << 24) | grey;
      sum -= col[static_cast<std::ptrdiff_t>(x) - 2];
    }
  }
}

// The shadow of a whole image into a new Width x Height buffer.
std::vector<TColor32> MakeShadow(const Bitmap32& Image, std::uint8_t Grey) {
  std::vector<TColor32> out(static_cast<std::size_t>(Image.Width()) * static_cast<std::size_t>(Image.Height()));
  MakeShadow(Image.Bits(), Image.Width(), Image.Height(), Grey, out.data());
  return out;
}

// --- sprites of one piece ----------------------------------------------------------------------

TPieceKnobs KnobsOfItem(const TVnJigsawPieceCollection& Collection, const TVnPuzzlePieceItem& Item) {
  TPieceKnobs k;
  k.Top = Extent(Collection, Item.TopTemplate, true);
  k.Right = Extent(Collection, Item.RightTemplate, false);
  k.Bottom = Extent(Collection, Item.BottomTemplate, true);
  k.Left = Extent(Collection, Item.LeftTemplate, false);
  return k;
}

void MakePieceSprites(TPiece& Piece, const Bitmap32& PieceImage, const TPieceKnobs& Knobs,
                      const TSpriteOptions& Options) {
  // Swapping with empty vectors releases the old buffers' memory, not just their contents.
  for (auto& s : Piece.Sprites) TSpriteBytes().swap(s);
  for (auto& s : Piece.Shadows) TShadowPixels().swap(s);
  const int w = PieceImage.Width();
  const int h = PieceImage.Height();
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // Work images and the packing buffer are reused from piece to piece (and game to game) on the
  // heap, so a game's memory is its sprites and shadows, each written once at its final size.
  thread_local std::vector<TColor32> work, turned;
  thread_local std::vector<std::uint8_t> packed;
  work.resize(count);
  if (count > 0) {
    // With BlendOntoCleared the image is blended onto a transparent buffer through BlendLine,
    // otherwise its pixels are copied as they are.
    if (Options.BlendOntoCleared) {
      std::fill(work.begin(), work.end(), 0u);
      for (int y = 0; y < h; ++y)
        BlendLine(PieceImage.ScanLine(y), work.data() + static_cast<std::size_t>(y) * w, static_cast<std::size_t>(w));
    } else {
      std::copy(PieceImage.Bits(), PieceImage.Bits() + count, work.begin());
    }
  }
  Piece.Width = w;
  Piece.Height = h;
  // One count serves every rotation, because turning an image keeps its number of pixels.
  Piece.ShadowPixels = w * h;
  const std::uint8_t grey = ShadowGrey(Options.EdgeShade);
  const std::size_t bytes = count * 4;
  // NoRotation builds only rotation 0. Otherwise, without AllRotations, only the shown rotation
  // (Rotation & 3) is built and the other sprites stay empty.
  const int rotations = Options.NoRotation ? 1 : 4;
  const int shown = Options.NoRotation ? 0 : (Piece.Rotation & 3);
  for (int k = 0; k < rotations; ++k) {
    if (!Options.AllRotations && k != shown) continue;
    const TColor32* image = work.data();
    // Rotation k is the work image turned k quarter turns into the reused turned buffer.
    if (k > 0) {
      turned.resize(count);
      TurnPixels(work.data(), w, h, turned.data(), k);
      image = turned.data();
    }
    // packed is reused between calls; assign copies only its used bytes, so each sprite is stored
    // at its final size.
    TRLE::Pack(image, bytes, packed);
    Piece.Sprites[k].assign(packed.begin(), packed.end());
    // A shadow is made for every built rotation of a piece with Joined == 1, else only for the
    // rotation it shows.
    if (Piece.Joined == 1 || k == Piece.Rotation) {
      Piece.Shadows[k].resize(count);
      MakeShadow(image, Piece.RotatedWidth(k), Piece.RotatedHeight(k), grey, Piece.Shadows[k].data());
    }
  }
  Piece.TopKnob = Knobs.Top;
  Piece.RightKnob = Knobs.Right;
  Piece.BottomKnob = Knobs.Bottom;
  Piece.LeftKnob = Knobs.Left;
}

void FillPieceFromItem(TPiece& Piece, const TVnJigsawPieceCollection& Collection, const TVnPuzzlePieceItem& Item) {
  // Sides are stored one higher than template indices, so a flat side (-1) becomes 0.
  Piece.LeftSide = static_cast<std::uint8_t>(Item.LeftTemplate + 1);
  Piece.TopSide = static_cast<std::uint8_t>(Item.TopTemplate + 1);
  Piece.RightSide = static_cast<std::uint8_t>(Item.RightTemplate + 1);
  Piece.BottomSide = static_cast<std::uint8_t>(Item.BottomTemplate + 1);
  Piece.HomeX = Item.HomeX;
  Piece.HomeY = Item.HomeY;
  Piece.Width = Item.Image.Width();
  Piece.Height = Item.Image.Height();
  const TPieceKnobs k = KnobsOfItem(Collection, Item);
  Piece.TopKnob = k.Top;
  Piece.RightKnob = k.Right;
  Piece.BottomKnob = k.Bottom;
  Piece.LeftKnob = k.Left;
}

// Takes the first packed rotation at or after K, cycling through K, K+1, ... mod 4, and turns it
// by (K - from) & 3. For example, with K = 1 and only sprite 3 packed, from = 3 and the turn is 2.
bool SpritePixels(const TPiece& Piece, int K, std::vector<TColor32>& Out) {
  K &= 3;
  int from = -1;
  for (int j = 0; j < 4 && from < 0; ++j)
    if (!Piece.Sprites[(K + j) & 3].empty()) from = (K + j) & 3;
  // Index 0 is used only so the size lookup has a valid rotation when nothing is packed; that case
  // returns false below.
  const int w = Piece.RotatedWidth(from < 0 ? 0 : from), h = Piece.RotatedHeight(from < 0 ? 0 : from);
  if (from < 0 || w <= 0 || h <= 0) return false;
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  const std::size_t bytes = count * sizeof(TColor32);
  const auto& packed = Piece.Sprites[from];
  auto unpack = [&](TColor32* Dest) {
    const std::size_t written = TRLE::DecodeTo(packed.data(), packed.size(), reinterpret_cast<std::uint8_t*>(Dest), bytes);
    // A packed stream that decodes short leaves the rest of the image zero, which is transparent.
    if (written < bytes) std::memset(reinterpret_cast<std::uint8_t*>(Dest) + written, 0, bytes - written);
  };
  Out.resize(count);
  if (from == K) {
    unpack(Out.data());
    return true;
  }
  thread_local std::vector<TColor32> source;
  source.resize(count);
  unpack(source.data());
  TurnPixels(source.data(), w, h, Out.data(), (K - from) & 3);
  return true;
}

Bitmap32 UnpackSprite(const TPiece& Piece, int K) {
  Bitmap32 image;
  thread_local std::vector<TColor32> pixels;
  // K outside 0..3 gives an empty bitmap here, whereas SpritePixels would reduce it mod 4.
  if (K < 0 || K > 3 || !SpritePixels(Piece, K, pixels)) return image;
  image.SetSize(Piece.RotatedWidth(K), Piece.RotatedHeight(K));
  image.DrawMode = TDrawMode::dmBlend;
  std::copy(pixels.begin(), pixels.end(), image.Bits());
  return image;
}

// Packs rotation K from another packed rotation when K has no sprite yet; false when the piece has
// no sprite at all.
bool EnsureSprite(TPiece& Piece, int K) {
  K &= 3;
  if (!Piece.Sprites[K].empty()) return true;
  thread_local std::vector<TColor32> pixels;
  thread_local std::vector<std::uint8_t> packed;
  if (!SpritePixels(Piece, K, pixels)) return false;
  TRLE::Pack(pixels.data(), pixels.size() * sizeof(TColor32), packed);
  Piece.Sprites[K].assign(packed.begin(), packed.end());
  return true;
}

std::unique_ptr<TPiece> MakeGamePiece(const TVnJigsawPieceCollection& Collection, const TVnPuzzlePieceItem& Item,
                                      int Column, int Row, const TJigsawArrayData* Saved, bool NoRotation,
                                      int BoardW, int BoardH, const TSpriteOptions& Options) {
  auto piece = std::make_unique<TPiece>();
  if (Saved) {
    piece->FromRecord(*Saved);
    // A saved game may come from anywhere: a position far beyond any screen is brought near it,
    // so sums of positions and offsets stay well inside int.
    constexpr std::int32_t kFar = 1 << 20;
    // kFar is 1048576; X, Y, StartX and StartY are clamped to ±kFar.
    for (std::int32_t* v : {&piece->X, &piece->Y, &piece->StartX, &piece->StartY}) *v = std::clamp(*v, -kFar, kFar);
  } else {
    auto& random = StandardFunc();
    // Without a saved record the rotation is random unless NoRotation, and the start position and
    // rotation equal the current ones.
    const int rotation = NoRotation ? 0 : random.RandomInt(4);
    piece->Rotation = piece->StartRotation = static_cast<std::uint8_t>(rotation);
    piece->Joined = 0;
    // The bound is the board less half the piece's size.
    piece->X = random.RandomInt(BoardW - Item.Image.Width() / 2);
    piece->Y = random.RandomInt(BoardH - Item.Image.Height() / 2);
    piece->StartX = piece->X;
    piece->StartY = piece->Y;
  }
  // The grid cell always comes from the caller, also over a saved record.
  piece->Column = Column;
  piece->Row = Row;
  FillPieceFromItem(*piece, Collection, Item);
  MakePieceSprites(*piece, Item.Image, KnobsOfItem(Collection, Item), Options);
  return piece;
}

// Always Columns * Rows records, indexed r * Columns + c. Rows, cells or pieces that are missing
// keep default records.
std::vector<TJigsawArrayData> PiecesToRecords(const TPieces& Pieces, int Columns, int Rows) {
  std::vector<TJigsawArrayData> records;
  if (Columns <= 0 || Rows <= 0) return records;
  records.resize(static_cast<std::size_t>(Columns) * static_cast<std::size_t>(Rows));
  for (int r = 0; r < Rows && r < static_cast<int>(Pieces.size()); ++r) {
    const auto& row = Pieces[static_cast<std::size_t>(r)];
    for (int c = 0; c < Columns && c < static_cast<int>(row.size()); ++c) {
      if (row[static_cast<std::size_t>(c)])
        row[static_cast<std::size_t>(c)]->ToRecord(records[static_cast<std::size_t>(r) * Columns + c]);
    }
  }
  return records;
}

// Each item counts as its cell plus half of each knob. With cw = ch = 40 and knobs of 10, that is
// 50 * 50 = 2500 pixels, giving 25000 bytes with images and 15000 without.
std::size_t EstimatePieceBytes(const TVnJigsawPieceCollection& Collection, bool Images) {
  const int cw = Collection.CellWidth(), ch = Collection.CellHeight();
  std::size_t pixels = 0;
  for (const TVnPuzzlePieceItem& item : Collection.PieceItems) {
    const TPieceKnobs k = KnobsOfItem(Collection, item);
    pixels += static_cast<std::size_t>(cw + k.Left / 2 + k.Right / 2) * static_cast<std::size_t>(ch + k.Top / 2 + k.Bottom / 2);
  }
  // A shadow is 4 bytes a pixel; a packed sprite of a photograph about a third of that, here half.
  return pixels * 4 * (Images ? 5 : 3) / 2;
}

// Fits the picture for a saved layout. True when a grid other than the band's was applied (a big
// game), false when the band's fit was applied.
bool FitSavedGrid(TVnJigsawPieceCollection& Collection, const std::vector<TJigsawArrayData>& Records,
                  int Columns, int Rows) {
  TVnJigsawPieceCollection& pc = Collection;
  const int W = pc.Picture.Width(), H = pc.Picture.Height();
  // With TargetPieces 0, ComputeFit chooses by the band.
  pc.TargetPieces = 0;
  const TVnJigsawPieceCollection::TFit band = pc.ComputeFit(W, H);
  auto cellOf = [&](const TVnJigsawPieceCollection::TFit& F) {
    return F.SizeSet < 0 ? std::pair<int, int>{0, 0} : std::pair<int, int>{pc.Sizes[F.SizeSet].first, pc.Sizes[F.SizeSet].second};
  };
  const std::size_t total = static_cast<std::size_t>(std::max(Columns, 0)) * static_cast<std::size_t>(std::max(Rows, 0));
  // Without a usable grid size, or with too few records for it, the band's fit is applied.
  if ((Columns == 0 && Rows == 0) || Columns <= 0 || Rows <= 0 || Records.size() < total) {
    pc.ApplyFit(band);
    return false;
  }
  // The cell of the saved layout: a piece's home is its cell's corner less half the knob of the
  // side it shares with the piece before it (see BuildPieces).
  auto templateExtent = [&](std::uint8_t Side, bool Height) {
    const int t = Side - 1;
    if (t < 0 || t >= static_cast<int>(pc.Templates.size())) return 0;
    return Height ? pc.Templates[static_cast<std::size_t>(t)].Height / 2 : pc.Templates[static_cast<std::size_t>(t)].Width / 2;
  };
  // Cell width from the second piece: its home plus half the width of the first piece's right
  // template. A HomeX of 35 and a template 10 wide give 40.
  const int cw = Columns > 1 ? Records[1].HomeX + templateExtent(Records[0].RightSide, false) : 0;
  // Cell height from the first piece of the second row: its home plus half of its own top
  // template's height. 0 for a single row, which matches any height.
  const int ch = Rows > 1 ? Records[static_cast<std::size_t>(Columns)].HomeY +
                                templateExtent(Records[static_cast<std::size_t>(Columns)].TopSide, true)
                          : 0;
  // The band's fit already gives the saved column and row counts.
  const bool bandGrid = band.SizeSet >= 0 && band.Width / cellOf(band).first == Columns &&
                       band.Height / cellOf(band).second == Rows;
  const bool bandCell = (cw == 0 || cw == cellOf(band).first) && (ch == 0 || ch == cellOf(band).second);
  if (!(bandGrid && bandCell)) {
    // The first size set in library order whose cell matches the saved one (a 0 dimension matches
    // any) and whose grid fits in the picture is applied.
    for (std::size_t i = 0; i < pc.Sizes.size(); ++i) {
      if ((cw != 0 && pc.Sizes[i].first != cw) || (ch != 0 && pc.Sizes[i].second != ch)) continue;
      const TVnJigsawPieceCollection::TFit fit = pc.GridFit(W, H, static_cast<int>(i), Columns, Rows);
      if (fit.SizeSet < 0) continue;
      pc.ApplyFit(fit);
      return true;
    }
  }
  // The band's grid, also for records that describe no grid of this picture: the caller's checks
  // reject those as they always did.
  pc.ApplyFit(band);
  return false;
}

// --- the standalone creator --------------------------------------------------------------------

TJigsawSpriteCreator::TJigsawSpriteCreator(Bitmap32 Picture) { FCollection.Picture = std::move(Picture); }

// Restores with the picture stored in the saved file.
TJigsawSpriteCreator::TJigsawSpriteCreator(const TJigsawFile& Saved) : TJigsawSpriteCreator(Saved, Saved.Picture) {}

// FRestoring makes Execute fit and rebuild from the saved records instead of cutting a new layout.
TJigsawSpriteCreator::TJigsawSpriteCreator(const TJigsawFile& Saved, Bitmap32 Picture)
    : Difficulty(Saved.Difficulty),
      FRestoring(true),
      FSaved(Saved.Records),
      FSavedColumns(Saved.Columns),
      FSavedRows(Saved.Rows) {
  FCollection.Picture = std::move(Picture);
}

void TJigsawSpriteCreator::LoadLibrary(const std::vector<std::uint8_t>& Block) {
  TMemoryStream s(Block);
  FCollection.LoadFromStream(s);
}

void TJigsawSpriteCreator::Execute() {
  FPieces.clear();
  // Images, sprites and shadows in the arena (core/Arena.h); the progress handler's own memory not.
  std::optional<TArenaScope> arena(std::in_place);
  // A missing picture raises before anything is fitted.
  if (FCollection.Picture.Empty()) throw EVnError("Bitmap not specified");
  FCollection.SetDifficulty(Difficulty);
  // A restored game takes its grid from the records, never from TargetPieces.
  FCollection.TargetPieces = FRestoring ? 0 : TargetPieces;
  bool big = !FRestoring && TargetPieces > 0;
  // FitSavedGrid decides whether a restored game is big.
  if (FRestoring) big = FitSavedGrid(FCollection, FSaved, FSavedColumns, FSavedRows);
  else FCollection.FitPicture();
  const int C = FCollection.Columns();
  const int R = FCollection.Rows();
  const std::size_t total = static_cast<std::size_t>(C) * static_cast<std::size_t>(R);
  if (FRestoring) {
    // Older files may leave their grid size out (0); the records must still cover the grid.
    const bool otherGrid = (FSavedColumns != 0 || FSavedRows != 0) && (FSavedColumns != C || FSavedRows != R);
    if (otherGrid || FSaved.size() < total) throw ETemplateLibraryError("The saved pieces do not match the grid");
    std::vector<std::array<std::int32_t, 6>> sides(total);
    for (std::size_t i = 0; i < total; ++i) {
      const TJigsawArrayData& s = FSaved[i];
      // A home far outside any picture cannot belong to this grid, and would overflow the
      // arithmetic of cutting the piece out.
      if (s.HomeX < -kMaxBitmapSide || s.HomeX > kMaxBitmapSide || s.HomeY < -kMaxBitmapSide ||
          s.HomeY > kMaxBitmapSide)
        throw ETemplateLibraryError("The saved pieces do not match the grid");
      // The six values in the order RestorePieces takes them: left, top, right, bottom sides, then
      // the home.
      sides[i] = {s.LeftSide, s.TopSide, s.RightSide, s.BottomSide, s.HomeX, s.HomeY};
    }
    // A big game renders no images here; they are cut after the arena reservation below.
    FCollection.RestorePieces(sides, !big);
  } else {
    FCollection.BuildPieces(!big);
  }
  if (big) {
    // Thousands of pieces: the arena's pages are faulted in beside the cutting (core/Arena.h).
    Arena::Reserve(EstimatePieceBytes(FCollection, true));
    for (std::size_t i = 0; i < FCollection.PieceItems.size(); ++i)
      FCollection.RenderItem(i, FCollection.PieceItems[i].Image);
  }

  TSpriteOptions options;
  options.NoRotation = NoRotation;
  options.EdgeShade = ShadowEdgeShade;
  options.BlendOntoCleared = BlendOntoCleared;
  // A board size of 0 or less falls back to the fitted grid's size.
  const int boardW = BoardWidth > 0 ? BoardWidth : FCollection.GridWidth();
  const int boardH = BoardHeight > 0 ? BoardHeight : FCollection.GridHeight();

  FPieces.resize(static_cast<std::size_t>(R));
  int done = 0;
  for (int r = 0; r < R; ++r) {
    auto& row = FPieces[static_cast<std::size_t>(r)];
    row.resize(static_cast<std::size_t>(C));
    for (int c = 0; c < C; ++c) {
      // The row-major index matches the item order that BuildPieces and RestorePieces produce.
      const std::size_t i = static_cast<std::size_t>(r) * C + c;
      row[static_cast<std::size_t>(c)] = MakeGamePiece(FCollection, FCollection.PieceItems[i], c, r,
                                                       FRestoring ? &FSaved[i] : nullptr, NoRotation, boardW,
                                                       boardH, options);
      ++done;
      // The arena scope is closed around each progress call and opened again for the next piece.
      arena.reset();
      if (OnProgress) OnProgress(*this, done, static_cast<int>(total));
      arena.emplace();
    }
  }
}

// The bytes held by all pieces' buffers; empty cells are skipped.
std::int64_t TJigsawSpriteCreator::BufferBytes() const {
  std::int64_t total = 0;
  for (const auto& row : FPieces)
    for (const auto& p : row)
      if (p) total += p->BufferBytes();
  return total;
}

std::vector<TJigsawArrayData> TJigsawSpriteCreator::Records() const { return PiecesToRecords(FPieces, Columns(), Rows()); }

void TJigsawSpriteCreator::WriteRecords(TStream& Stream) const {
  const std::vector<TJigsawArrayData> records = Records();
  // The record count is written as a 64-bit value.
  WriteJigsawRecords(Stream, records, static_cast<std::int64_t>(records.size()));
}

}  // namespace tessellon
