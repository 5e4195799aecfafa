#include "gui/uVnBufferGraphicEngine.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "gui/uVnSkinEngine.h"
#include "gui/uVnBitmapHelpers.h"

namespace tessellon {

namespace {

double UsableScale(double Scale) { return std::isfinite(Scale) ? std::clamp(Scale, 1.0, 4.0) : 1.0; }

int ToDevice(int V, double Scale) { return static_cast<int>(std::lround(V * Scale)); }

// Whole device pixels covering R, so that neighbouring rectangles still meet.
TRect ToDevice(const TRect& R, double Scale) {
  if (Scale == 1.0) return R;
  return {static_cast<int>(std::floor(R.Left * Scale)), static_cast<int>(std::floor(R.Top * Scale)),
          static_cast<int>(std::ceil(R.Right * Scale)), static_cast<int>(std::ceil(R.Bottom * Scale))};
}

}  // namespace

TVnBufferGraphicEngine::TVnBufferGraphicEngine() = default;

TVnBufferGraphicEngine::~TVnBufferGraphicEngine() = default;

int TVnBufferGraphicEngine::GetHeight() { return FPaintBox ? FPaintBox->Height() : 0; }
int TVnBufferGraphicEngine::GetWidth() { return FPaintBox ? FPaintBox->Width() : 0; }
int TVnBufferGraphicEngine::GetLeft() { return FPaintBox ? FPaintBox->Left() : 0; }
int TVnBufferGraphicEngine::GetTop() { return FPaintBox ? FPaintBox->Top() : 0; }
TAlign TVnBufferGraphicEngine::GetAlign() { return FPaintBox ? FPaintBox->Align() : TAlign::alNone; }

void TVnBufferGraphicEngine::SetAlign(TAlign Value) {
  if (FPaintBox) FPaintBox->SetAlign(Value);
}

void TVnBufferGraphicEngine::SetPopupMenu(IPopupMenu* Menu) {
  TVnCustomGraphicEngine::SetPopupMenu(Menu);
  if (FPaintBox) FPaintBox->SetPopupMenu(Menu);
}

int TVnBufferGraphicEngine::GetClientHeight() { return FPaintBox ? FPaintBox->ClientHeight() : 0; }
int TVnBufferGraphicEngine::GetClientWidth() { return FPaintBox ? FPaintBox->ClientWidth() : 0; }

void TVnBufferGraphicEngine::SetClientHeight(int Value) {
  if (FPaintBox) FPaintBox->SetClientHeight(Value);
}

void TVnBufferGraphicEngine::SetClientWidth(int Value) {
  if (FPaintBox) FPaintBox->SetClientWidth(Value);
}

void TVnBufferGraphicEngine::Invalidate() {
  if (FPaintBox) FPaintBox->Invalidate();
}

void TVnBufferGraphicEngine::InvalidateRect(const TRect& R) {
  if (FPaintBox) FPaintBox->InvalidateRect(R);
}

void TVnBufferGraphicEngine::CreateControl(void* Parent) {
  if (FPaintBox) return;
  FPaintBox = CreatePaintBox(Parent);
  FPaintBox->Buffer().Resampler = TResampler::rsBilinear;
  // A menu handed over before the control existed still belongs on it.
  if (FPopupMenu) FPaintBox->SetPopupMenu(FPopupMenu);
  FClientControl = FPaintBox.get();
}

void TVnBufferGraphicEngine::FreeControl() {
  if (!FPaintBox) return;
  FClientControl = nullptr;
  FPaintBox.reset();
}

void TVnBufferGraphicEngine::SetSize(int Width, int Height) {
  if (Width == GetWidth() && Height == GetHeight()) return;
  // The own bitmap stands in only while there is no paint box; beside the buffer it would be a
  // second surface nobody draws from.
  if (!FPaintBox) {
    TVnCustomGraphicEngine::SetSize(Width, Height);
    return;
  }
  Width = std::clamp(Width, 0, kMaxBitmapSide);
  Height = std::clamp(Height, 0, kMaxBitmapSide);
  // A scaled screen gets a buffer of its own pixels: text and frames are drawn at that size, and
  // the screen shows the buffer unscaled. A scale below 1 would only lose detail.
  FDeviceScale = UsableScale(FPaintBox->DeviceScale());
  const int bw = std::min(ToDevice(Width, FDeviceScale), kMaxBitmapSide);
  const int bh = std::min(ToDevice(Height, FDeviceScale), kMaxBitmapSide);
  Bitmap32& buffer = FPaintBox->Buffer();
  buffer.SetSize(bw, bh);
  buffer.DrawMode = TDrawMode::dmBlend;
  FPaintBox->SetWidth(Width);
  FPaintBox->SetHeight(Height);
  buffer.FillRectS({0, 0, bw, bh}, ColorToColor32(clAppWorkSpace));
}

void TVnBufferGraphicEngine::SetPosition(int Left, int Top) {
  if (!FPaintBox) return;
  FPaintBox->SetLeft(Left);
  FPaintBox->SetTop(Top);
}

void TVnBufferGraphicEngine::Clear(TColor Color) {
  if (!FPaintBox) return;
  Bitmap32& buffer = FPaintBox->Buffer();
  buffer.FillRectS(buffer.BoundsRect(), ColorToColor32(Color));
}

void TVnBufferGraphicEngine::DrawSkin(const TRect& Rect, const std::string& SkinName, bool Shadow) {
  if (!FPaintBox) return;
  Bitmap32& buffer = FPaintBox->Buffer();
  if (!Shadow && FDeviceScale == 1.0) {
    GamesSkin().DrawFrame(buffer, Rect, SkinName);
    return;
  }
  const int w = Rect.Width(), h = Rect.Height();
  if (w <= 0 || h <= 0) return;
  // The frame is drawn apart first, so that its shadow follows its own shape only (and, on a
  // scaled screen, so that it keeps its proportions when enlarged).
  Bitmap32 frame(std::min(w, kMaxBitmapSide), std::min(h, kMaxBitmapSide));
  GamesSkin().DrawFrame(frame, {0, 0, w, h}, SkinName);
  Bitmap32 shadowed;
  if (Shadow) AddDropShadow(frame, shadowed, true, 4, 0);
  Bitmap32& drawn = Shadow ? shadowed : frame;
  if (FDeviceScale == 1.0) {
    buffer.Draw(Rect.Left, Rect.Top, drawn);
    return;
  }
  drawn.DrawMode = TDrawMode::dmBlend;
  drawn.Resampler = TResampler::rsBilinear;
  buffer.Draw(ToDevice(TRect{Rect.Left, Rect.Top, Rect.Left + drawn.Width(), Rect.Top + drawn.Height()}, FDeviceScale),
              drawn.BoundsRect(), drawn);
}

void TVnBufferGraphicEngine::DrawSkinPiece(const TRect& Rect, const std::string& SkinName, int Index) {
  if (!FPaintBox) return;
  GamesSkin().DrawPiece(FPaintBox->Buffer(), ToDevice(Rect, FDeviceScale), SkinName, Index);
}

void TVnBufferGraphicEngine::TextOut(int X, int Y, const std::string& Text, TColor Color) {
  if (!FPaintBox) return;
  TVnFont font = FFont;
  font.Color = ColorToColor32(Color);
  if (FDeviceScale != 1.0) {
    // The glyphs are rasterised at the screen's size, not enlarged: crisp text.
    font.Height = ToDevice(font.PixelHeight(), FDeviceScale);
    X = ToDevice(X, FDeviceScale);
    Y = ToDevice(Y, FDeviceScale);
  }
  TextRasteriser().TextOut(FPaintBox->Buffer(), X, Y, Text, font);
}

void TVnBufferGraphicEngine::DrawBitmap(const TRect& DstRect, const TRect& SrcRect, const Bitmap32& Bitmap) {
  if (!FPaintBox) return;
  FPaintBox->Buffer().Draw(ToDevice(DstRect, FDeviceScale), SrcRect, Bitmap);
}

void TVnBufferGraphicEngine::DrawBox(const TRect& Rect, TColor Color, std::uint8_t Alpha) {
  if (!FPaintBox) return;
  Bitmap32& buffer = FPaintBox->Buffer();
  const TColor32 c = ColorToColor32(Color);
  const TRect r = ToDevice(Rect, FDeviceScale);
  // The frame as thick as one pixel of the engine.
  const int t = std::max(1, ToDevice(1, FDeviceScale));
  for (int i = 0; i < t; ++i) buffer.FrameRectS({r.Left + i, r.Top + i, r.Right - i, r.Bottom - i}, c);
  const TRect inner{r.Left + t, r.Top + t, r.Right - t, r.Bottom - t};
  if (Alpha != 255)
    buffer.FillRectTS(inner, (c & 0x00FFFFFFu) | (TColor32(Alpha) << 24));
  else
    buffer.FillRectS(inner, c);
}

// The base invalidates at the outermost EndUpdate through Invalidate, which reaches the paint box;
// our buffer sends no change notifications of its own, so there is nothing to suspend or resume.
void TVnBufferGraphicEngine::BeginUpdate() { TVnCustomGraphicEngine::BeginUpdate(); }

void TVnBufferGraphicEngine::EndUpdate() { TVnCustomGraphicEngine::EndUpdate(); }

bool TVnBufferGraphicEngine::ShowPopupMenu(int X, int Y) {
  if (!FPaintBox) return false;
  return FPaintBox->ShowPopupMenu(X, Y);
}

Bitmap32* TVnBufferGraphicEngine::GetBuffer(Bitmap32* Fallback) {
  return FPaintBox ? &FPaintBox->Buffer() : Fallback;
}

bool TVnBufferGraphicEngine::SurfaceIs(int Width, int Height) {
  if (!FPaintBox) return TVnCustomGraphicEngine::SurfaceIs(Width, Height);
  const double wanted = UsableScale(FPaintBox->DeviceScale());
  const Bitmap32& buffer = FPaintBox->Buffer();
  return GetWidth() == Width && GetHeight() == Height && wanted == FDeviceScale &&
         buffer.Width() == std::min(ToDevice(Width, FDeviceScale), kMaxBitmapSide) &&
         buffer.Height() == std::min(ToDevice(Height, FDeviceScale), kMaxBitmapSide);
}

// --- the one engine ------------------------------------------------------------------------------

namespace {
std::atomic<TVnCustomGraphicEngine*> gInstalled{nullptr};
}

TVnCustomGraphicEngine& GraphicEngine() {
  TVnCustomGraphicEngine* installed = gInstalled.load(std::memory_order_acquire);
  if (installed) return *installed;
  static TVnBufferGraphicEngine engine;
  return engine;
}

TVnCustomGraphicEngine* SetGraphicEngine(TVnCustomGraphicEngine* Instance) {
  return gInstalled.exchange(Instance, std::memory_order_acq_rel);
}

}  // namespace tessellon
