/*
 * Builds animation documents item by item through the document's item list and turns them into
 * bytes through memory streams, so tests can compare saved output with hand-made bytes. Save and
 * Load are the round-trip pair, and DocHeader writes the raw header that hand-built streams start
 * with. Items come from AddNew on the list, which keeps ownership; the returned pointers are only
 * for setting fields.
 */
#pragma once
// Building animation documents and their bytes for the tests.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Streams.h"
#include "data/uVnBGVBitmapItem.h"
#include "data/uVnBGVClass.h"
#include "data/uVnBGVCommonItem.h"
#include "data/uVnBGVShape.h"
#include "support/Bytes.h"

namespace animtest {

using namespace tessellon;
using testsupport::Bytes;
using testsupport::PutInt;

inline constexpr auto& PutByte = testsupport::Put8;
inline constexpr auto& PutWord = testsupport::Put16;

// The header of a document stream with a long-form count.
inline Bytes DocHeader(std::int32_t W, std::int32_t H, std::int32_t Count, std::int32_t Extra = 0) {
  // Layout: version byte 1, width, height and extra as 32-bit integers, then 255 to mark the long
  // count form followed by a 32-bit count; 1+4+4+4+1+4 gives the 18 bytes of an empty document.
  Bytes B;
  PutByte(B, 1);
  PutInt(B, W);
  PutInt(B, H);
  PutInt(B, Extra);
  PutByte(B, 255);
  PutInt(B, Count);
  return B;
}

inline Bytes Save(const TVnCustomBGVClass& Doc) {
  TMemoryStream S;
  Doc.SaveToStream(S);
  return S.Bytes();
}

inline void Load(TVnCustomBGVClass& Doc, const Bytes& Data) {
  TMemoryStream S(Data);
  Doc.LoadFromStream(S);
}

// A rectangle in whole pixels as a 16.16 outline.
inline std::vector<TFixedPoint> RectOutline(int L, int T, int R, int B) {
  // Corners run (L,T), (R,T), (R,B), (L,B), each scaled by kFixedOne into 16.16 fixed point.
  return {{L * kFixedOne, T * kFixedOne}, {R * kFixedOne, T * kFixedOne},
          {R * kFixedOne, B * kFixedOne}, {L * kFixedOne, B * kFixedOne}};
}

inline TVnBGVShape* AddShape(TVnCustomBGVClass& Doc, std::int32_t ID, std::vector<TFixedPoint> Outline,
                             TColor32 Color = 0xFF0000FF, std::uint8_t Alpha = 255, std::int32_t FillID = -1) {
  // The list owns the new item, so the pointer stays valid only while the document keeps it.
  auto* S = Doc.Items().AddNew<TVnBGVShape>();
  S->ObjectID = ID;
  S->Polygon = std::move(Outline);
  S->FillColor = Color;
  S->Alpha = Alpha;
  S->FillID = FillID;
  return S;
}

inline TVnBGVPlaceObject* AddPlace(TVnCustomBGVClass& Doc, std::uint8_t Depth, std::int32_t ID) {
  auto* P = Doc.Items().AddNew<TVnBGVPlaceObject>();
  P->Depth = Depth;
  P->SourceObjectID = ID;
  return P;
}

inline void AddFrame(TVnCustomBGVClass& Doc) { Doc.Items().AddNew<TVnBGVShowFrame>(); }

inline TVnBGVBitmapItem* AddBitmap(TVnCustomBGVClass& Doc, std::int32_t ID, const Bitmap32& Image) {
  auto* B = Doc.Items().AddNew<TVnBGVBitmapItem>();
  B->ObjectID = ID;
  B->Image = Image;
  // Forced to opaque so the loaded image, which the round-trip test expects to be dmOpaque,
  // matches the one added.
  B->Image.DrawMode = TDrawMode::dmOpaque;
  return B;
}

// Every pixel different, with a spread of alpha values (none of them all zero).
inline Bitmap32 MakePattern(int W, int H, bool Opaque) {
  // Channel values wrap in uint8_t; for example pixel (0,0) is (3, 7, 11) with alpha 40, and
  // non-opaque alpha always lies in 40..239 because the modulo gives 0..199.
  Bitmap32 B(W, H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X)
      B.SetPixel(X, Y, Color32(std::uint8_t(X * 29 + 3), std::uint8_t(Y * 41 + 7), std::uint8_t(X * Y + 11),
                               Opaque ? 255 : std::uint8_t(40 + (X * 13 + Y * 7) % 200)));
  return B;
}

}  // namespace animtest
