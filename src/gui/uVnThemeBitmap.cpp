/*
 * Loads, splits and saves theme images. Each item holds an image plus split geometry (margins,
 * cell size, border, split type). SplitBitmap cuts that image into pieces that are appended to the
 * item's piece list. LoadFromStream reads a word count and then one record per item, checking the
 * count and the total pixels before allocating. It splits each item as soon as its fields are
 * read. SaveToStream writes the same layout. FindItem matches skin names case-insensitively and
 * splits items lazily.
 */
#include "gui/uVnThemeBitmap.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "core/ImageCodecs.h"
#include "data/uVnStreamFunc.h"

namespace tessellon {

namespace {

std::string Lower(std::string S) {
  // Bytes are cast to unsigned char first, because passing a negative char to tolower is
  // undefined.
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// Smallest possible record: split type, empty image block, two empty strings, seven words.
constexpr std::int64_t kMinRecordSize = 1 + 4 + 4 + 4 + 7 * 2;

// Copies the part Src of Image 1:1 into Piece (0, 0); parts of Src outside the image stay
// transparent. A piece larger than its image would be all padding: such geometry is refused,
// which also keeps a few header words from asking for a huge bitmap.
void CopyPiece(Bitmap32& Piece, int W, int H, const TRect& Src, const Bitmap32& Image) {
  // A zero or negative size leaves Piece as it was.
  if (W <= 0 || H <= 0) return;
  if (W > Image.Width() || H > Image.Height())
    throw EImageError("Theme image split geometry does not fit its " + std::to_string(Image.Width()) + " x " +
                      std::to_string(Image.Height()) + " image");
  Piece.SetSize(W, H);
  // Only the part of Src inside the image is copied, and the offset r.Left - Src.Left places it in
  // the piece.
  const TRect r = IntersectRect(Src, Image.BoundsRect());
  if (r.IsEmpty()) return;
  // For example, with Src {-2,0,6,4}, an image 10 wide and W 8: r is {0,0,6,4}, so cols = min(6, 8
  // - 2) = 6, copied starting at piece column 2.
  const int cols = std::min(r.Width(), W - (r.Left - Src.Left));
  for (int y = r.Top; y < r.Bottom; ++y) {
    const int dy = y - Src.Top;
    // When Src is taller than H, rows past the piece's height end the copy.
    if (dy >= H) break;
    if (cols > 0) std::copy_n(Image.ScanLine(y) + r.Left, cols, Piece.ScanLine(dy) + (r.Left - Src.Left));
  }
}

// As CopyPiece, but the W x H piece shows the source rectangle scaled (nearest neighbour).
void StretchPiece(Bitmap32& Piece, int W, int H, const TRect& Src, const Bitmap32& Image) {
  if (W <= 0 || H <= 0) return;
  // An unscaled request uses CopyPiece, including its padding for parts outside the image.
  if (W == Src.Width() && H == Src.Height()) {
    CopyPiece(Piece, W, H, Src, Image);
    return;
  }
  if (W > Image.Width() || H > Image.Height())
    throw EImageError("Theme image split geometry does not fit its " + std::to_string(Image.Width()) + " x " +
                      std::to_string(Image.Height()) + " image");
  Piece.SetSize(W, H);
  // Nearest neighbour: piece pixel j shows source pixel Src.Left + floor((2j + 1) * SrcW / (2W)).
  const std::int64_t sw = Src.Width(), sh = Src.Height();
  // An empty or inverted source leaves the piece as SetSize made it.
  if (sw <= 0 || sh <= 0) return;
  for (int y = 0; y < H; ++y) {
    // For example, with H 2 and a source 5 rows high: y 0 takes row 1*5/4 = 1, and y 1 takes row
    // 3*5/4 = 3, counted from Src.Top.
    const std::int64_t sy = Src.Top + (2 * std::int64_t(y) + 1) * sh / (2 * std::int64_t(H));
    if (sy < 0 || sy >= Image.Height()) continue;
    const TColor32* row = Image.ScanLine(static_cast<int>(sy));
    TColor32* out = Piece.ScanLine(y);
    for (int x = 0; x < W; ++x) {
      const std::int64_t sx = Src.Left + (2 * std::int64_t(x) + 1) * sw / (2 * std::int64_t(W));
      if (sx >= 0 && sx < Image.Width()) out[x] = row[sx];
    }
  }
}

std::uint16_t CheckedWord(std::int64_t Value) {
  // Values that do not fit the 16-bit field are refused rather than truncated, since load reads
  // them back as words.
  if (Value < 0 || Value > 0xFFFF) throw EWriteError();
  return static_cast<std::uint16_t>(Value);
}

}  // namespace

// --- TVnThemeBitmapItem --------------------------------------------------------------------------

void TVnThemeBitmapItem::SetSource(const std::string& Value) {
  FSource = Value;
  // The name is stored even when nothing is loaded. The folder and name are joined as they stand,
  // so Folder must carry any separator.
  if (Collection() && !Value.empty()) LoadFromFile(Collection()->Folder + Value);
}

void TVnThemeBitmapItem::Assign(const TVnCustomBitmapItem& Source) {
  TVnCustomBitmapItem::Assign(Source);
  // Theme fields are copied only from another theme item, never from this one.
  if (const auto* t = dynamic_cast<const TVnThemeBitmapItem*>(&Source); t && t != this) {
    FSource = t->FSource;
    SplitType = t->SplitType;
    Left = t->Left;
    Top = t->Top;
    Right = t->Right;
    Bottom = t->Bottom;
    Width = t->Width;
    Height = t->Height;
    SkinName = t->SkinName;
    SplitCount = t->SplitCount;
    Border = t->Border;
  }
}

// Each new piece draws blended and resamples nearest-neighbour. The returned reference stays valid
// because FPieces holds unique_ptrs, so later growth of the list moves only pointers.
Bitmap32& TVnThemeBitmapItem::NewPiece() {
  auto piece = std::make_unique<Bitmap32>();
  piece->DrawMode = TDrawMode::dmBlend;
  piece->Resampler = TResampler::rsNearest;
  FPieces.push_back(std::move(piece));
  return *FPieces.back();
}

void TVnThemeBitmapItem::SplitBitmap() {
  const int W = Width, H = Height, L = Left, T = Top, R = Right, B = Bottom, Bd = Border;
  // A split count of zero or less counts as one group.
  const int n = SplitCount <= 0 ? 1 : SplitCount;
  const Bitmap32& image = FBitmap;
  switch (SplitType) {
    case kSplitHorizontal:
      for (int g = 0; g < n; ++g) {
        Bitmap32& p0 = NewPiece();
        Bitmap32& p1 = NewPiece();
        Bitmap32& p2 = NewPiece();
        // For example, with W 30, H 20, L 5, R 5, T 2 and B 2: p0 is 5x16 from {0,2,5,18}, p1 is
        // 20x16 from {5,2,25,18}, and p2 is 5x16 from {25,2,30,18}. With both side margins 0, all
        // three pieces stay empty.
        if (L > 0) CopyPiece(p0, L, H - T - B, {0, T, L, H - B}, image);
        if (L > 0 || R > 0) CopyPiece(p1, W - L - R, H - T - B, {L, T, W - R, H - B}, image);
        if (R > 0) CopyPiece(p2, R, H - T - B, {W - R, T, W, H - B}, image);
      }
      break;
    case kSplitVertical: {
      Bitmap32& p0 = NewPiece();
      Bitmap32& p1 = NewPiece();
      Bitmap32& p2 = NewPiece();
      // The groups after the first get only empty pieces, so the piece count still equals 3 * n.
      for (int k = 3; k < 3 * n; ++k) NewPiece();
      // The strip is W columns from column L; a non-zero L squeezes it into W - L columns.
      if (T > 0) StretchPiece(p0, W - L, T, {L, 0, L + W, T}, image);
      // The middle piece is cut only when there is a top or bottom cap.
      if (T > 0 || B > 0) StretchPiece(p1, W - L, H - T - B, {L, T, L + W, H - B}, image);
      if (B > 0) StretchPiece(p2, W - L, B, {L, H - B, L + W, H}, image);
      break;
    }
    case kSplitWhole: {
      Bitmap32& p = NewPiece();
      p = image;  // takes the image's own draw mode
      p.Resampler = TResampler::rsNearest;
      break;
    }
    case kSplitFrame13:
      // Group g takes the W x H cell at column g * W of a horizontal strip, and gives thirteen
      // pieces.
      for (int g = 0; g < n; ++g) {
        Bitmap32* k[13];
        for (Bitmap32*& p : k) p = &NewPiece();
        // Without a cell size the group's thirteen pieces stay empty, so every group still takes
        // thirteen slots.
        if (W <= 0 || H <= 0) continue;
        Bitmap32 cell;
        CopyPiece(cell, W, H, {g * W, 0, g * W + W, H}, image);
        // Pixels whose RGB equals the key, with alpha ignored, become 0 before cutting, so the key
        // colour never reaches a piece.
        if (TransparentColor != kBitmapColorNone) {
          const TColor32 key = WinColor(static_cast<std::uint32_t>(TransparentColor)) & 0x00FFFFFF;
          TColor32* px = cell.Bits();
          for (std::size_t i = 0, e = std::size_t(W) * std::size_t(H); i < e; ++i)
            if ((px[i] & 0x00FFFFFF) == key) px[i] = 0;
        }
        // For example, with W = H = 30 and Bd 4: k[1] is 22x4 from {4,0,26,4}, and k[12] is 22x22
        // from {4,4,26,26}.
        CopyPiece(*k[0], Bd, Bd, {0, 0, Bd, Bd}, cell);
        CopyPiece(*k[1], W - 2 * Bd, Bd, {Bd, 0, W - Bd, Bd}, cell);
        CopyPiece(*k[2], Bd, Bd, {W - Bd, 0, W, Bd}, cell);
        // The same left strip goes into slots 3 to 5, so the skin's vertical run draws it as
        // start, middle and end alike.
        for (int j = 3; j <= 5; ++j) CopyPiece(*k[j], Bd, H - 2 * Bd, {0, Bd, Bd, H - Bd}, cell);
        for (int j = 6; j <= 8; ++j) CopyPiece(*k[j], Bd, H - 2 * Bd, {W - Bd, Bd, W, H - Bd}, cell);
        CopyPiece(*k[9], Bd, Bd, {0, H - Bd, Bd, H}, cell);
        CopyPiece(*k[10], W - 2 * Bd, Bd, {Bd, H - Bd, W - Bd, H}, cell);
        CopyPiece(*k[11], Bd, Bd, {W - Bd, H - Bd, W, H}, cell);
        CopyPiece(*k[12], W - 2 * Bd, H - 2 * Bd, {Bd, Bd, W - Bd, H - Bd}, cell);
      }
      break;
    case kSplitGrid13:
    case kSplitGrid25: {
      const int count = SplitType == kSplitGrid13 ? 13 : 25;
      // first marks where this split's pieces begin, because pieces from earlier splits may
      // already be in the list.
      const std::size_t first = FPieces.size();
      for (int k = 0; k < count; ++k) NewPiece();
      if (W <= 0 || H <= 0) break;
      // Cells are taken row by row, and partial cells at the right or bottom do not count. For
      // example, a 100x40 image with 20x20 cells gives 10 cells, so Grid13 fills pieces 0 to 9 and
      // leaves 10 to 12 empty.
      const int rows = image.Height() / H, cols = image.Width() / W;
      int k = 0;
      // Cells beyond the fixed piece count are left out.
      for (int r = 0; r < rows && k < count; ++r)
        for (int c = 0; c < cols && k < count; ++c, ++k)
          CopyPiece(*FPieces[first + std::size_t(k)], W, H, {c * W, r * H, (c + 1) * W, (r + 1) * H}, image);
      break;
    }
    default:
      break;
  }
}

// --- TVnThemeBitmapCollection --------------------------------------------------------------------

std::unique_ptr<TVnCustomBitmapItem> TVnThemeBitmapCollection::CreateItem(TVnBitmapOwnedCollection& Collection) {
  return std::make_unique<TVnThemeBitmapItem>(&Collection);
}

void TVnThemeBitmapCollection::LoadFromStream(TStream& Stream) {
  const TVnStreamFunc& f = StreamFunc();
  // The count is read before Clear, so a failure here keeps the old items.
  const std::uint16_t count = f.ReadWord(Stream);
  Clear();
  // A count the remaining bytes cannot hold is refused before any item is made.
  if (std::int64_t(count) * kMinRecordSize > Stream.Remaining()) throw EReadError();
  // A running total of the header sizes of all images, checked before each image is decoded.
  std::int64_t pixels = 0;
  // EndUpdate runs on both paths. After a failure, the items added so far stay, and Notify does
  // not run.
  BeginUpdate();
  try {
    for (int i = 0; i < count; ++i) {
      TVnThemeBitmapItem& item = Add();
      item.SplitType = f.ReadByte(Stream);
      TMemoryStream block;
      f.ReadStream(block, Stream);
      // An image saved as length 0 gives an empty block, and the item keeps no bitmap.
      if (block.Size() > 0) {
        const TImageSize size = ReadBmpSize(block.Memory(), block.Bytes().size());
        pixels += std::int64_t(size.Width) * size.Height;
        if (pixels > kMaxThemeImagePixels) throw EImageError("Theme images are too large");
        item.MutableBitmap() = LoadBmp(block.Memory(), block.Bytes().size());
        item.Changed();
      }
      // With a non-empty name, SetSource also loads that file from the collection's folder.
      item.SetSource(f.ReadString(Stream));
      item.SkinName = f.ReadString(Stream);
      item.Left = f.ReadWord(Stream);
      item.Top = f.ReadWord(Stream);
      item.Right = f.ReadWord(Stream);
      item.Bottom = f.ReadWord(Stream);
      item.Width = f.ReadWord(Stream);
      item.Height = f.ReadWord(Stream);
      item.Border = f.ReadWord(Stream);
      // The split runs only after every geometry field is read, because SplitBitmap uses all of
      // them.
      item.SplitBitmap();
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  Notify();
}

void TVnThemeBitmapCollection::SaveToStream(TStream& Stream) const {
  const TVnStreamFunc& f = StreamFunc();
  // The count must fit the leading word that load reads.
  if (Count() > 0xFFFF) throw EWriteError();
  f.WriteWord(static_cast<std::uint16_t>(Count()), Stream);
  for (int i = 0; i < Count(); ++i) {
    const TVnThemeBitmapItem& item = Item(i);
    f.WriteByte(item.SplitType, Stream);
    if (item.Bitmap().Empty()) {
      // A zero length is what the load side reads back as an empty block.
      f.WriteInteger(0, Stream);
    } else {
      TMemoryStream image(EncodeBmp(item.Bitmap(), TBmpFormat::bf32));
      f.WriteStream(&image, Stream);
    }
    f.WriteString(item.Source(), Stream);
    f.WriteString(item.SkinName, Stream);
    // These words are written in the same order as load reads them, and each is checked to fit 16
    // bits.
    for (std::int32_t v : {item.Left, item.Top, item.Right, item.Bottom, item.Width, item.Height, item.Border})
      f.WriteWord(CheckedWord(v), Stream);
  }
}

TVnThemeBitmapItem* TVnThemeBitmapCollection::FindItem(const std::string& Name) {
  const std::string name = Lower(Name);
  // Later matches replace earlier ones, so the last matching item with pieces is returned.
  TVnThemeBitmapItem* found = nullptr;
  for (int i = 0; i < Count(); ++i) {
    TVnThemeBitmapItem& item = Item(i);
    if (Lower(item.SkinName) != name) continue;
    // An item without pieces is split on lookup. If it still has none, for example with an unknown
    // split type, it is skipped.
    if (item.PieceCount() == 0) item.SplitBitmap();
    if (item.PieceCount() > 0) found = &item;
  }
  return found;
}

}  // namespace tessellon
