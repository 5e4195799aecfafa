#pragma once
// Image-file fixtures for the codec and skin tests: generated pictures, BMP files built byte by
// byte and GIF files written with giflib.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Bitmap32.h"
#include "core/ImageCodecs.h"
#include "support/Bytes.h"

namespace codectest {

using testsupport::Bytes;
using testsupport::Put16;
using testsupport::Put32;

// A smooth picture with varied alpha (and fully transparent, fully opaque corners) that still
// tells every row and column apart.
inline tessellon::Bitmap32 MakePicture(int W, int H, bool Opaque = false) {
  tessellon::Bitmap32 B(W, H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const auto R = std::uint8_t(X * 255 / std::max(1, W - 1));
      const auto G = std::uint8_t(Y * 255 / std::max(1, H - 1));
      const auto Bl = std::uint8_t((X * 7 + Y * 13) & 0xFF);
      const auto A = Opaque ? std::uint8_t(255) : std::uint8_t((X * 31 + Y * 17) & 0xFF);
      B.SetPixel(X, Y, tessellon::Color32(R, G, Bl, A));
    }
  return B;
}

inline int MaxChannelDiff(tessellon::TColor32 A, tessellon::TColor32 B) {
  int D = 0;
  for (int Shift = 0; Shift < 32; Shift += 8) D = std::max(D, std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)));
  return D;
}

inline std::uint32_t Get32(const Bytes& B, std::size_t At) {
  return std::uint32_t(B[At]) | (std::uint32_t(B[At + 1]) << 8) | (std::uint32_t(B[At + 2]) << 16) |
         (std::uint32_t(B[At + 3]) << 24);
}

// Prints a pixel as 0xAARRGGBB in failure messages.
inline std::string Hex(tessellon::TColor32 C) {
  char S[16];
  std::snprintf(S, sizeof S, "0x%08X", C);
  return S;
}

inline void ExpectPixels(const tessellon::Bitmap32& B, int W, int H, const std::vector<tessellon::TColor32>& Expected) {
  ASSERT_EQ(B.Width(), W);
  ASSERT_EQ(B.Height(), H);
  ASSERT_EQ(Expected.size(), std::size_t(W) * H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X)
      EXPECT_EQ(Hex(B.Pixel(X, Y)), Hex(Expected[std::size_t(Y) * W + X])) << "at " << X << "," << Y;
}

// A BMP file built byte by byte, the way other writers lay them out.
struct BmpSpec {
  int HeaderSize = 40;
  int Width = 0;
  int Height = 0;  // negative: top-down
  int BitCount = 24;
  std::uint32_t Compression = 0;
  std::vector<tessellon::TColor32> Palette{};  // written as B, G, R(, 0)
  std::uint32_t ClrUsed = 0;
  std::vector<std::uint32_t> Masks{};  // 40-byte header: written after it; larger headers: inside
  Bytes Pixels{};                      // as stored in the file
  std::int64_t OffBits = -1;         // -1: right after the palette
};

inline Bytes MakeBmp(const BmpSpec& S) {
  Bytes Info;
  if (S.HeaderSize == 12) {
    Put32(Info, 12);
    Put16(Info, std::uint32_t(S.Width));
    Put16(Info, std::uint32_t(S.Height));
    Put16(Info, 1);
    Put16(Info, std::uint32_t(S.BitCount));
  } else {
    Put32(Info, std::uint32_t(S.HeaderSize));
    Put32(Info, std::uint32_t(S.Width));
    Put32(Info, std::uint32_t(S.Height));
    Put16(Info, 1);
    Put16(Info, std::uint32_t(S.BitCount));
    Put32(Info, S.Compression);
    Put32(Info, std::uint32_t(S.Pixels.size()));
    Put32(Info, 2835);
    Put32(Info, 2835);
    Put32(Info, S.ClrUsed);
    Put32(Info, 0);
    if (S.HeaderSize > 40) {
      for (std::size_t I = 0; I < 4; ++I) Put32(Info, I < S.Masks.size() ? S.Masks[I] : 0);
      Info.resize(std::size_t(S.HeaderSize), 0);  // colour space fields: zero
    } else {
      for (auto M : S.Masks) Put32(Info, M);
    }
  }
  for (tessellon::TColor32 C : S.Palette) {
    Info.push_back(tessellon::BlueComponent(C));
    Info.push_back(tessellon::GreenComponent(C));
    Info.push_back(tessellon::RedComponent(C));
    if (S.HeaderSize != 12) Info.push_back(0);
  }
  const std::uint32_t Off = S.OffBits >= 0 ? std::uint32_t(S.OffBits) : std::uint32_t(14 + Info.size());
  Bytes F = {'B', 'M'};
  Put32(F, std::uint32_t(14 + Info.size() + S.Pixels.size()));
  Put32(F, 0);
  Put32(F, Off);
  F.insert(F.end(), Info.begin(), Info.end());
  F.resize(std::max<std::size_t>(F.size(), Off), 0);
  F.insert(F.end(), S.Pixels.begin(), S.Pixels.end());
  return F;
}

// Rows given top to bottom, each padded to 4 bytes, stored bottom-up unless TopDown.
inline Bytes Rows(std::vector<Bytes> R, bool TopDown = false) {
  if (!TopDown) std::reverse(R.begin(), R.end());
  Bytes Out;
  for (auto& Row : R) {
    Row.resize((Row.size() + 3) / 4 * 4, 0);
    Out.insert(Out.end(), Row.begin(), Row.end());
  }
  return Out;
}


// A GIF written with giflib's encoder. Pixels are palette indices, top row first; interlaced
// frames are handed to giflib in pass order, as the format stores them.
struct GifFrameSpec {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Interlaced = false;
  int Disposal = DISPOSAL_UNSPECIFIED;
  int DelayCs = 0;
  int Transparent = NO_TRANSPARENT_COLOR;
  std::vector<tessellon::TColor32> LocalMap{};  // power-of-two size, or empty
  Bytes Pixels{};
};

struct GifSpec {
  int Width = 0;
  int Height = 0;
  std::vector<tessellon::TColor32> GlobalMap{};  // power-of-two size, or empty
  int LoopCount = -1;                          // -1: no NETSCAPE2.0 extension
  std::vector<GifFrameSpec> Frames{};
};

inline int GifAppend(GifFileType* Gif, const GifByteType* Data, int Length) {
  auto* Out = static_cast<Bytes*>(Gif->UserData);
  Out->insert(Out->end(), Data, Data + Length);
  return Length;
}

inline ColorMapObject* MakeGifMap(const std::vector<tessellon::TColor32>& Colors) {
  if (Colors.empty()) return nullptr;
  std::vector<GifColorType> C;
  for (auto Col : Colors)
    C.push_back({tessellon::RedComponent(Col), tessellon::GreenComponent(Col), tessellon::BlueComponent(Col)});
  return GifMakeMapObject(int(C.size()), C.data());
}

inline std::vector<int> GifRowOrder(int Height, bool Interlaced) {
  std::vector<int> Order;
  if (!Interlaced) {
    for (int Y = 0; Y < Height; ++Y) Order.push_back(Y);
    return Order;
  }
  for (int Y = 0; Y < Height; Y += 8) Order.push_back(Y);
  for (int Y = 4; Y < Height; Y += 8) Order.push_back(Y);
  for (int Y = 2; Y < Height; Y += 4) Order.push_back(Y);
  for (int Y = 1; Y < Height; Y += 2) Order.push_back(Y);
  return Order;
}

inline Bytes WriteGif(const GifSpec& S) {
  Bytes Out;
  int Error = 0;
  GifFileType* Gif = EGifOpen(&Out, GifAppend, &Error);
  if (Gif == nullptr) {
    ADD_FAILURE() << "EGifOpen failed: " << Error;
    return {};
  }
  bool Ok = true;
  auto Check = [&](int R, const char* What) {
    if (R == GIF_ERROR && Ok) {
      ADD_FAILURE() << What << " failed: " << GifErrorString(Gif->Error);
      Ok = false;
    }
  };
  EGifSetGifVersion(Gif, true);
  ColorMapObject* Global = MakeGifMap(S.GlobalMap);
  Check(EGifPutScreenDesc(Gif, S.Width, S.Height, 8, 0, Global), "EGifPutScreenDesc");
  if (S.LoopCount >= 0) {
    const GifByteType Loop[3] = {1, GifByteType(S.LoopCount & 0xFF), GifByteType(S.LoopCount >> 8)};
    Check(EGifPutExtensionLeader(Gif, APPLICATION_EXT_FUNC_CODE), "loop leader");
    Check(EGifPutExtensionBlock(Gif, 11, "NETSCAPE2.0"), "loop name");
    Check(EGifPutExtensionBlock(Gif, 3, Loop), "loop count");
    Check(EGifPutExtensionTrailer(Gif), "loop trailer");
  }
  for (const auto& F : S.Frames) {
    GraphicsControlBlock Gcb{F.Disposal, false, F.DelayCs, F.Transparent};
    GifByteType Ext[4];
    const size_t N = EGifGCBToExtension(&Gcb, Ext);
    Check(EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, int(N), Ext), "graphic control");
    ColorMapObject* Local = MakeGifMap(F.LocalMap);
    if (Local == nullptr && Gif->Image.ColorMap != nullptr) {
      // giflib 5.2.1 forgets (leaks) the previous frame's local table when the next has none.
      GifFreeMapObject(Gif->Image.ColorMap);
      Gif->Image.ColorMap = nullptr;
    }
    Check(EGifPutImageDesc(Gif, F.Left, F.Top, F.Width, F.Height, F.Interlaced, Local), "EGifPutImageDesc");
    GifFreeMapObject(Local);
    for (int Y : GifRowOrder(F.Height, F.Interlaced)) {
      Bytes Row(F.Pixels.begin() + std::ptrdiff_t(Y) * F.Width, F.Pixels.begin() + std::ptrdiff_t(Y + 1) * F.Width);
      Check(EGifPutLine(Gif, Row.data(), F.Width), "EGifPutLine");
    }
  }
  EGifCloseFile(Gif, &Error);
  GifFreeMapObject(Global);
  return Out;
}

// A JPEG as a camera writes it: the EXIF block (one orientation entry) right after the start.
inline std::vector<std::uint8_t> CameraJpeg(const tessellon::Bitmap32& Stored, int Orientation) {
  std::vector<std::uint8_t> jpeg = tessellon::EncodeJpeg(Stored, 95);
  const std::uint8_t tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0,  // header, first IFD at 8
                               1, 0,                          // one entry
                               0x12, 0x01, 3, 0, 1, 0, 0, 0, std::uint8_t(Orientation), 0, 0, 0,
                               0, 0, 0, 0};                   // no next IFD
  std::vector<std::uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), std::begin(tiff), std::end(tiff));
  const std::size_t length = app1.size() - 2;
  app1[2] = std::uint8_t(length >> 8);
  app1[3] = std::uint8_t(length & 0xFF);
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  return jpeg;
}

}  // namespace codectest
