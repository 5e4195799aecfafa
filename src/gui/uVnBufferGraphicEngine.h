#pragma once
// The concrete graphic engine: every operation draws into the paint box's buffer. Without a paint
// box the drawing, invalidation and update operations do nothing; the size, position and
// alignment operations expect one (between CreateControl and FreeControl) and do nothing without.
#include <memory>

#include "gui/uVnGraphicEngine.h"

namespace tessellon {

class TVnBufferGraphicEngine : public TVnCustomGraphicEngine {
public:
  TVnBufferGraphicEngine();
  ~TVnBufferGraphicEngine() override;

  int GetHeight() override;
  int GetWidth() override;
  int GetLeft() override;
  int GetTop() override;
  TAlign GetAlign() override;
  void SetAlign(TAlign Value) override;
  void SetPopupMenu(IPopupMenu* Menu) override;
  int GetClientHeight() override;
  int GetClientWidth() override;
  void SetClientHeight(int Value) override;
  void SetClientWidth(int Value) override;
  void Invalidate() override;
  void InvalidateRect(const TRect& R) override;
  void CreateControl(void* Parent) override;
  void FreeControl() override;
  // Also: the buffer and the paint box become Width x Height, the buffer filled with clAppWorkSpace.
  void SetSize(int Width, int Height) override;
  void SetPosition(int Left, int Top) override;
  void Clear(TColor Color) override;
  // The games skin's frame (or, with Shadow, the frame with a soft drop shadow 4 pixels down-right).
  void DrawSkin(const TRect& Rect, const std::string& SkinName, bool Shadow) override;
  void DrawSkinPiece(const TRect& Rect, const std::string& SkinName, int Index) override;
  void TextOut(int X, int Y, const std::string& Text, TColor Color) override;
  // The SrcRect part of Bitmap into DstRect, stretched when the sizes differ, with Bitmap's draw
  // mode, master alpha and resampler.
  void DrawBitmap(const TRect& DstRect, const TRect& SrcRect, const Bitmap32& Bitmap) override;
  void DrawBox(const TRect& Rect, TColor Color, std::uint8_t Alpha) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  bool ShowPopupMenu(int X, int Y) override;
  Bitmap32* GetBuffer(Bitmap32* Fallback) override;
  bool SurfaceIs(int Width, int Height) override;

  IPaintBox* PaintBox() const { return FPaintBox.get(); }

private:
  std::unique_ptr<IPaintBox> FPaintBox;
};

}  // namespace tessellon
