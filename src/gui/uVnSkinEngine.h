#pragma once
// The games skin: assembles skinned window frames and buttons from the pieces of theme images.
// The loaded theme comes from the project; any name it lacks is taken from the built-in default
// theme (gui/uVnDefaultTheme.h), so windows and buttons never vanish for want of a theme.
#include <array>
#include <memory>
#include <string>

#include "core/Bitmap32.h"
#include "core/Component.h"
#include "core/Geometry.h"
#include "gui/uVnThemeBitmap.h"

namespace tessellon {

class TVnCustomGamesSkin : public TObject {
public:
  // With UseDefaultTheme false nothing stands in for missing names (they draw nothing).
  explicit TVnCustomGamesSkin(bool UseDefaultTheme = true);
  ~TVnCustomGamesSkin() override;
  TVnCustomGamesSkin(const TVnCustomGamesSkin&) = delete;
  TVnCustomGamesSkin& operator=(const TVnCustomGamesSkin&) = delete;

  // The loaded theme (empty until a project's theme is loaded into it).
  TVnThemeBitmapCollection& Theme() { return *FTheme; }
  // The built-in default theme; null when this skin was made without one.
  TVnThemeBitmapCollection* DefaultTheme() { return FDefaultTheme.get(); }

  // The item Name of the loaded theme, else of the default theme; null when neither has it.
  TVnThemeBitmapItem* FindItem(const std::string& Name);
  // Piece Index of that item; the theme's 0 x 0 EmptyBitmap when there is no such item or piece.
  const Bitmap32& GetPiece(const std::string& Name, int Index);

  // Frame of any size in Rect. "@name": one thirteen-piece item; otherwise the items name_top,
  // name_left, name_right, name_bottom (three-slice) and name_background (piece 0).
  virtual void DrawFrame(Bitmap32& Target, const TRect& Rect, const std::string& Name);
  // Piece Index of Name stretched (nearest neighbour) into Rect.
  virtual void DrawPiece(Bitmap32& Target, const TRect& Rect, const std::string& Name, int Index);

  // The pieces used by the last drawing (null where none was set).
  std::array<const Bitmap32*, 13> PieceSlots{};

private:
  void HRun(Bitmap32& Target, const TRect& R, int First, int Mid, int Last, int X, int Y, int Limit);
  void VRun(Bitmap32& Target, const TRect& R, int First, int Mid, int Last, int X, int Y, int Limit);

  std::unique_ptr<TVnThemeBitmapCollection> FTheme;
  std::unique_ptr<TVnThemeBitmapCollection> FDefaultTheme;
};

class TVnGamesSkin : public TVnCustomGamesSkin {
public:
  using TVnCustomGamesSkin::TVnCustomGamesSkin;
};

// The one skin of the program, created on first use.
TVnGamesSkin& GamesSkin();
// Replaces the skin (tests); returns the previous one. Null makes the next GamesSkin() create anew.
std::unique_ptr<TVnGamesSkin> SetGamesSkin(std::unique_ptr<TVnGamesSkin> Skin);

}  // namespace tessellon
