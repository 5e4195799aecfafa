#include "core/SystemColors.h"

namespace tessellon {

namespace {

constexpr std::uint32_t RGB(std::uint32_t R, std::uint32_t G, std::uint32_t B) { return R | (G << 8) | (B << 16); }

// A light desktop scheme: light grey faces, white windows, black text, blue selection.
constexpr std::uint32_t kPalette[31] = {
    RGB(200, 200, 200),  //  0 clScrollBar
    RGB(58, 110, 165),   //  1 clBackground (desktop)
    RGB(153, 180, 209),  //  2 clActiveCaption
    RGB(191, 205, 219),  //  3 clInactiveCaption
    RGB(240, 240, 240),  //  4 clMenu
    RGB(255, 255, 255),  //  5 clWindow
    RGB(100, 100, 100),  //  6 clWindowFrame
    RGB(0, 0, 0),        //  7 clMenuText
    RGB(0, 0, 0),        //  8 clWindowText
    RGB(0, 0, 0),        //  9 clCaptionText
    RGB(180, 180, 180),  // 10 clActiveBorder
    RGB(244, 247, 252),  // 11 clInactiveBorder
    RGB(171, 171, 171),  // 12 clAppWorkSpace
    RGB(0, 120, 215),    // 13 clHighlight
    RGB(255, 255, 255),  // 14 clHighlightText
    RGB(240, 240, 240),  // 15 clBtnFace
    RGB(160, 160, 160),  // 16 clBtnShadow
    RGB(109, 109, 109),  // 17 clGrayText
    RGB(0, 0, 0),        // 18 clBtnText
    RGB(0, 0, 0),        // 19 clInactiveCaptionText
    RGB(255, 255, 255),  // 20 clBtnHighlight
    RGB(105, 105, 105),  // 21 cl3DDkShadow
    RGB(227, 227, 227),  // 22 cl3DLight
    RGB(0, 0, 0),        // 23 clInfoText
    RGB(255, 255, 225),  // 24 clInfoBk
    RGB(0, 0, 0),        // 25 (unused)
    RGB(0, 102, 204),    // 26 clHotLight
    RGB(185, 209, 234),  // 27 clGradientActiveCaption
    RGB(215, 228, 242),  // 28 clGradientInactiveCaption
    RGB(51, 153, 255),   // 29 clMenuHighlight
    RGB(240, 240, 240),  // 30 clMenuBar
};

}  // namespace

std::uint32_t GetSysColor(int Index) {
  return Index >= 0 && Index < 31 ? kPalette[Index] : 0;
}

std::uint32_t ColorToRGB(TColor Color) {
  const auto c = static_cast<std::uint32_t>(Color);
  if (c & 0x80000000u) return GetSysColor(static_cast<int>(c & 0xFF));
  return c & 0x00FFFFFFu;
}

TColor32 ColorToColor32(TColor Color) { return WinColor(ColorToRGB(Color)); }

}  // namespace tessellon
