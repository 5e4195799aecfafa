/*
 * Checks the JPEG codec against pictures it writes itself and against files made directly with
 * libjpeg. Round trips are measured with Compare, which takes the largest channel difference at
 * each pixel. The tests cover scaled decoding by a largest side, the quality setting, dropping
 * alpha, greyscale and CMYK input, and silence on corrupt data. WriteJpegRaw produces the colour
 * spaces and Adobe markers that the codec's own encoder does not. The last tests check how EXIF
 * orientations turn a picture upright and that malformed EXIF blocks read as orientation 1.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>
#include <cstdio>

#include <jpeglib.h>

#include "support/CodecTestUtil.h"
#include "core/ImageCodecs.h"
#include "core/Streams.h"

using namespace tessellon;
using namespace codectest;

namespace {

// A photo-like picture: smooth gradients, no hard edges (JPEG's favourite kind of input).
Bitmap32 SmoothPicture(int W, int H, std::uint8_t Alpha = 255) {
  // Red rises across the width and green down the height, while blue swings 60 either side of 128
  // along the diagonals; for W = 64 and X = 32, red is 40 + 32 * 160 / 64 = 120.
  Bitmap32 B(W, H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X)
      B.SetPixel(X, Y, Color32(std::uint8_t(40 + X * 160 / W), std::uint8_t(30 + Y * 180 / H),
                               std::uint8_t(128 + 60 * std::sin((X + Y) * 0.08)), Alpha));
  return B;
}

// Mean is the average over all pixels of each pixel's largest channel difference, and Max is the
// worst single one.
struct ErrorStats {
  double Mean = 0;
  int Max = 0;
};

// Only A's size bounds the loops, so B must be at least as wide and tall as A.
ErrorStats Compare(const Bitmap32& A, const Bitmap32& B) {
  ErrorStats S;
  long Sum = 0;
  for (int Y = 0; Y < A.Height(); ++Y)
    for (int X = 0; X < A.Width(); ++X) {
      const int D = MaxChannelDiff(A.Pixel(X, Y), B.Pixel(X, Y));
      Sum += D;
      S.Max = std::max(S.Max, D);
    }
  S.Mean = double(Sum) / (double(A.Width()) * A.Height());
  return S;
}

// Writes a JPEG with libjpeg directly, for input kinds our encoder does not produce.
Bytes WriteJpegRaw(int W, int H, int Components, J_COLOR_SPACE Space, const Bytes& Samples, bool AdobeMarker = true) {
  jpeg_compress_struct Info{};
  jpeg_error_mgr Err{};
  Info.err = jpeg_std_error(&Err);
  jpeg_create_compress(&Info);
  unsigned char* Out = nullptr;
  unsigned long OutSize = 0;
  // jpeg_mem_dest makes libjpeg allocate and grow the output buffer itself, which is why the bytes
  // are copied out and the buffer released with free at the end.
  jpeg_mem_dest(&Info, &Out, &OutSize);
  Info.image_width = JDIMENSION(W);
  Info.image_height = JDIMENSION(H);
  Info.input_components = Components;
  Info.in_color_space = Space;
  // jpeg_set_defaults picks the file's colour space from in_color_space, so in_color_space must be
  // set first; JCS_CMYK then gives a four-component file and JCS_GRAYSCALE a one-component file.
  jpeg_set_defaults(&Info);
  jpeg_set_quality(&Info, 95, TRUE);
  // With this marker set, a CMYK file is understood to hold inverted ink values, which is why the
  // CMYK test stores 255 - ink in that case.
  Info.write_Adobe_marker = AdobeMarker ? TRUE : FALSE;
  jpeg_start_compress(&Info, TRUE);
  while (Info.next_scanline < Info.image_height) {
    // Samples are packed rows with no padding, so row n starts at n * W * Components and Samples
    // must hold H * W * Components bytes.
    JSAMPROW Row = const_cast<JSAMPROW>(Samples.data() + std::size_t(Info.next_scanline) * W * Components);
    jpeg_write_scanlines(&Info, &Row, 1);
  }
  jpeg_finish_compress(&Info);
  jpeg_destroy_compress(&Info);
  Bytes Result(Out, Out + OutSize);
  free(Out);
  return Result;
}

}  // namespace

TEST(Jpeg, EncodeDecodeStaysClose) {
  const Bitmap32 Src = SmoothPicture(64, 48);
  TMemoryStream S;
  SaveJpeg(Src, S);
  // Rewinds to the start so LoadJpeg reads what SaveJpeg has just written.
  S.SetPosition(0);
  const Bitmap32 Back = LoadJpeg(S);
  ASSERT_EQ(Back.Width(), 64);
  ASSERT_EQ(Back.Height(), 48);
  const ErrorStats E = Compare(Src, Back);  // alpha is 255 on both sides
  EXPECT_LT(E.Mean, 3.0);
  EXPECT_LE(E.Max, 24);
  EXPECT_EQ(ReadJpegSize(S.Memory(), std::size_t(S.Size())), (TImageSize{64, 48}));
}

TEST(Jpeg, APictureLargerThanItsUseIsDecodedScaledDown) {
  const Bitmap32 Src = SmoothPicture(200, 90);
  const Bytes File = EncodeJpeg(Src, 90);
  const struct {
    int MaxSide, W, H;
  } Cases[] = {{0, 200, 90}, {200, 200, 90}, {199, 100, 45}, {100, 100, 45}, {60, 50, 23}, {10, 25, 12}};
  for (const auto& C : Cases) {
    const Bitmap32 Got = LoadJpeg(File.data(), File.size(), C.MaxSide);
    EXPECT_EQ(Got.Width(), C.W) << C.MaxSide;
    EXPECT_EQ(Got.Height(), C.H) << C.MaxSide;
  }
  // The half-size picture is the picture, smaller.
  const Bitmap32 Half = LoadJpeg(File.data(), File.size(), 100);
  // Pixel (50, 20) of the half-size picture covers pixel (100, 40) of the source; only the low
  // byte of each pixel value is compared.
  EXPECT_LE(std::abs(int(Half.Pixel(50, 20) & 0xFF) - int(Src.Pixel(100, 40) & 0xFF)), 12);
}

TEST(Jpeg, DefaultQualityIs75AndQualityChangesSize) {
  const Bitmap32 Src = SmoothPicture(37, 23);  // odd sizes: partial MCUs at the edges
  const Bytes Default = EncodeJpeg(Src);
  EXPECT_EQ(Default, EncodeJpeg(Src, 75));
  EXPECT_LT(EncodeJpeg(Src, 20).size(), Default.size());
  EXPECT_GT(EncodeJpeg(Src, 98).size(), Default.size());
  // Quality is clamped, so 500 gives the same bytes as 100.
  EXPECT_EQ(EncodeJpeg(Src, 500), EncodeJpeg(Src, 100));  // clamped
  EXPECT_EQ(ReadJpegSize(Default.data(), Default.size()), (TImageSize{37, 23}));
  EXPECT_THROW(EncodeJpeg(Bitmap32()), EImageError);
}

TEST(Jpeg, AlphaIsDroppedAndDecodedPixelsAreOpaque) {
  const Bytes Translucent = EncodeJpeg(SmoothPicture(16, 16, 0));
  // Identical bytes for alpha 0 and alpha 255 show that the encoder ignores alpha entirely.
  EXPECT_EQ(Translucent, EncodeJpeg(SmoothPicture(16, 16, 255)));
  const Bitmap32 Back = LoadJpeg(Translucent.data(), Translucent.size());
  for (int Y = 0; Y < 16; ++Y)
    for (int X = 0; X < 16; ++X) ASSERT_EQ(AlphaComponent(Back.Pixel(X, Y)), 255);
}

TEST(Jpeg, GreyscaleFromLibjpeg) {
  Bytes Grey(32 * 16);
  for (int Y = 0; Y < 16; ++Y)
    for (int X = 0; X < 32; ++X) Grey[std::size_t(Y) * 32 + X] = std::uint8_t(X * 6 + Y * 3);
  const Bytes File = WriteJpegRaw(32, 16, 1, JCS_GRAYSCALE, Grey);
  const Bitmap32 B = LoadJpeg(File.data(), File.size());
  ASSERT_EQ(B.Width(), 32);
  ASSERT_EQ(B.Height(), 16);
  for (int Y = 0; Y < 16; ++Y)
    for (int X = 0; X < 32; ++X) {
      const TColor32 C = B.Pixel(X, Y);
      ASSERT_EQ(RedComponent(C), GreenComponent(C));
      ASSERT_EQ(RedComponent(C), BlueComponent(C));
      ASSERT_EQ(AlphaComponent(C), 255);
      ASSERT_LE(std::abs(int(RedComponent(C)) - Grey[std::size_t(Y) * 32 + X]), 6) << X << "," << Y;
    }
}

TEST(Jpeg, CmykPlainAndAdobeInverted) {
  // A flat patch of 50% cyan, 20% yellow, 10% black in ink amounts (0..255).
  const std::uint8_t Ink[4] = {128, 0, 51, 26};
  // The expected RGB is (255 - ink) scaled by (255 - black) / 255: R = 127 * 229 / 255 = 114, G =
  // 229, B = 204 * 229 / 255 = 183.
  const int R = (255 - 128) * (255 - 26) / 255, G = 255 - 26, B = (255 - 51) * (255 - 26) / 255;
  for (bool Adobe : {false, true}) {
    SCOPED_TRACE(Adobe ? "Adobe (inverted)" : "plain");
    Bytes Samples;
    for (int I = 0; I < 16 * 16; ++I)
      for (int C = 0; C < 4; ++C) Samples.push_back(Adobe ? std::uint8_t(255 - Ink[C]) : Ink[C]);
    const Bytes File = WriteJpegRaw(16, 16, 4, JCS_CMYK, Samples, Adobe);
    const Bitmap32 Back = LoadJpeg(File.data(), File.size());
    const TColor32 C = Back.Pixel(8, 8);
    EXPECT_LE(MaxChannelDiff(C, Color32(std::uint8_t(R), std::uint8_t(G), std::uint8_t(B))), 4) << Hex(C);
  }
}

TEST(Jpeg, CorruptDataPrintsNothing) {
  Bytes File = EncodeJpeg(SmoothPicture(64, 64));
  // x * 7 + 1 never equals x modulo 256 (that would need 6x to be odd), so every one of the 40
  // bytes really changes.
  for (std::size_t I = File.size() / 2; I < File.size() / 2 + 40; ++I) File[I] = std::uint8_t(File[I] * 7 + 1);
  // Capturing stderr catches any warning or error text libjpeg would print for the damaged data.
  testing::internal::CaptureStderr();
  try {
    LoadJpeg(File.data(), File.size());  // libjpeg may recover or give up; either is fine
  } catch (const EImageError&) {
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The turn and mirror of each EXIF orientation, on a 3 x 2 picture whose pixels are numbered.
TEST(JpegOrientation, EachOrientationShowsThePictureUpright) {
  // Each pixel's value is its index y * 3 + x, so any moved pixel shows up in the comparison.
  Bitmap32 stored(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) stored.SetPixel(x, y, TColor32(y * 3 + x));
  // Stored pixels  0 1 2 / 3 4 5, read row by row after the orientation is applied.
  const std::vector<std::vector<TColor32>> upright = {
      {0, 1, 2, 3, 4, 5},        // 1
      {2, 1, 0, 5, 4, 3},        // 2 mirrored
      {5, 4, 3, 2, 1, 0},        // 3 half a turn
      {3, 4, 5, 0, 1, 2},        // 4 upside down
      {0, 3, 1, 4, 2, 5},        // 5 transposed
      {3, 0, 4, 1, 5, 2},        // 6 a quarter turn clockwise
      {5, 2, 4, 1, 3, 0},        // 7 transverse
      {2, 5, 1, 4, 0, 3},        // 8 a quarter turn anticlockwise
  };
  for (int o = 1; o <= 8; ++o) {
    const Bitmap32 b = ApplyOrientation(stored, o);
    // Orientations 5 to 8 swap the axes, turning the 3 x 2 picture into 2 x 3.
    ASSERT_EQ(b.Width(), o >= 5 ? 2 : 3) << o;
    std::vector<TColor32> seen;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) seen.push_back(b.Pixel(x, y));
    EXPECT_EQ(seen, upright[static_cast<std::size_t>(o - 1)]) << o;
  }
}

TEST(JpegOrientation, BrokenExifBlocksReadAsUpright) {
  const std::vector<std::uint8_t> picture = EncodeJpeg(Bitmap32(4, 4), 90);
  // Splices an APP1 segment right after the two-byte start marker; its big-endian length counts
  // its own two bytes plus the body unless Length overrides it.
  auto withApp1 = [&](std::vector<std::uint8_t> Body, int Length = -1) {
    std::vector<std::uint8_t> f(picture.begin(), picture.begin() + 2);
    const int n = Length >= 0 ? Length : static_cast<int>(Body.size()) + 2;
    f.insert(f.end(), {0xFF, 0xE1, std::uint8_t(n >> 8), std::uint8_t(n & 0xFF)});
    f.insert(f.end(), Body.begin(), Body.end());
    f.insert(f.end(), picture.begin() + 2, picture.end());
    return f;
  };
  const std::vector<std::uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0};
  auto tiff = [&](std::vector<std::uint8_t> T) {
    std::vector<std::uint8_t> b = exif;
    b.insert(b.end(), T.begin(), T.end());
    return b;
  };
  // A big-endian TIFF header with its first IFD at offset 8, holding one entry: tag 0x0112, type 3
  // (SHORT), count 1, value 6.
  const std::vector<std::uint8_t> good = tiff({'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0});
  EXPECT_EQ(ReadJpegOrientation(withApp1(good).data(), withApp1(good).size()), 6);  // big-endian too
  // Each case must fall back to 1: no data, a start marker only, a length past the end, an IFD
  // offset of 65535, an entry count of 65535, orientation value 9, and an unknown byte order.
  const std::vector<std::vector<std::uint8_t>> broken = {
      {},
      {0xFF, 0xD8},
      withApp1(good, 60000),                                                             // longer than the file
      withApp1(tiff({'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0})),                               // IFD outside
      withApp1(tiff({'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF})),                          // entries outside
      withApp1(tiff({'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 9, 0, 0, 0})),  // no such value
      withApp1(tiff({'X', 'X', 42, 0})),
  };
  for (std::size_t i = 0; i < broken.size(); ++i)
    EXPECT_EQ(ReadJpegOrientation(broken[i].data(), broken[i].size()), 1) << i;
}
