/*
 * Streams a shape's fill settings and fixed-point outline, and draws it. A solid fill uses
 * FillColor; a pattern fill uses a bitmap item that is either passed in or found among the owner's
 * items. The one-argument Draw resolves the pattern and forwards to the two-argument one.
 */
#include "data/uVnBGVShape.h"

#include "data/uVnBGVBitmapItem.h"
#include "data/uVnBGVClass.h"
#include "data/uVnStreamFunc.h"

namespace tessellon {

TPolygon FixedToPolygon(const std::vector<TFixedPoint>& Points) {
  TPolygon Result;
  Result.reserve(Points.size());
  // Example: X = 98304 becomes 1.5 pixels.
  for (const TFixedPoint& P : Points) Result.push_back({P.X / 65536.0, P.Y / 65536.0});
  return Result;
}

void TVnBGVShape::WriteBody(TStream& Stream) const {
  const TVnStreamFunc& F = StreamFunc();
  F.WriteByte(0, Stream);
  F.WriteByte(Alpha, Stream);
  F.WriteInteger(FillID, Stream);
  // The colour is present only for solid fills, so ReadBody repeats this test on the FillID it has
  // just read; FillID must therefore come before the colour.
  if (FillID == kSolidFill) F.WriteInteger(static_cast<std::int32_t>(FillColor), Stream);
  F.WriteInteger(static_cast<std::int32_t>(Polygon.size()), Stream);
  for (const TFixedPoint& P : Polygon) {
    F.WriteInteger(P.X, Stream);
    F.WriteInteger(P.Y, Stream);
  }
}

void TVnBGVShape::ReadBody(TStream& Stream) {
  const TVnStreamFunc& F = StreamFunc();
  F.ReadByte(Stream);  // written 0, means nothing
  Alpha = F.ReadByte(Stream);
  FillID = F.ReadInteger(Stream);
  if (FillID == kSolidFill) FillColor = static_cast<TColor32>(F.ReadInteger(Stream));
  const std::int32_t Count = F.ReadInteger(Stream);
  // Each point takes 8 bytes; the 64-bit product keeps a count near INT32_MAX from overflowing,
  // and the check runs before the vector is sized.
  if (Count < 0 || static_cast<std::int64_t>(Count) * 8 > Stream.Remaining()) throw EReadError();
  std::vector<TFixedPoint> Points(static_cast<std::size_t>(Count));
  for (TFixedPoint& P : Points) {
    P.X = F.ReadInteger(Stream);
    P.Y = F.ReadInteger(Stream);
  }
  // The points go into a local vector and are moved in only at the end, so a read error leaves the
  // old Polygon in place.
  Polygon = std::move(Points);
}

TVnPropertyTable TVnBGVShape::GetProperties() const {
  return {
      TVnProperty::Int("ObjectID", ObjectID),
      TVnProperty::Int("FillID", FillID),
      TVnProperty::Int("FillColor", FillColor),
      TVnProperty::Int("Alpha", Alpha),
  };
}

bool TVnBGVShape::SetProperty(const TVnProperty& Value) {
  if (Value.Name == "ObjectID") {
    ObjectID = static_cast<std::int32_t>(Value.Integer);
  } else if (Value.Name == "FillID") {
    FillID = static_cast<std::int32_t>(Value.Integer);
  } else if (Value.Name == "FillColor") {
    FillColor = static_cast<TColor32>(Value.Integer);
  } else if (Value.Name == "Alpha") {
    Alpha = static_cast<std::uint8_t>(Value.Integer);
  } else {
    return false;
  }
  return true;
}

void TVnBGVShape::Draw(Bitmap32& Target, TVnBGVBitmapItem* Pattern) const {
  if (Target.Empty() || Polygon.empty()) return;
  if (FillID == kSolidFill) {
    // Example: FillColor 0xFF0000FF with Alpha 128 fills with 0x800000FF.
    FillPolygon(Target, FixedToPolygon(Polygon), (FillColor & 0x00FFFFFFu) | (TColor32(Alpha) << 24));
    return;
  }
  if (!Pattern) return;
  Bitmap32& Image = Pattern->Image;
  // Drawn as a blended copy at master alpha Alpha; the item's own settings come back afterwards.
  struct TRestore {
    Bitmap32& B;
    TDrawMode Mode;
    std::uint8_t Master;
    ~TRestore() {
      B.DrawMode = Mode;
      B.MasterAlpha = Master;
    }
  } Restore{Image, Image.DrawMode, Image.MasterAlpha};
  Image.DrawMode = TDrawMode::dmBlend;
  Image.MasterAlpha = Alpha;
  FillPolygonPattern(Target, FixedToPolygon(Polygon), Image, TPoint{0, 0});
}

void TVnBGVShape::Draw(Bitmap32& Target) const {
  TVnBGVBitmapItem* Pattern = nullptr;
  if (FillID != kSolidFill && Owner()) {
    const TVnBGVTagList& Items = *Owner();
    // Counting down returns the last matching bitmap, and the loop stops once one is found; a
    // solid shape, or one without an Owner, passes null.
    for (std::int32_t I = Items.Count() - 1; I >= 0 && !Pattern; --I) {
      auto* Bitmap = dynamic_cast<TVnBGVBitmapItem*>(Items.Items(I));
      if (Bitmap && Bitmap->ObjectID == FillID) Pattern = Bitmap;
    }
  }
  Draw(Target, Pattern);
}

}  // namespace tessellon
