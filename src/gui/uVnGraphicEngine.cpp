/*
 * Implements the base engine's defaults around an owned off-screen bitmap, which text is drawn
 * into and measured against. Most drawing operations do nothing in this base. Update batching
 * counts nested BeginUpdate/EndUpdate calls. While a batch is open, LimitDamage gathers a
 * rectangle, and the outermost EndUpdate then invalidates either everything or only that
 * rectangle.
 */
#include "gui/uVnGraphicEngine.h"

#include <algorithm>
#include <utility>

namespace tessellon {

TVnCustomGraphicEngine::TVnCustomGraphicEngine() : FBitmap(std::make_unique<Bitmap32>()) {}

TVnCustomGraphicEngine::~TVnCustomGraphicEngine() = default;

void TVnCustomGraphicEngine::SetPopupMenu(IPopupMenu* Menu) { FPopupMenu = Menu; }

void TVnCustomGraphicEngine::SetSize(int Width, int Height) {
  if (Width == GetWidth() && Height == GetHeight()) return;
  // No operation of the engine reports errors: sizes out of range are brought into it.
  FBitmap->SetSize(std::clamp(Width, 0, kMaxBitmapSide), std::clamp(Height, 0, kMaxBitmapSide));
  // Every real resize wipes the bitmap to 0, so callers must redraw afterwards. The check above
  // compares against GetWidth/GetHeight, not against the bitmap itself.
  FBitmap->Clear(0);
}

bool TVnCustomGraphicEngine::CanDrawControl(int) { return true; }

bool TVnCustomGraphicEngine::AssignBitmap(const Bitmap32& Source) {
  *FBitmap = Source;
  FBitmap->DrawMode = TDrawMode::dmBlend;
  return true;
}

void TVnCustomGraphicEngine::DrawSkin(const TRect&, const std::string&, bool) {}

void TVnCustomGraphicEngine::DrawSkinPiece(const TRect&, const std::string&, int) {}

void TVnCustomGraphicEngine::TextOut(int X, int Y, const std::string& Text, TColor Color) {
  // Only a copy of the font gets the call's colour, so the stored font keeps its own.
  TVnFont font = FFont;
  font.Color = ColorToColor32(Color);
  TextRasteriser().TextOut(*FBitmap, X, Y, Text, font);
}

void TVnCustomGraphicEngine::DrawBitmap(const TRect&, const TRect&, const Bitmap32&) {}

void TVnCustomGraphicEngine::DrawBox(const TRect&, TColor, std::uint8_t) {}

void TVnCustomGraphicEngine::BeginUpdate() { ++FUpdateCount; }

void TVnCustomGraphicEngine::EndUpdate() {
  // An EndUpdate without its BeginUpdate is ignored rather than letting the count go negative,
  // which would swallow the invalidation of every later batch.
  if (FUpdateCount <= 0) return;
  // Nested batches only count down. For example, Begin, Begin, End, End goes 1, 2, 1, 0, and only
  // the last End reaches the invalidation.
  if (--FUpdateCount != 0) return;
  // Both fields are reset before invalidating, so the next batch starts unlimited with an empty
  // rectangle.
  const bool limited = std::exchange(FDamageLimited, false);
  const TRect damage = std::exchange(FDamage, TRect{});
  // A limited batch whose rectangles were all empty invalidates nothing.
  if (!limited)
    Invalidate();
  else if (!damage.IsEmpty())
    InvalidateRect(damage);
}

// The base cannot show a part alone, so any rectangle becomes a full Invalidate.
void TVnCustomGraphicEngine::InvalidateRect(const TRect&) { Invalidate(); }

void TVnCustomGraphicEngine::LimitDamage(const TRect& R) {
  // Outside a batch the call is ignored, since only EndUpdate consumes the gathered rectangle.
  if (FUpdateCount <= 0) return;
  FDamageLimited = true;
  FDamage = UnionRect(FDamage, R);
}

int TVnCustomGraphicEngine::TextWidth(const std::string& Text) { return TextRasteriser().TextWidth(Text, FFont); }

int TVnCustomGraphicEngine::TextHeight(const std::string& Text) { return TextRasteriser().TextHeight(Text, FFont); }

bool TVnCustomGraphicEngine::ShowPopupMenu(int, int) { return false; }

Bitmap32* TVnCustomGraphicEngine::GetBuffer(Bitmap32* Fallback) { return Fallback; }

bool TVnCustomGraphicEngine::SurfaceIs(int Width, int Height) {
  // Both sizes must match: a request above kMaxBitmapSide leaves the bitmap clamped and smaller
  // than the reported size.
  return GetWidth() == Width && GetHeight() == Height && FBitmap->Width() == Width && FBitmap->Height() == Height;
}

}  // namespace tessellon
