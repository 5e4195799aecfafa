#pragma once
// Even-odd polygon filling without anti-aliasing (piece outlines, masks, skin shapes).
//
// A pixel (x, y) is inside when its centre (x + 0.5, y + 0.5) is crossed an odd number of times by
// the edges of all polygons together (so a polygon inside another makes a hole). Edges are half-open
// in y and spans half-open in x, so two polygons sharing an edge never both fill a pixel of it.
// A polygon with a point that is NaN or infinite is left out; empty and degenerate polygons fill
// nothing. Huge coordinates are fine: only the rows and columns of the bitmap are ever visited.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/Bitmap32.h"
#include "core/Transform.h"

namespace tessellon {

using TPolygon = std::vector<TFloatPoint>;
using TPolyPolygon = std::vector<TPolygon>;

// Calls Span(Y, X1, X2) for every run of inside pixels X1 <= x < X2 on row Y, within
// [0, Width) x [0, Height), rows in increasing order.
void ForEachPolygonSpan(int Width, int Height, const TPolyPolygon& Polygons,
                        const std::function<void(int Y, int X1, int X2)>& Span);

// Solid colour, laid over with source-over (Color's alpha scaled by Master).
void FillPolygon(Bitmap32& Dst, const TPolygon& Points, TColor32 Color, std::uint8_t Master = 255);
void FillPolyPolygon(Bitmap32& Dst, const TPolyPolygon& Polygons, TColor32 Color, std::uint8_t Master = 255);

// Pattern repeated from Origin: destination pixel (x, y) takes Pattern pixel
// ((x - Origin.X) mod PW, (y - Origin.Y) mod PH) (mathematical mod, also for negative values), drawn as
// Pattern's DrawMode and MasterAlpha say (like Bitmap32::Draw). An empty pattern draws nothing.
void FillPolygonPattern(Bitmap32& Dst, const TPolygon& Points, const Bitmap32& Pattern, TPoint Origin = {});
void FillPolyPolygonPattern(Bitmap32& Dst, const TPolyPolygon& Polygons, const Bitmap32& Pattern,
                            TPoint Origin = {});

}  // namespace tessellon
