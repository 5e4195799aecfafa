#pragma once
// The pixel player of vector animation documents: renders a document into a 32-bit bitmap.
//
// Play sizes the canvas to the document and clears it to transparent, then walks the items in
// order: a placement puts an object ID at a depth of the display list, a frame marker draws the
// display list (depths 0 to 255, higher over lower; the last shape with each ID, bitmaps and
// missing objects draw nothing). Frames are drawn over each other without clearing and without
// timing, so the canvas ends up as the last frame left it.
//
// Documents come from outside. Play refuses a canvas size that is negative, beyond
// kMaxBitmapSide on a side, or of more pixels than MaxRenderWork (the canvas becomes 0 x 0 and
// nothing is drawn), and it stops drawing once the work of a Play would pass MaxRenderWork (the
// canvas keeps what was drawn so far; RenderTruncated tells). Work is counted per shape drawn:
// its points, the rows its edges cross and the pixels of its clipped bounding box. The default
// lets any sensible document through (hundreds of full-canvas shapes over many frames) while a
// small hostile document cannot keep Play busy for minutes.
#include <array>
#include <cstdint>
#include <unordered_map>

#include "core/Bitmap32.h"
#include "core/Component.h"
#include "data/uVnBGVClass.h"

namespace tessellon {

class TVnBGVShape;
class TVnBGVBitmapItem;

class TVnCustomBGVPlayer : public TObject {
public:
  static constexpr int kDepthCount = 256;
  static constexpr std::int32_t kEmptyDepth = -1;
  static constexpr std::int64_t kDefaultMaxRenderWork = std::int64_t(1) << 31;

  TVnCustomBGVPlayer() { FDisplayList.fill(kEmptyDepth); }

  TVnCustomBGVClass* Document() const { return FDocument; }
  // Stores the reference (not owned; it must outlive its use here).
  void SetDocument(TVnCustomBGVClass* Document) { FDocument = Document; }
  // The bitmap rendered into (not owned).
  Bitmap32* Canvas() const { return FCanvas; }
  void SetCanvas(Bitmap32* Canvas) { FCanvas = Canvas; }
  // Index = depth, value = object ID or -1.
  const std::array<std::int32_t, kDepthCount>& DisplayList() const { return FDisplayList; }

  // Draws the display list once onto the canvas, then fires OnChange.
  virtual void RenderFrame();
  // Without a document or canvas, an existing canvas becomes 0 x 0. Otherwise renders the whole
  // document from scratch (see above).
  virtual void Play();
  // Nothing in the base.
  virtual void Stop() {}

  // Limit of the work of one Play (see above); also the largest canvas in pixels.
  std::int64_t MaxRenderWork = kDefaultMaxRenderWork;
  // Whether the last Play refused its canvas or stopped drawing at MaxRenderWork.
  bool RenderTruncated() const { return FTruncated; }
  // Fired after every frame drawn (the canvas has changed).
  TNotifyEvent OnChange;

private:
  struct TObjectIndex {
    std::unordered_map<std::int32_t, TVnBGVShape*> Shapes;         // last shape of each ObjectID
    std::unordered_map<std::int32_t, TVnBGVBitmapItem*> Bitmaps;   // last bitmap of each ObjectID
  };
  void BuildIndex(TObjectIndex& Index) const;
  void DrawFrame(const TObjectIndex& Index);

  TVnCustomBGVClass* FDocument = nullptr;
  Bitmap32* FCanvas = nullptr;
  std::array<std::int32_t, kDepthCount> FDisplayList{};
  const TObjectIndex* FPlayIndex = nullptr;  // set while Play runs
  std::int64_t FWorkLeft = 0;
  bool FTruncated = false;
};

class TVnBGVPlayer : public TVnCustomBGVPlayer {};

}  // namespace tessellon
