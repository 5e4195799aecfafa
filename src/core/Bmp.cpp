// Windows bitmaps, read and written by hand. Every offset and length from the file is checked
// against the bytes actually present before anything is read or allocated.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "core/ImageCodecs.h"

namespace tessellon {

namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiJpeg = 4;
constexpr std::uint32_t kBiPng = 5;
constexpr std::uint32_t kBiAlphaBitfields = 6;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

std::uint16_t U16(const std::uint8_t* P) { return std::uint16_t(P[0] | (P[1] << 8)); }
std::uint32_t U32(const std::uint8_t* P) {
  return std::uint32_t(P[0]) | (std::uint32_t(P[1]) << 8) | (std::uint32_t(P[2]) << 16) | (std::uint32_t(P[3]) << 24);
}

[[noreturn]] void Truncated(const char* What) { throw EImageError(std::string("BMP ") + What + " is truncated"); }

struct TBmpHeader {
  int Width = 0;
  int Height = 0;  // always positive
  bool TopDown = false;
  int BitCount = 0;
  std::uint32_t Compression = kBiRgb;
  std::uint32_t ClrUsed = 0;
  std::uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  std::size_t OffBits = 0;                // from the file header; may be 0 or nonsense
  std::size_t PaletteOffset = 0;
  std::size_t PaletteEntrySize = 4;
};

TBmpHeader ParseHeader(const std::uint8_t* Data, std::size_t Size) {
  if (Data == nullptr || Size < 2 || Data[0] != 'B' || Data[1] != 'M') throw EImageError("Not a BMP picture");
  if (Size < kFileHeaderSize + 4) Truncated("header");
  TBmpHeader H;
  H.OffBits = U32(Data + 10);
  const std::uint32_t HeaderSize = U32(Data + 14);
  switch (HeaderSize) {
    case 12:    // OS/2 BITMAPCOREHEADER
    case 40:    // BITMAPINFOHEADER
    case 52:    // BITMAPV2INFOHEADER (RGB masks)
    case 56:    // BITMAPV3INFOHEADER (RGBA masks)
    case 108:   // BITMAPV4HEADER
    case 124:   // BITMAPV5HEADER
      break;
    default:
      throw EImageError("Unsupported BMP header size " + std::to_string(HeaderSize));
  }
  if (Size < kFileHeaderSize + HeaderSize) Truncated("header");
  const std::uint8_t* Info = Data + kFileHeaderSize;
  std::int64_t Width, Height;
  if (HeaderSize == 12) {
    Width = U16(Info + 4);
    Height = U16(Info + 6);
    H.BitCount = U16(Info + 10);
    H.PaletteEntrySize = 3;
  } else {
    Width = std::int32_t(U32(Info + 4));
    Height = std::int32_t(U32(Info + 8));
    H.BitCount = U16(Info + 14);
    H.Compression = U32(Info + 16);
    H.ClrUsed = U32(Info + 32);
  }
  if (Height < 0) {
    H.TopDown = true;
    Height = -Height;  // 64-bit, so INT32_MIN is safe
  }
  imagecodecs_detail::CheckPictureSize("BMP", Width, Height);
  H.Width = int(Width);
  H.Height = int(Height);

  std::size_t PaletteOffset = kFileHeaderSize + HeaderSize;
  switch (H.Compression) {
    case kBiRgb:
      if (H.BitCount != 1 && H.BitCount != 4 && H.BitCount != 8 && H.BitCount != 16 && H.BitCount != 24 &&
          H.BitCount != 32)
        throw EImageError("Unsupported BMP bit depth " + std::to_string(H.BitCount));
      break;
    case kBiRle8:
    case kBiRle4:
      if (H.BitCount != (H.Compression == kBiRle8 ? 8 : 4))
        throw EImageError("BMP run-length compression does not match its bit depth " + std::to_string(H.BitCount));
      if (H.TopDown) throw EImageError("BMP run-length pictures cannot be top-down");
      break;
    case kBiBitfields:
    case kBiAlphaBitfields: {
      if (H.BitCount != 16 && H.BitCount != 32)
        throw EImageError("BMP bit fields need 16 or 32 bits per pixel, not " + std::to_string(H.BitCount));
      const std::size_t MaskCount = H.Compression == kBiAlphaBitfields ? 4 : 3;
      if (HeaderSize == 40) {
        // The masks follow a plain info header.
        if (Size < PaletteOffset + MaskCount * 4) Truncated("colour masks");
        for (std::size_t I = 0; I < MaskCount; ++I) H.Masks[I] = U32(Data + PaletteOffset + 4 * I);
        PaletteOffset += MaskCount * 4;
      } else {
        for (std::size_t I = 0; I < 3; ++I) H.Masks[I] = U32(Info + 40 + 4 * I);
        if (HeaderSize >= 56) H.Masks[3] = U32(Info + 52);
      }
      if (H.BitCount == 16)
        for (auto& M : H.Masks) M &= 0xFFFF;
      break;
    }
    case kBiJpeg:
    case kBiPng:
      throw EImageError("BMP files with embedded JPEG or PNG data are not supported");
    default:
      throw EImageError("Unsupported BMP compression " + std::to_string(H.Compression));
  }
  H.PaletteOffset = PaletteOffset;
  return H;
}

// One colour mask: the field's value scaled to 0..255.
class TMaskField {
public:
  explicit TMaskField(std::uint32_t Mask) : FMask(Mask) {
    if (Mask == 0) return;
    FShift = std::countr_zero(Mask);
    FBits = std::bit_width(Mask >> FShift);  // gaps in a mask are read as part of the field
    if (FBits <= 8) {
      const unsigned Max = (1u << FBits) - 1;
      for (unsigned V = 0; V <= Max; ++V) FScale[V] = std::uint8_t((V * 255 + Max / 2) / Max);
    }
  }
  bool Present() const { return FMask != 0; }
  std::uint8_t Get(std::uint32_t Pixel) const {
    const std::uint32_t V = (Pixel & FMask) >> FShift;
    return FBits <= 8 ? FScale[V] : std::uint8_t(V >> (FBits - 8));
  }

private:
  std::uint32_t FMask;
  int FShift = 0;
  int FBits = 0;
  std::uint8_t FScale[256] = {};
};

// Writers of opaque 32-bit pictures leave the fourth byte zero, so a picture whose alpha is zero
// everywhere has no alpha at all and is shown opaque rather than invisible.
void FixAllZeroAlpha(Bitmap32& B) {
  TColor32* P = B.Bits();
  const std::size_t N = std::size_t(B.Width()) * B.Height();
  for (std::size_t I = 0; I < N; ++I)
    if (P[I] >> 24) return;
  for (std::size_t I = 0; I < N; ++I) P[I] |= 0xFF000000u;
}

std::vector<TColor32> ReadPalette(const TBmpHeader& H, const std::uint8_t* Data, std::size_t Size,
                                  std::size_t& PixelOffset) {
  const std::size_t Max = std::size_t(1) << H.BitCount;
  std::size_t Count = H.ClrUsed != 0 && H.ClrUsed < Max ? H.ClrUsed : Max;
  if (PixelOffset >= H.PaletteOffset) {
    // Some writers size the palette by the file layout rather than by clrUsed.
    Count = std::min(Count, (PixelOffset - H.PaletteOffset) / H.PaletteEntrySize);
  } else {
    PixelOffset = H.PaletteOffset + Count * H.PaletteEntrySize;
  }
  if (Count == 0) throw EImageError("BMP picture has no palette");
  if (H.PaletteOffset + Count * H.PaletteEntrySize > Size) Truncated("palette");
  std::vector<TColor32> Palette(Count);
  const std::uint8_t* P = Data + H.PaletteOffset;
  for (std::size_t I = 0; I < Count; ++I, P += H.PaletteEntrySize) Palette[I] = Color32(P[2], P[1], P[0]);
  return Palette;
}

[[noreturn]] void BadIndex() { throw EImageError("BMP palette index out of range"); }

// Without a bitmap only checks the data, so that a broken file fails before a picture as large
// as its header claims is allocated (a few bytes of runs may legally describe a huge picture).
// Pixels the runs skip stay transparent.
void DecodeRle(const TBmpHeader& H, const std::vector<TColor32>& Palette, const std::uint8_t* Data, std::size_t Size,
               std::size_t Pos, Bitmap32* B) {
  const bool Rle4 = H.Compression == kBiRle4;
  int X = 0, Y = 0;  // Y counts from the bottom row
  auto Put = [&](unsigned Index) {
    if (Index >= Palette.size()) BadIndex();
    if (X < H.Width) {  // past the edge: dropped
      if (B) B->SetPixel(X, H.Height - 1 - Y, Palette[Index]);
      ++X;
    }
  };
  while (Y < H.Height) {
    if (Pos + 2 > Size) Truncated("run-length data");
    const unsigned N = Data[Pos], C = Data[Pos + 1];
    Pos += 2;
    if (N > 0) {
      for (unsigned I = 0; I < N; ++I) Put(Rle4 ? ((I & 1) ? C & 0x0F : C >> 4) : C);
    } else if (C == 0) {  // end of line
      X = 0;
      ++Y;
    } else if (C == 1) {  // end of picture
      return;
    } else if (C == 2) {  // move right and up
      if (Pos + 2 > Size) Truncated("run-length data");
      X = std::min(X + Data[Pos], H.Width);
      Y += Data[Pos + 1];
      Pos += 2;
    } else {  // C literal pixels, padded to a 16-bit boundary
      const std::size_t Bytes = Rle4 ? (C + 1) / 2 : C;
      if (Pos + Bytes > Size) Truncated("run-length data");
      for (unsigned I = 0; I < C; ++I) Put(Rle4 ? ((I & 1) ? Data[Pos + I / 2] & 0x0F : Data[Pos + I / 2] >> 4) : Data[Pos + I]);
      Pos += (Bytes + 1) & ~std::size_t(1);
    }
  }
}

void DecodeRows(const TBmpHeader& H, const std::vector<TColor32>& Palette, const std::uint8_t* Pixels,
                std::size_t Stride, Bitmap32& B) {
  const bool Bitfields = H.Compression == kBiBitfields || H.Compression == kBiAlphaBitfields;
  std::uint32_t Masks[4] = {H.Masks[0], H.Masks[1], H.Masks[2], H.Masks[3]};
  if (!Bitfields && H.BitCount == 16) {  // 5-5-5
    Masks[0] = 0x7C00;
    Masks[1] = 0x03E0;
    Masks[2] = 0x001F;
    Masks[3] = 0;
  }
  const TMaskField R(Masks[0]), G(Masks[1]), Bl(Masks[2]), A(Masks[3]);
  const std::size_t PaletteSize = Palette.size();
  for (int Row = 0; Row < H.Height; ++Row) {
    const std::uint8_t* S = Pixels + std::size_t(Row) * Stride;
    TColor32* D = B.ScanLine(H.TopDown ? Row : H.Height - 1 - Row);
    switch (H.BitCount) {
      case 1:
      case 4:
      case 8: {
        const int Bits = H.BitCount;
        const unsigned Mask = (1u << Bits) - 1;
        for (int X = 0; X < H.Width; ++X) {
          const std::size_t Bit = std::size_t(X) * Bits;
          const unsigned Index = (S[Bit / 8] >> (8 - Bits - Bit % 8)) & Mask;  // leftmost pixel in the high bits
          if (Index >= PaletteSize) BadIndex();
          D[X] = Palette[Index];
        }
        break;
      }
      case 16:
      case 32:
        if (H.BitCount == 32 && !Bitfields) {
          std::memcpy(D, S, std::size_t(H.Width) * 4);  // B, G, R, A bytes: 0xAARRGGBB on little-endian
          break;
        }
        for (int X = 0; X < H.Width; ++X) {
          const std::uint32_t P = H.BitCount == 16 ? U16(S + 2 * X) : U32(S + 4 * X);
          D[X] = Color32(R.Get(P), G.Get(P), Bl.Get(P), A.Present() ? A.Get(P) : 255);
        }
        break;
      case 24:
        for (int X = 0; X < H.Width; ++X, S += 3) D[X] = Color32(S[2], S[1], S[0]);
        break;
    }
  }
}

static_assert(std::endian::native == std::endian::little, "32-bit BMP rows are copied as 0xAARRGGBB");

void PutU16(std::uint8_t*& P, std::uint16_t V) {
  P[0] = std::uint8_t(V);
  P[1] = std::uint8_t(V >> 8);
  P += 2;
}
void PutU32(std::uint8_t*& P, std::uint32_t V) {
  for (int I = 0; I < 4; ++I) P[I] = std::uint8_t(V >> (8 * I));
  P += 4;
}

}  // namespace

Bitmap32 LoadBmp(const std::uint8_t* Data, std::size_t Size) {
  const TBmpHeader H = ParseHeader(Data, Size);
  std::size_t PixelOffset = H.OffBits;
  std::vector<TColor32> Palette;
  if (H.BitCount <= 8) {
    Palette = ReadPalette(H, Data, Size, PixelOffset);
  } else if (PixelOffset < H.PaletteOffset) {
    PixelOffset = H.PaletteOffset;  // an offset pointing into the headers is nonsense
  }
  if (PixelOffset >= Size) Truncated("pixel data");

  Bitmap32 B;
  if (H.Compression == kBiRle8 || H.Compression == kBiRle4) {
    DecodeRle(H, Palette, Data, Size, PixelOffset, nullptr);
    B.SetSize(H.Width, H.Height);
    DecodeRle(H, Palette, Data, Size, PixelOffset, &B);
    return B;
  }
  // The rows must all be in the file before the picture is allocated. The last row's padding
  // is not required; some writers leave it out.
  const std::uint64_t Stride = (std::uint64_t(H.Width) * H.BitCount + 31) / 32 * 4;
  const std::uint64_t LastRow = (std::uint64_t(H.Width) * H.BitCount + 7) / 8;
  if (Stride * (H.Height - 1) + LastRow > Size - PixelOffset) Truncated("pixel data");
  B.SetSize(H.Width, H.Height);
  DecodeRows(H, Palette, Data + PixelOffset, std::size_t(Stride), B);
  const bool Bitfields = H.Compression == kBiBitfields || H.Compression == kBiAlphaBitfields;
  if (Bitfields ? H.Masks[3] != 0 : H.BitCount == 32) FixAllZeroAlpha(B);
  return B;
}

Bitmap32 LoadBmp(TStream& Source, std::int64_t Count) {
  const auto Bytes = imagecodecs_detail::ReadPictureBytes(Source, Count);
  return LoadBmp(Bytes.data(), Bytes.size());
}

TImageSize ReadBmpSize(const std::uint8_t* Data, std::size_t Size) {
  const TBmpHeader H = ParseHeader(Data, Size);
  return {H.Width, H.Height};
}

std::vector<std::uint8_t> EncodeBmp(const Bitmap32& Bitmap, TBmpFormat Format) {
  if (Bitmap.Empty()) throw EImageError("Cannot save an empty picture as BMP");
  const int Bits = Format == TBmpFormat::bf32 ? 32 : 24;
  const std::size_t Stride = (std::size_t(Bitmap.Width()) * Bits + 31) / 32 * 4;
  const std::size_t ImageSize = Stride * Bitmap.Height();  // at most 1 GiB: fits the 32-bit fields
  const std::size_t Offset = kFileHeaderSize + kInfoHeaderSize;
  std::vector<std::uint8_t> Out(Offset + ImageSize, 0);
  std::uint8_t* P = Out.data();
  *P++ = 'B';
  *P++ = 'M';
  PutU32(P, std::uint32_t(Out.size()));
  PutU32(P, 0);  // reserved
  PutU32(P, std::uint32_t(Offset));
  PutU32(P, kInfoHeaderSize);
  PutU32(P, std::uint32_t(Bitmap.Width()));
  PutU32(P, std::uint32_t(Bitmap.Height()));  // positive: bottom-up
  PutU16(P, 1);                               // planes
  PutU16(P, std::uint16_t(Bits));
  PutU32(P, kBiRgb);
  PutU32(P, std::uint32_t(ImageSize));
  PutU32(P, 0);  // pixels per metre, unknown
  PutU32(P, 0);
  PutU32(P, 0);  // colours used
  PutU32(P, 0);  // important colours
  for (int Y = 0; Y < Bitmap.Height(); ++Y) {
    const TColor32* S = Bitmap.ScanLine(Y);
    std::uint8_t* D = Out.data() + Offset + std::size_t(Bitmap.Height() - 1 - Y) * Stride;
    if (Bits == 32) {
      std::memcpy(D, S, std::size_t(Bitmap.Width()) * 4);
    } else {
      for (int X = 0; X < Bitmap.Width(); ++X, D += 3) {
        D[0] = BlueComponent(S[X]);
        D[1] = GreenComponent(S[X]);
        D[2] = RedComponent(S[X]);
      }
    }
  }
  return Out;
}

void SaveBmp(const Bitmap32& Bitmap, TStream& Dest, TBmpFormat Format) {
  const auto Bytes = EncodeBmp(Bitmap, Format);
  Dest.WriteBuffer(Bytes.data(), std::int64_t(Bytes.size()));
}

}  // namespace tessellon
