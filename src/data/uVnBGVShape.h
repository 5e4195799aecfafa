#pragma once
// A filled polygon: one closed outline in 16.16 fixed-point pixels, filled with a colour or with
// a bitmap item as a pattern.
//
// Body: byte (written 0, ignored), byte Alpha, int32 FillID, int32 FillColor only when FillID is
// -1, int32 point count n, then n pairs of int32 (x, y). FillID, FillColor and Alpha are also
// published properties, so they are stored twice and the property values (read last) win.
#include <cstdint>
#include <vector>

#include "core/Bitmap32.h"
#include "core/Polygon.h"
#include "data/uVnBGVBaseItem.h"

namespace tessellon {

class TVnBGVBitmapItem;

// A point in 16.16 fixed point: 65536 is one pixel.
struct TFixedPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const TFixedPoint&, const TFixedPoint&) = default;
};

constexpr std::int32_t kFixedOne = 65536;

// Fixed point to the polygon filler's points.
TPolygon FixedToPolygon(const std::vector<TFixedPoint>& Points);

class TVnBGVShape : public TVnBGVBaseItem {
public:
  static constexpr std::int32_t kTag = 4;
  static constexpr std::int32_t kSolidFill = -1;

  std::int32_t GetTag() const override { return kTag; }
  const char* ClassName() const override { return "TVnBGVShape"; }
  void WriteBody(TStream& Stream) const override;
  // A negative point count, or one the body cannot hold, raises EReadError before anything is
  // allocated.
  void ReadBody(TStream& Stream) override;

  // ObjectID, FillID, FillColor, Alpha.
  TVnPropertyTable GetProperties() const override;
  bool SetProperty(const TVnProperty& Value) override;

  // Fills the polygon onto Target (even-odd, no anti-aliasing). With FillID -1: FillColor with its
  // alpha byte replaced by Alpha, laid over the target. Otherwise Pattern (the bitmap item named by
  // FillID, resolved by the caller) is repeated from the target's origin, drawn in blend mode at
  // master alpha Alpha; without a pattern nothing is drawn. Pattern's own draw settings are left
  // as they were.
  void Draw(Bitmap32& Target, TVnBGVBitmapItem* Pattern) const;
  // As above, with the pattern looked up in Owner: the last bitmap item whose ObjectID is FillID.
  void Draw(Bitmap32& Target) const;

  std::int32_t FillID = kSolidFill;
  TColor32 FillColor = 0xFF0000FF;  // opaque blue
  std::uint8_t Alpha = 255;
  std::vector<TFixedPoint> Polygon;
};

}  // namespace tessellon
