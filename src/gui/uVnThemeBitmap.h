#pragma once
// Theme images: named pictures cut once, when the theme is loaded, into pieces (corners, edges,
// centre, grid cells) by a split rule chosen per image, and the theme stream that carries them.
//
// Theme stream (little-endian): uint16 Count, then Count records of
//   uint8 SplitType; block Image (int32 size + a BMP file); string Source; string SkinName
//   (int32 length + bytes); uint16 Left, Top, Right, Bottom, Width, Height, Border.
// SplitCount, Style and TransparentColor are not stored.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Bitmap32.h"
#include "core/Streams.h"
#include "gui/uVnBitmap.h"

namespace tessellon {

// Split rules (TVnThemeBitmapItem::SplitType).
constexpr std::uint8_t kSplitHorizontal = 0;  // three-slice: left cap, middle, right cap
constexpr std::uint8_t kSplitVertical = 1;    // three-slice: top cap, middle, bottom cap
constexpr std::uint8_t kSplitWhole = 2;       // one piece, the whole image
constexpr std::uint8_t kSplitFrame13 = 3;     // thirteen-piece frame per cell
constexpr std::uint8_t kSplitGrid13 = 4;      // up to 13 grid cells, row by row
constexpr std::uint8_t kSplitGrid25 = 5;      // up to 25 grid cells, row by row

// Theme images come from projects; a picture above this many pixels is refused when read.
constexpr std::int64_t kMaxThemeImagePixels = std::int64_t(1) << 24;

class TVnThemeBitmapItem : public TVnCustomBitmapItem {
public:
  explicit TVnThemeBitmapItem(TVnBitmapOwnedCollection* Collection = nullptr)
      : TVnCustomBitmapItem(Collection) {}

  const std::string& Source() const { return FSource; }
  // Stores the name; in a collection, also loads Folder + Value when that file exists.
  void SetSource(const std::string& Value);

  std::uint8_t SplitType = kSplitHorizontal;
  std::int32_t Left = 0;  // margins of the three-slice splits
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  std::int32_t Width = 0;  // cell size
  std::int32_t Height = 0;
  std::string SkinName;        // the name the skin finds the image by, any letter case
  std::int32_t SplitCount = 1;  // piece groups of types 0, 1 and 3; 0 counts as 1
  std::int32_t Border = 0;      // border width of type 3

  // Cuts the image into new pieces appended to Pieces (each blended when drawn). Bad geometry
  // for the image (negative sizes, cells larger than kMaxBitmapSide) gives empty pieces or
  // EImageError; it never reads outside the image.
  void SplitBitmap();

  int PieceCount() const { return static_cast<int>(FPieces.size()); }
  // Index must be in 0..PieceCount()-1 (std::out_of_range otherwise).
  const Bitmap32& Piece(int Index) const { return *FPieces.at(static_cast<std::size_t>(Index)); }
  void ClearPieces() { FPieces.clear(); }

  // Copies the theme fields as well when Source is a theme item (pieces are not copied).
  void Assign(const TVnCustomBitmapItem& Source) override;

private:
  Bitmap32& NewPiece();

  std::string FSource;
  // Pointers stay put while pieces are appended: the skin keeps references to them.
  std::vector<std::unique_ptr<Bitmap32>> FPieces;
};

class TVnThemeBitmapCollection : public TVnCustomBitmapCollection {
public:
  TVnThemeBitmapCollection() = default;

  std::unique_ptr<TVnCustomBitmapItem> CreateItem(TVnBitmapOwnedCollection& Collection) override;

  TVnThemeBitmapItem& Item(int Index) const { return static_cast<TVnThemeBitmapItem&>(Items().Items(Index)); }
  TVnThemeBitmapItem& Add() { return static_cast<TVnThemeBitmapItem&>(Items().Add()); }

  // Reads a theme stream, replacing the items. Any count, length or size the stream cannot hold
  // raises EReadError before anything is allocated; a bad image raises EImageError. On error the
  // collection keeps the items read so far.
  void LoadFromStream(TStream& Stream);
  using TVnCustomBitmapCollection::LoadFromStream;
  // Writes the items as a theme stream (images as 32-bit BMP). Values that the format cannot
  // hold (more than 65535 items, geometry outside 0..65535) raise EWriteError.
  void SaveToStream(TStream& Stream) const;

  // The last item whose SkinName equals Name ignoring case and that has pieces (split on demand);
  // null when there is none.
  TVnThemeBitmapItem* FindItem(const std::string& Name);

  // The 0 x 0 bitmap drawn for names that are not found.
  const Bitmap32& EmptyBitmap() const { return FEmptyBitmap; }

private:
  Bitmap32 FEmptyBitmap;
};

}  // namespace tessellon
