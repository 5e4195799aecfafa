#pragma once
// The built-in default theme, drawn by code: a light desktop look for the in-game windows, their
// caption buttons and push buttons. It stands in for every name a project's theme lacks.
//
// Items (skin name, split rule, geometry):
//   window_top         three-slice horizontal, caption bar kDefaultCaptionHeight high
//   window_bottom      three-slice horizontal, bottom border
//   window_left/right  three-slice vertical, side borders with the rounded bottom corners
//   window_background  whole image, stretched into the window's inside
//   window_buttons     5 x 5 grid of 19 x 19 caption buttons: rows close, maximise, minimise,
//                      restore, help; columns normal, inactive, hover, pressed, disabled
//   button             thirteen-piece frame, 20 x 15 cells with a border of 5; the image holds
//                      three cells (normal, hover, pressed) of which the first is split. The
//                      side pieces are no taller than the border: the vertical runs count their
//                      tiles as if the first side piece came twice, so taller ones leave gaps.
#include "gui/uVnThemeBitmap.h"

namespace tessellon {

constexpr int kDefaultCaptionHeight = 28;
constexpr int kDefaultBorderWidth = 5;
constexpr int kDefaultCaptionButtonSize = 19;

// Appends the default theme's items to Theme, split and ready.
void AddDefaultThemeItems(TVnThemeBitmapCollection& Theme);

}  // namespace tessellon
