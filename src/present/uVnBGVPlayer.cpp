/*
 * Plays a vector document onto a canvas under a work budget: Play sizes and clears the canvas,
 * indexes shapes and bitmaps by object ID, then walks the items, placing object IDs at depths and
 * drawing the display list at each show-frame item. Each shape's cost is estimated before it is
 * drawn; once a shape does not fit the remaining budget, the player marks itself truncated and
 * draws nothing more.
 */
#include "present/uVnBGVPlayer.h"

#include <algorithm>
#include <cmath>

#include "data/uVnBGVBitmapItem.h"
#include "data/uVnBGVCommonItem.h"
#include "data/uVnBGVShape.h"

namespace tessellon {

namespace {

// Pixel rows (or columns) whose centres lie in [A, B), clipped to [0, Size) — as the filler counts them.
std::int64_t CentresBetween(double A, double B, int Size) {
  // Index of the first pixel whose centre is at or past V; e.g. A = 1.2, B = 3.7 gives ceil(0.7) =
  // 1 and ceil(3.2) = 4, so the three centres 1.5, 2.5 and 3.5 count.
  const auto First = [Size](double V) { return std::clamp(std::ceil(V - 0.5), 0.0, double(Size)); };
  return static_cast<std::int64_t>(First(B) - First(A));
}

// An upper estimate of what filling Shape onto a Width x Height canvas costs.
std::int64_t ShapeWork(const TVnBGVShape& Shape, int Width, int Height) {
  const auto& Points = Shape.Polygon;
  // One unit for the shape plus one per point; fewer than three points cost only that.
  std::int64_t Work = 1 + static_cast<std::int64_t>(Points.size());
  if (Points.size() < 3) return Work;
  double MinX = Points[0].X, MaxX = MinX, MinY = Points[0].Y, MaxY = MinY;
  for (std::size_t I = 0; I < Points.size(); ++I) {
    const TFixedPoint& A = Points[I];
    const TFixedPoint& B = Points[(I + 1) % Points.size()];
    MinX = std::min<double>(MinX, A.X);
    MaxX = std::max<double>(MaxX, A.X);
    MinY = std::min<double>(MinY, A.Y);
    MaxY = std::max<double>(MaxY, A.Y);
    // Points are divided by 65536 to get pixels; each edge adds the rows it spans, and the
    // bounding box's area is added after the loop.
    Work += CentresBetween(std::min(A.Y, B.Y) / 65536.0, std::max(A.Y, B.Y) / 65536.0, Height);
  }
  Work += CentresBetween(MinX / 65536.0, MaxX / 65536.0, Width) *
          CentresBetween(MinY / 65536.0, MaxY / 65536.0, Height);
  return Work;
}

}  // namespace

void TVnCustomBGVPlayer::BuildIndex(TObjectIndex& Index) const {
  if (!FDocument) return;
  const TVnBGVTagList& Items = FDocument->Items();
  for (std::int32_t I = 0; I < Items.Count(); ++I) {
    TVnBGVBaseItem* Item = Items.Items(I);
    // A later item with the same object ID replaces the earlier one in the index.
    if (auto* Shape = dynamic_cast<TVnBGVShape*>(Item))
      Index.Shapes[Shape->ObjectID] = Shape;
    else if (auto* Bitmap = dynamic_cast<TVnBGVBitmapItem*>(Item))
      Index.Bitmaps[Bitmap->ObjectID] = Bitmap;
  }
}

void TVnCustomBGVPlayer::DrawFrame(const TObjectIndex& Index) {
  if (!FCanvas) return;
  Bitmap32& Canvas = *FCanvas;
  for (const std::int32_t ID : FDisplayList) {
    // After truncation the loop runs on but skips every remaining entry.
    if (ID == kEmptyDepth || FTruncated || Canvas.Empty()) continue;
    const auto Found = Index.Shapes.find(ID);
    if (Found == Index.Shapes.end()) continue;
    const TVnBGVShape& Shape = *Found->second;
    TVnBGVBitmapItem* Pattern = nullptr;
    if (Shape.FillID != TVnBGVShape::kSolidFill) {
      const auto Fill = Index.Bitmaps.find(Shape.FillID);
      if (Fill == Index.Bitmaps.end()) continue;  // a fill naming a missing bitmap draws nothing
      Pattern = Fill->second;
    }
    const std::int64_t Work = ShapeWork(Shape, Canvas.Width(), Canvas.Height());
    if (Work > FWorkLeft) {
      FTruncated = true;
      continue;
    }
    FWorkLeft -= Work;
    Shape.Draw(Canvas, Pattern);
  }
}

void TVnCustomBGVPlayer::RenderFrame() {
  if (FPlayIndex) {
    DrawFrame(*FPlayIndex);
  } else {
    // Outside Play: a frame of its own, with its own index and budget.
    TObjectIndex Index;
    BuildIndex(Index);
    FTruncated = false;
    FWorkLeft = MaxRenderWork;
    DrawFrame(Index);
  }
  if (OnChange) OnChange(this);
}

void TVnCustomBGVPlayer::Play() {
  FTruncated = false;
  if (!FDocument || !FCanvas) {
    if (FCanvas) FCanvas->SetSize(0, 0);
    return;
  }
  const std::int64_t Width = FDocument->Width, Height = FDocument->Height;
  // An absurd size is refused rather than allocated: the canvas stays empty and nothing is drawn.
  if (Width < 0 || Height < 0 || Width > kMaxBitmapSide || Height > kMaxBitmapSide ||
      Width * Height > MaxRenderWork) {
    FCanvas->SetSize(0, 0);
    FTruncated = true;
    return;
  }
  FCanvas->SetSize(static_cast<int>(Width), static_cast<int>(Height));
  FCanvas->Clear(0);
  FDisplayList.fill(kEmptyDepth);
  // Clearing the canvas is charged one unit per pixel before any shape is drawn.
  FWorkLeft = MaxRenderWork - Width * Height;

  TObjectIndex Index;
  BuildIndex(Index);
  FPlayIndex = &Index;
  // Resets FPlayIndex however Play returns, so it never points at the dead local index, and later
  // RenderFrame calls build their own index and budget.
  struct TEndPlay {
    const TObjectIndex*& Ref;
    ~TEndPlay() { Ref = nullptr; }
  } EndPlay{FPlayIndex};

  const TVnBGVTagList& Items = FDocument->Items();
  for (std::int32_t I = 0; I < Items.Count(); ++I) {
    TVnBGVBaseItem* Item = Items.Items(I);
    if (const auto* Place = dynamic_cast<const TVnBGVPlaceObject*>(Item))
      FDisplayList[Place->Depth] = Place->SourceObjectID;
    else if (dynamic_cast<const TVnBGVShowFrame*>(Item))
      RenderFrame();
  }
}

}  // namespace tessellon
