#include <gtest/gtest.h>

#include "support/CodecTestUtil.h"
#include "core/ImageCodecs.h"
#include "core/Streams.h"

using namespace tessellon;
using namespace codectest;

namespace {

constexpr TColor32 kRed = Color32(255, 0, 0), kGreen = Color32(0, 255, 0), kBlue = Color32(0, 0, 255);
constexpr TColor32 kBlack = Color32(0, 0, 0), kWhite = Color32(255, 255, 255);

Bytes Le16s(std::initializer_list<std::uint32_t> Values) {
  Bytes B;
  for (auto V : Values) Put16(B, V);
  return B;
}
Bytes Le32s(std::initializer_list<std::uint32_t> Values) {
  Bytes B;
  for (auto V : Values) Put32(B, V);
  return B;
}

struct FixtureCase {
  const char* Name;
  BmpSpec Spec;
  int W, H;
  std::vector<TColor32> Expected;  // top to bottom
};

std::vector<FixtureCase> Fixtures() {
  std::vector<FixtureCase> C;
  {
    // 10 pixels wide: two bytes of bits, padded to four; the high bit is the leftmost pixel.
    BmpSpec S{.Width = 10, .Height = 2, .BitCount = 1, .Palette = {kRed, kBlue}};
    S.Pixels = Rows({{0xA0, 0xC0}, {0x5F, 0x00}});
    const TColor32 R = kRed, B = kBlue;
    C.push_back({"1bpp", S, 10, 2, {B, R, B, R, R, R, R, R, B, B, R, B, R, B, B, B, B, B, R, R}});
  }
  {
    // clrUsed = 3: only three palette entries are stored.
    BmpSpec S{.Width = 3, .Height = 2, .BitCount = 4, .Palette = {kRed, kGreen, kBlue}, .ClrUsed = 3};
    S.Pixels = Rows({{0x01, 0x20}, {0x22, 0x10}});
    C.push_back({"4bpp clrUsed", S, 3, 2, {kRed, kGreen, kBlue, kBlue, kBlue, kGreen}});
  }
  {
    BmpSpec S{.Width = 3, .Height = 2, .BitCount = 8, .Palette = {kRed, kGreen, kBlue, kWhite}, .ClrUsed = 4};
    S.Pixels = Rows({{0, 1, 2}, {3, 0, 1}});
    C.push_back({"8bpp", S, 3, 2, {kRed, kGreen, kBlue, kWhite, kRed, kGreen}});
  }
  {
    // OS/2 core header: 16-bit sizes, three-byte palette entries, palette sized by the pixel offset.
    BmpSpec S{.HeaderSize = 12, .Width = 2, .Height = 2, .BitCount = 8, .Palette = {kBlack, kWhite, kGreen}};
    S.Pixels = Rows({{1, 2}, {2, 0}});
    C.push_back({"8bpp OS/2 core header", S, 2, 2, {kWhite, kGreen, kGreen, kBlack}});
  }
  {
    // 5-6-5 masks; 0x8410 is mid-grey-ish: 16/31, 32/63, 16/31 scaled to 0..255.
    BmpSpec S{.Width = 2, .Height = 2, .BitCount = 16, .Compression = 3, .Masks = {0xF800, 0x07E0, 0x001F}};
    S.Pixels = Rows({Le16s({0xF800, 0x07E0}), Le16s({0x001F, 0x8410})});
    C.push_back({"16bpp bitfields 565", S, 2, 2, {kRed, kGreen, kBlue, Color32(132, 130, 132)}});
  }
  {
    // BI_RGB 16-bit is 5-5-5; the top bit is unused.
    BmpSpec S{.Width = 2, .Height = 2, .BitCount = 16};
    S.Pixels = Rows({Le16s({0xFC00, 0x03E0}), Le16s({0x001F, 0x4210})});
    C.push_back({"16bpp BI_RGB 555", S, 2, 2, {kRed, kGreen, kBlue, Color32(132, 132, 132)}});
  }
  {
    BmpSpec S{.Width = 2, .Height = 2, .BitCount = 16, .Compression = 3, .Masks = {0x7C00, 0x03E0, 0x001F}};
    S.Pixels = Rows({Le16s({0x7C00, 0x03E0}), Le16s({0x001F, 0x7FFF})});
    C.push_back({"16bpp bitfields 555", S, 2, 2, {kRed, kGreen, kBlue, kWhite}});
  }
  {
    // Six bytes of pixels per row, padded to eight.
    BmpSpec S{.Width = 2, .Height = 2, .BitCount = 24};
    S.Pixels = Rows({{0x00, 0x00, 0xFF, 0x10, 0x20, 0x30}, {0xFF, 0x00, 0x00, 0x01, 0x02, 0x03}});
    C.push_back({"24bpp", S, 2, 2, {kRed, Color32(0x30, 0x20, 0x10), kBlue, Color32(3, 2, 1)}});
  }
  {
    BmpSpec S{.HeaderSize = 108, .Width = 2, .Height = 1, .BitCount = 24};
    S.Pixels = Rows({{0x00, 0xFF, 0x00, 0x01, 0x02, 0x03}});
    C.push_back({"24bpp V4 header", S, 2, 1, {kGreen, Color32(3, 2, 1)}});
  }
  {
    BmpSpec S{.Width = 2, .Height = 2, .BitCount = 32};
    S.Pixels = Rows({Le32s({0x80FF0000, 0x00000000}), Le32s({0xFF00FF00, 0x40102030})});
    C.push_back({"32bpp BI_RGB keeps alpha", S, 2, 2,
                 {Color32(255, 0, 0, 128), Color32(0, 0, 0, 0), Color32(0, 255, 0, 255), Color32(0x10, 0x20, 0x30, 0x40)}});
  }
  {
    // The fourth byte is zero everywhere: an opaque picture, not an invisible one.
    BmpSpec S{.Width = 2, .Height = 1, .BitCount = 32};
    S.Pixels = Rows({Le32s({0x00FF0000, 0x00102030})});
    C.push_back({"32bpp BI_RGB all-zero alpha", S, 2, 1, {kRed, Color32(0x10, 0x20, 0x30)}});
  }
  {
    // V5 header, masks in R, G, B, A byte order (not the usual B, G, R, A).
    BmpSpec S{.HeaderSize = 124, .Width = 2, .Height = 1, .BitCount = 32, .Compression = 3,
              .Masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}};
    S.Pixels = Rows({Le32s({0x80000011, 0xFF332211})});
    C.push_back({"32bpp V5 bitfields with alpha", S, 2, 1, {Color32(0x11, 0, 0, 0x80), Color32(0x11, 0x22, 0x33, 0xFF)}});
  }
  {
    // 10-bit fields after a 40-byte header and no alpha mask: opaque.
    BmpSpec S{.Width = 2, .Height = 1, .BitCount = 32, .Compression = 3, .Masks = {0x3FF00000, 0x000FFC00, 0x000003FF}};
    S.Pixels = Rows({Le32s({0x3FF00000 | 0x000003FF, (512u << 20) | (256u << 10) | 4u})});
    C.push_back({"32bpp bitfields 10-10-10", S, 2, 1, {Color32(255, 0, 255), Color32(128, 64, 1)}});
  }
  {
    // BI_ALPHABITFIELDS: four masks after a 40-byte header.
    BmpSpec S{.Width = 1, .Height = 1, .BitCount = 16, .Compression = 6, .Masks = {0x0F00, 0x00F0, 0x000F, 0xF000}};
    S.Pixels = Rows({Le16s({0x8F0F})});
    C.push_back({"16bpp alpha bitfields 4444", S, 1, 1, {Color32(255, 0, 255, 0x88)}});
  }
  {
    // RLE8: bottom row a run of four; top row three literal pixels, then end of picture.
    BmpSpec S{.Width = 4, .Height = 2, .BitCount = 8, .Compression = 1, .Palette = {kRed, kGreen, kBlue}, .ClrUsed = 3};
    S.Pixels = {4, 1, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1};
    C.push_back({"RLE8", S, 4, 2, {kRed, kGreen, kBlue, 0, kGreen, kGreen, kGreen, kGreen}});
  }
  {
    // RLE4: a run alternating two indices, a delta skipping one pixel, a literal of three, end.
    BmpSpec S{.Width = 8, .Height = 1, .BitCount = 4, .Compression = 2, .Palette = {kRed, kGreen, kBlue}, .ClrUsed = 3};
    S.Pixels = {3, 0x12, 0, 2, 1, 0, 0, 3, 0x20, 0x10, 0, 1};
    C.push_back({"RLE4", S, 8, 1, {kGreen, kBlue, kGreen, 0, kBlue, kRed, kGreen, 0}});
  }
  return C;
}

}  // namespace

TEST(BmpRead, HandBuiltFixtures) {
  for (const auto& F : Fixtures()) {
    SCOPED_TRACE(F.Name);
    const Bytes File = MakeBmp(F.Spec);
    Bitmap32 B;
    try {
      B = LoadBmp(File.data(), File.size());
    } catch (const EImageError& E) {
      ADD_FAILURE() << E.what();
      continue;
    }
    ExpectPixels(B, F.W, F.H, F.Expected);
    EXPECT_EQ(ReadBmpSize(File.data(), File.size()), (TImageSize{F.W, F.H}));
  }
}

TEST(BmpRead, TopDownAndBottomUpGiveTheSamePicture) {
  const std::vector<Bytes> R = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}, {19, 20, 21, 22, 23, 24, 25, 26, 27}};
  const Bytes Up = MakeBmp({.Width = 3, .Height = 3, .BitCount = 24, .Pixels = Rows(R, false)});
  const Bytes Down = MakeBmp({.Width = 3, .Height = -3, .BitCount = 24, .Pixels = Rows(R, true)});
  const Bitmap32 A = LoadBmp(Up.data(), Up.size()), B = LoadBmp(Down.data(), Down.size());
  EXPECT_EQ(A, B);
  EXPECT_EQ(Hex(A.Pixel(0, 0)), Hex(Color32(3, 2, 1)));
  EXPECT_EQ(Hex(A.Pixel(2, 2)), Hex(Color32(27, 26, 25)));
  EXPECT_EQ(ReadBmpSize(Down.data(), Down.size()), (TImageSize{3, 3}));
}

TEST(BmpRead, LastRowWithoutPaddingIsAccepted) {
  Bytes Pixels = Rows({{0, 0, 255}, {255, 0, 0}});
  Pixels.resize(Pixels.size() - 1);  // the top row (stored last) loses its padding byte
  const Bytes File = MakeBmp({.Width = 1, .Height = 2, .BitCount = 24, .Pixels = Pixels});
  ExpectPixels(LoadBmp(File.data(), File.size()), 1, 2, {kRed, kBlue});  // B, G, R bytes
}

TEST(BmpWrite, RoundTripsAcrossRowPaddings) {
  for (int W = 1; W <= 5; ++W) {
    SCOPED_TRACE("width " + std::to_string(W));
    const Bitmap32 Src = MakePicture(W, 3);
    const Bytes B32 = EncodeBmp(Src, TBmpFormat::bf32);
    EXPECT_EQ(LoadBmp(B32.data(), B32.size()), Src);

    const Bytes B24 = EncodeBmp(Src, TBmpFormat::bf24);
    const Bitmap32 Back = LoadBmp(B24.data(), B24.size());
    Bitmap32 Opaque = Src;
    for (int Y = 0; Y < 3; ++Y)
      for (int X = 0; X < W; ++X) Opaque.SetPixel(X, Y, Src.Pixel(X, Y) | 0xFF000000u);
    EXPECT_EQ(Back, Opaque);
  }
}

TEST(BmpWrite, HeaderFieldsAndBottomUpRows) {
  Bitmap32 Src(3, 2);
  Src.SetPixel(0, 0, Color32(1, 2, 3, 4));      // top left
  Src.SetPixel(0, 1, Color32(10, 20, 30, 40));  // bottom left
  for (auto Format : {TBmpFormat::bf24, TBmpFormat::bf32}) {
    const int Bits = Format == TBmpFormat::bf32 ? 32 : 24;
    const std::uint32_t Stride = 12;  // three 32-bit pixels, or 9 bytes of 24-bit ones padded
    const Bytes F = EncodeBmp(Src, Format);
    ASSERT_EQ(F.size(), 54u + Stride * 2);
    EXPECT_EQ(F[0], 'B');
    EXPECT_EQ(F[1], 'M');
    EXPECT_EQ(Get32(F, 2), F.size());  // bfSize
    EXPECT_EQ(Get32(F, 10), 54u);      // bfOffBits
    EXPECT_EQ(Get32(F, 14), 40u);      // BITMAPINFOHEADER
    EXPECT_EQ(Get32(F, 18), 3u);
    EXPECT_EQ(Get32(F, 22), 2u);  // positive height: bottom-up
    EXPECT_EQ(F[28], Bits);
    EXPECT_EQ(Get32(F, 30), 0u);  // BI_RGB
    EXPECT_EQ(Get32(F, 34), Stride * 2);
    // The first stored row is the bottom one.
    EXPECT_EQ(F[54], 30);
    EXPECT_EQ(F[56], 10);
    EXPECT_EQ(F[54 + Stride], 3);
    if (Bits == 32) {
      EXPECT_EQ(F[54 + 3], 40);
    }
  }
}

TEST(BmpWrite, StreamOverloadsAndFullyTransparentPicture) {
  // A 32-bit BMP whose alpha is zero everywhere reads as opaque (see FixAllZeroAlpha), so a fully
  // transparent picture is the one thing that does not survive the round trip.
  Bitmap32 Clear(2, 2);
  Clear.SetPixel(1, 1, Color32(9, 8, 7, 0));
  TMemoryStream S;
  S.WriteBuffer("xy", 2);  // pictures live inside larger streams
  SaveBmp(Clear, S, TBmpFormat::bf32);
  S.SetPosition(2);
  const Bitmap32 Back = LoadBmp(S);
  EXPECT_EQ(S.Position(), S.Size());
  EXPECT_EQ(Hex(Back.Pixel(1, 1)), Hex(Color32(9, 8, 7, 255)));
  EXPECT_EQ(Hex(Back.Pixel(0, 0)), Hex(Color32(0, 0, 0, 255)));

  EXPECT_THROW(EncodeBmp(Bitmap32()), EImageError);
}
