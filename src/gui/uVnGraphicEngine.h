#pragma once
// The graphic engine: the one back buffer all in-game drawing goes into, shown by one paint box.
// TVnCustomGraphicEngine fixes the operations and does what only needs its own off-screen bitmap
// (measuring text before any paint box exists); TVnBufferGraphicEngine draws into the paint box's
// buffer. Everyone reaches the engine through GraphicEngine().
//
// Colours handed to the engine are Windows colour values (core/SystemColors.h), drawn opaque.
// Rectangles have Right and Bottom exclusive; coordinates are the engine's pixels, which are the
// buffer's except on a scaled screen (DeviceScale).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Bitmap32.h"
#include "core/Component.h"
#include "core/Geometry.h"
#include "core/PaintBox.h"
#include "core/SystemColors.h"
#include "core/TextRasteriser.h"

namespace tessellon {

class TVnCustomGraphicEngine : public TObject {
public:
  TVnCustomGraphicEngine();
  ~TVnCustomGraphicEngine() override;
  TVnCustomGraphicEngine(const TVnCustomGraphicEngine&) = delete;
  TVnCustomGraphicEngine& operator=(const TVnCustomGraphicEngine&) = delete;

  virtual int GetHeight() = 0;
  virtual int GetWidth() = 0;
  virtual int GetLeft() = 0;
  virtual int GetTop() = 0;
  virtual TAlign GetAlign() = 0;
  virtual void SetAlign(TAlign Value) = 0;
  // Stores the menu (not owned; null for none).
  virtual void SetPopupMenu(IPopupMenu* Menu);
  virtual int GetClientHeight() = 0;
  virtual int GetClientWidth() = 0;
  virtual void SetClientHeight(int Value) = 0;
  virtual void SetClientWidth(int Value) = 0;
  virtual void Invalidate() = 0;
  // Only the part R of the surface needs showing again (the base: all of it).
  virtual void InvalidateRect(const TRect& R);
  // Makes the paint box inside Parent (the shell's control, opaque here); a second call does nothing.
  virtual void CreateControl(void* Parent) = 0;
  virtual void FreeControl() = 0;
  // Nothing when the size is the current one; otherwise the own bitmap becomes Width x Height of 0.
  virtual void SetSize(int Width, int Height);
  virtual void SetPosition(int Left, int Top) = 0;
  virtual void Clear(TColor Color) = 0;
  virtual bool CanDrawControl(int State);
  // Copies Source into the own bitmap, in blend mode.
  virtual bool AssignBitmap(const Bitmap32& Source);
  virtual void DrawSkin(const TRect& Rect, const std::string& SkinName, bool Shadow);
  virtual void DrawSkinPiece(const TRect& Rect, const std::string& SkinName, int Index);
  // Text with its top-left at (X, Y) in the engine's font; base: into the own bitmap.
  virtual void TextOut(int X, int Y, const std::string& Text, TColor Color);
  virtual void DrawBitmap(const TRect& DstRect, const TRect& SrcRect, const Bitmap32& Bitmap);
  // A 1-pixel frame in Color; the inside filled with Color at opacity Alpha.
  virtual void DrawBox(const TRect& Rect, TColor Color, std::uint8_t Alpha);
  virtual void BeginUpdate();
  // Invalidates when the outermost EndUpdate brings the count back to 0.
  virtual void EndUpdate();
  virtual int TextWidth(const std::string& Text);
  // Inside an update: what this update changes lies within R (united over several calls), so its
  // outermost EndUpdate shows only that part. An update without it shows everything.
  void LimitDamage(const TRect& R);

  // --- Added here.
  // Height of a line of Text in the engine's font.
  virtual int TextHeight(const std::string& Text);
  // Shows the popup menu at the client point (X, Y); false when there is none or no paint box.
  virtual bool ShowPopupMenu(int X, int Y);
  // Whether the surface is Width x Height engine pixels, its buffer sized for the screen as it is
  // now (a screen's scale may have changed since).
  virtual bool SurfaceIs(int Width, int Height);
  // The buffer everything is drawn into, or Fallback without a paint box (the base has none).
  virtual Bitmap32* GetBuffer(Bitmap32* Fallback);

  // The control that shows the surface (the paint box once created; it keeps its old value after
  // FreeControl and must not be used then).
  IPaintBox* ClientControl() const { return FClientControl; }
  IPopupMenu* PopupMenu() const { return FPopupMenu; }
  // Buffer pixels per engine pixel: 1, or the screen's scale once the buffer was sized for a
  // scaled screen. The operations take engine pixels; GetBuffer's bitmap is in buffer pixels.
  double DeviceScale() const { return FDeviceScale; }
  // The whole number of buffer pixels an engine pixel takes at most (1 to 3): the size factor of
  // pictures made to be shown at the screen's own pixels.
  int DeviceFactor() const { return std::clamp(static_cast<int>(std::ceil(FDeviceScale - 1e-6)), 1, 3); }
  Bitmap32& Bitmap() { return *FBitmap; }
  int UpdateCount() const { return FUpdateCount; }
  // The font of TextOut, TextWidth and TextHeight (its colour is ignored: TextOut takes one).
  const TVnFont& Font() const { return FFont; }
  void SetFont(const TVnFont& Font) { FFont = Font; }

protected:
  double FDeviceScale = 1.0;
  IPaintBox* FClientControl = nullptr;
  IPopupMenu* FPopupMenu = nullptr;
  std::unique_ptr<Bitmap32> FBitmap;
  std::int32_t FUpdateCount = 0;
  bool FDamageLimited = false;
  TRect FDamage;
  TVnFont FFont;
};

// The one engine; a TVnBufferGraphicEngine created on first use unless one was installed.
TVnCustomGraphicEngine& GraphicEngine();
// Installs Instance (not owned; it must outlive its use); null goes back to the default engine.
// Returns the previous (null when it was the default).
TVnCustomGraphicEngine* SetGraphicEngine(TVnCustomGraphicEngine* Instance);

}  // namespace tessellon
