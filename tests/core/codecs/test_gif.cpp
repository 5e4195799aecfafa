#include <gtest/gtest.h>

#include "support/CodecTestUtil.h"
#include "core/ImageCodecs.h"
#include "core/Streams.h"

using namespace tessellon;
using namespace codectest;

namespace {

constexpr TColor32 kRed = Color32(255, 0, 0), kGreen = Color32(0, 255, 0), kBlue = Color32(0, 0, 255);
constexpr TColor32 kWhite = Color32(255, 255, 255);

TColor32 RowColour(int R) { return Color32(std::uint8_t(30 * R), 100, 200); }

// An 8 x 6 screen and four frames:
//  0: the whole screen red, (0,0) green; keep it.
//  1: 4 x 5 at (2,1), interlaced, a local palette with one colour per row, column 0 transparent;
//     cleared to transparent afterwards.
//  2: 4 x 4 at (6,4), blue, reaching past the right and bottom edges; restored afterwards.
//  3: 1 x 1 white at (0,0).
GifSpec Animation() {
  GifSpec S{.Width = 8, .Height = 6, .GlobalMap = {kRed, kGreen, kBlue, kWhite}, .LoopCount = 3};
  GifFrameSpec F0{.Width = 8, .Height = 6, .Disposal = DISPOSE_DO_NOT, .DelayCs = 10};
  F0.Pixels.assign(48, 0);
  F0.Pixels[0] = 1;
  GifFrameSpec F1{.Left = 2, .Top = 1, .Width = 4, .Height = 5, .Interlaced = true, .Disposal = DISPOSE_BACKGROUND,
                  .DelayCs = 25, .Transparent = 7};
  for (int R = 0; R < 8; ++R) F1.LocalMap.push_back(RowColour(R));
  for (int R = 0; R < 5; ++R)
    for (int X = 0; X < 4; ++X) F1.Pixels.push_back(X == 0 ? 7 : std::uint8_t(R));
  GifFrameSpec F2{.Left = 6, .Top = 4, .Width = 4, .Height = 4, .Disposal = DISPOSE_PREVIOUS, .DelayCs = 5};
  F2.Pixels.assign(16, 2);
  GifFrameSpec F3{.Width = 1, .Height = 1};
  F3.Pixels = {3};
  S.Frames = {F0, F1, F2, F3};
  return S;
}

// What the screen shows after frame 0, as the test's own model of the rules above.
Bitmap32 AfterFrame0() {
  Bitmap32 B(8, 6);
  for (int Y = 0; Y < 6; ++Y)
    for (int X = 0; X < 8; ++X) B.SetPixel(X, Y, kRed);
  B.SetPixel(0, 0, kGreen);
  return B;
}

}  // namespace

TEST(Gif, AnimationFramesComposeWithDisposalAndTransparency) {
  const Bytes File = WriteGif(Animation());
  const TGifAnimation A = LoadGifAnimation(File.data(), File.size());
  EXPECT_EQ(A.Width, 8);
  EXPECT_EQ(A.Height, 6);
  EXPECT_EQ(A.LoopCount, 3);
  ASSERT_EQ(A.Frames.size(), 4u);

  struct Meta {
    int Left, Top, Width, Height, Delay;
    TGifDisposal Disposal;
    int Transparent;
    bool Interlaced;
  };
  const Meta Expected[4] = {{0, 0, 8, 6, 10, TGifDisposal::gdNone, -1, false},
                            {2, 1, 4, 5, 25, TGifDisposal::gdBackground, 7, true},
                            {6, 4, 4, 4, 5, TGifDisposal::gdPrevious, -1, false},
                            {0, 0, 1, 1, 0, TGifDisposal::gdUnspecified, -1, false}};
  for (int I = 0; I < 4; ++I) {
    SCOPED_TRACE("frame " + std::to_string(I));
    const TGifFrame& F = A.Frames[std::size_t(I)];
    EXPECT_EQ(F.Left, Expected[I].Left);
    EXPECT_EQ(F.Top, Expected[I].Top);
    EXPECT_EQ(F.Width, Expected[I].Width);
    EXPECT_EQ(F.Height, Expected[I].Height);
    EXPECT_EQ(F.DelayCs, Expected[I].Delay);
    EXPECT_EQ(F.Disposal, Expected[I].Disposal);
    EXPECT_EQ(F.TransparentIndex, Expected[I].Transparent);
    EXPECT_EQ(F.Interlaced, Expected[I].Interlaced);
    EXPECT_EQ(F.Image.Width(), 8);
    EXPECT_EQ(F.Image.Height(), 6);
  }

  Bitmap32 Want = AfterFrame0();
  EXPECT_EQ(A.Frames[0].Image, Want);

  // Frame 1: each row in its own colour (so de-interlacing mistakes show); column 0 transparent.
  for (int R = 0; R < 5; ++R)
    for (int X = 3; X < 6; ++X) Want.SetPixel(X, 1 + R, RowColour(R));
  EXPECT_EQ(A.Frames[1].Image, Want);

  // Frame 1's rectangle is cleared, then frame 2 draws its on-screen 2 x 2 part.
  for (int Y = 1; Y < 6; ++Y)
    for (int X = 2; X < 6; ++X) Want.SetPixel(X, Y, 0);
  const Bitmap32 BeforeFrame2 = Want;
  for (int Y = 4; Y < 6; ++Y)
    for (int X = 6; X < 8; ++X) Want.SetPixel(X, Y, kBlue);
  EXPECT_EQ(A.Frames[2].Image, Want);

  // Frame 2 is taken away again, then frame 3 draws.
  Want = BeforeFrame2;
  Want.SetPixel(0, 0, kWhite);
  EXPECT_EQ(A.Frames[3].Image, Want);

  EXPECT_EQ(LoadGif(File.data(), File.size()), A.Frames[0].Image);
  EXPECT_EQ(ReadGifSize(File.data(), File.size()), (TImageSize{8, 6}));
}

TEST(Gif, StreamOverloadAndMissingTrailer) {
  Bytes File = WriteGif(Animation());
  ASSERT_EQ(File.back(), 0x3B);
  File.pop_back();  // some writers stop after the last frame
  TMemoryStream S(File);
  const TGifAnimation A = LoadGifAnimation(S);
  EXPECT_EQ(A.Frames.size(), 4u);
  EXPECT_EQ(S.Position(), S.Size());
}

TEST(Gif, FrameWhollyOutsideTheScreenAndNoLoopExtension) {
  GifSpec S{.Width = 4, .Height = 4, .GlobalMap = {kRed, kGreen}};
  GifFrameSpec Inside{.Width = 4, .Height = 4};
  Inside.Pixels.assign(16, 1);
  GifFrameSpec Outside{.Left = 300, .Top = 2, .Width = 3, .Height = 3};
  Outside.Pixels.assign(9, 0);
  S.Frames = {Inside, Outside};
  const Bytes File = WriteGif(S);
  const TGifAnimation A = LoadGifAnimation(File.data(), File.size());
  EXPECT_EQ(A.LoopCount, -1);
  ASSERT_EQ(A.Frames.size(), 2u);
  EXPECT_EQ(A.Frames[1].Image, A.Frames[0].Image);
  EXPECT_EQ(A.Frames[1].Image.Pixel(3, 3), kGreen);
}

TEST(Gif, TallInterlacedFrameWithEveryPass) {
  // 19 rows: all four passes have rows, and the last pass ends one row before the bottom.
  GifSpec S{.Width = 2, .Height = 19, .GlobalMap = {}};
  GifFrameSpec F{.Width = 2, .Height = 19, .Interlaced = true};
  for (int R = 0; R < 32; ++R) F.LocalMap.push_back(Color32(std::uint8_t(R * 8), 0, 0));
  for (int R = 0; R < 19; ++R) F.Pixels.insert(F.Pixels.end(), {std::uint8_t(R), std::uint8_t(R)});
  S.Frames = {F};
  const Bytes File = WriteGif(S);
  const Bitmap32 B = LoadGif(File.data(), File.size());
  for (int R = 0; R < 19; ++R) EXPECT_EQ(Hex(B.Pixel(1, R)), Hex(Color32(std::uint8_t(R * 8), 0, 0))) << "row " << R;
}

TEST(Gif, AnimationPixelBudget) {
  // Too many full-screen frames are refused as a whole rather than allocating every canvas; a
  // single frame is always allowed.
  GifSpec S{.Width = 16, .Height = 16, .GlobalMap = {kRed, kGreen}};
  GifFrameSpec F{.Width = 1, .Height = 1};
  F.Pixels = {1};
  S.Frames.assign(5, F);
  const Bytes File = WriteGif(S);
  EXPECT_EQ(LoadGifAnimation(File.data(), File.size(), 5 * 256).Frames.size(), 5u);
  EXPECT_THROW(LoadGifAnimation(File.data(), File.size(), 5 * 256 - 1), EImageError);
  S.Frames.resize(1);
  const Bytes One = WriteGif(S);
  EXPECT_EQ(LoadGifAnimation(One.data(), One.size(), 1).Frames.size(), 1u);
}
