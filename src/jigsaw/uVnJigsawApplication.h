#pragma once
// The game object of one jigsaw puzzle: builds the pieces from the picture, the background, the
// guide image of the piece outlines, the floating preview and the board; keeps the game clock and
// reports progress, every second, a win, a loss and when the toolbar should appear or hide.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "core/Bitmap32.h"
#include "core/Errors.h"
#include "core/Geometry.h"
#include "data/TJigsawFile.h"
#include "data/uExecData.h"
#include "gui/uVnGUIAnimatedImage.h"
#include "gui/uVnGUIForm.h"
#include "gui/uVnGUIImage.h"
#include "gui/uVnGUIShapeControl.h"
#include "jigsaw/uRLE.h"
#include "jigsaw/uVnGamesApplication.h"
#include "jigsaw/uVnJigsawBoard.h"
#include "jigsaw/uVnJigsawCreator.h"
#include "jigsaw/uVnJigsawTypes.h"
#include "sound/uVnSoundEvents.h"

namespace tessellon {

// A guard against a caller that skipped a step (no client area, no picture); the message names
// the guard's place.
class EJigsawAssertion : public EVnError {
public:
  using EVnError::EVnError;
};

// Guide modes.
constexpr std::uint8_t kGuideTransparent = 0;
constexpr std::uint8_t kGuideColor = 1;
constexpr std::uint8_t kGuideGreyPicture = 2;
constexpr std::uint8_t kGuidePicture = 3;

// The grey behind the pieces when the project has no background picture.
constexpr TColor32 kBackgroundGrey = 0xFF7F7F7Fu;
// Ticks (10 ms) between the pointer reaching or leaving the top strip and the toolbar following.
constexpr std::int32_t kToolbarDelayTicks = 50;
constexpr int kToolbarStrip = 32;

// A big game's table: the board grown in both directions, keeping its shape, until the picture's
// area (centred on it) takes no more than kTablePictureShare of it, so the scattered pieces land on
// the picture about as seldom as they do in a game of the bands. Never smaller than the board.
inline constexpr double kTablePictureShare = 0.6;
TPoint BigTableSize(int BoardW, int BoardH, int PictureW, int PictureH);

class TVnCustomJigsawApplication : public TVnCustomGamesApplication {
public:
  TVnCustomJigsawApplication();
  ~TVnCustomJigsawApplication() override;
  // CreateObjects, then CloseGame.
  void AfterConstruction() override;

  // --- Set by the main window for each game.
  Bitmap32 Picture;
  std::string PictureName;
  std::uint8_t DifficultyIndex = 0;
  // About this many pieces cut from the picture at its own size (a big game, the player's choice
  // kept in our settings); 0 plays the band of DifficultyIndex. A restored game takes its grid
  // from the saved records instead.
  std::int32_t TargetPieces = 0;
  // The saved game to restore at the next NewGame (not owned).
  TJigsawFile* SavedGame = nullptr;
  // The board's area in client coordinates; all 0 means the whole client area.
  TRect BoardRect{0, 0, 0, 0};
  std::int32_t CheatCount = 0;
  std::uint8_t GuideMode = kGuideColor;
  std::int32_t GuideColor = 0x3F3F3F;  // a Windows colour value
  std::uint8_t GuideAlpha = 255;

  TNotifyEvent OnWin;
  // The board joined pieces (TVnCustomJigsawBoard::OnJoin).
  TNotifyEvent OnJoin;
  TNotifyEvent OnLose;
  TNotifyEvent OnTick;
  TNotifyEvent OnShowToolbar;
  TNotifyEvent OnHideToolbar;

  // --- State.
  TJigsawProject2* JigsawProject() const { return FJigsawProject; }
  TVnJigsawPieceCollection& PieceCollection() { return *FPieceCollection; }
  TRLE& Packer() { return *FPacker; }
  TVnThreadTimer& GameTimer() { return *FGameTimer; }
  TVnJigsawBoard* Board() const { return FBoard; }
  TVnGUIAnimatedImage* Background() const { return FBackground; }
  TVnGUIShapeControl* BackgroundShape() const { return FBackgroundShape; }
  // The guide is drawn when first asked for: a game that never shows it does not pay for it.
  TVnGUIAnimatedImage* GuideImage() {
    EnsureGuide();
    return FGuideImage;
  }
  TVnGUIForm* PreviewForm() const { return FPreviewForm; }
  TVnGUIImage* PreviewImage() const { return FPreviewImage; }
  // The pieces as built: their places and sides. Their sprites and shadows are the board's
  // (Board()->Pieces) once it is made.
  const TPieces& Pieces() const { return FPieces; }
  bool Restoring() const { return FRestoring; }
  // The game was built as a big one (chosen, or restored from a save of one): it has no
  // high-score level.
  bool BigGame() const { return FBigGame; }
  // The area the pieces are scattered over, from the board's top left: the board itself in a game
  // of the bands, a larger table in a big game (BigTableSize), with the picture's area centred on
  // it. The board's view (zoom and pan) is what shows the parts beyond the board.
  TPoint TableSize() const { return FTableSize; }
  // Where the fitted picture's top left lies on the table.
  TPoint TablePictureOrigin() const;
  bool NoRotation() const { return FNoRotation; }
  bool TimeLimited() const { return FTimeLimited; }
  // The larger side a game's picture is decoded at, at most (a larger JPEG is decoded scaled).
  static constexpr int kMaxPictureSide = 4096;
  // ... and for a big game, whose pieces are cut from the picture at its own size: a 6000 x 4000
  // photograph as it is.
  static constexpr int kMaxBigPictureSide = 6144;
  // The clock stops at this many seconds (either way) rather than overflow.
  static constexpr std::int32_t kMaxGameTime = 0x3FFFFFFF;
  // The clock: seconds played, or in a time-limited game the seconds left.
  std::int32_t GameTime() const { return FGameTime; }
  void SetGameTime(std::int32_t Value) { FGameTime = Value; }
  // Seconds the player took, also in a time-limited game (whose clock counts down): what a score
  // records and the win shows.
  std::int32_t TimeTaken() const {
    if (!FTimeLimited) return FGameTime;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{FTimeLimit} - FGameTime, 0, std::numeric_limits<std::int32_t>::max()));
  }
  bool ShowPicture() const { return FShowPicture; }
  void SetShowPicture(bool Value) { FShowPicture = Value; }
  bool EdgesOnly() const { return FEdgesOnly; }
  bool PreviewHidden() const { return FPreviewHidden; }
  bool ToolbarShown() const { return FToolbarShown; }
  std::int32_t ShowCountdown() const { return FShowCountdown; }
  std::int32_t HideCountdown() const { return FHideCountdown; }

  // --- Overrides.
  void CreateObjects() override;
  void FreeObjects() override;
  void SetProject(TVnCustomProject* Project) override;
  void NewGame() override;
  void Start() override;
  void Pause() override;
  void Resume() override;
  void Stop() override;
  void CloseGame() override;
  void Tick() override;
  void HandleMessage(std::uint32_t Number, std::int32_t& P1, std::int32_t& P2) override;

  // --- Jigsaw operations.
  // Flips the guide's visibility; false when there is no guide.
  bool ToggleGuide();
  // Puts the guide over the picture's home area on the table as the board's view shows it: at
  // the plain view its own size, centred on the board as always; zoomed or panned, stretched with
  // the view. A guide not drawn yet is placed when it is. The board's view changes, a new game
  // and the guide's first showing call it; the main window after a resize.
  void PlaceGuide();
  // Where PlaceGuide puts the guide, in the workspace's frame (empty without a guide).
  TRect GuideRect() const;
  // Hides (or shows again) the inner pieces that are not joined, while the board runs.
  void SetEdgesOnly(bool On);
  // Text of the project's language list for Key, or Key itself.
  std::string Translate(const std::string& Key) const;
  // The game clock's tick (every second while GameTimer runs).
  virtual void OnSecond();

  // Steps of NewGame, public so the main window can rebuild the background after a skin change.
  virtual void LoadSounds();
  virtual void CreatePieces();
  virtual void CreateBackground();
  virtual void BuildGuide();
  virtual void CreateBoard();

protected:
  void SetObjectProperty(const std::string& LowerName, TComponent* Value) override;

private:
  // The project's wallpaper and its draw style; null when the project has none.
  const TBMPData* Wallpaper(std::uint8_t& Style) const;
  // The wallpaper decoded and composed for the play area on a thread of its own, while the
  // pieces are cut; CreateBackground takes it when it matches.
  struct TPreparedBackground;
  std::unique_ptr<TPreparedBackground> FPreparedBackground;
  void PrepareBackground();

  // Background at the bottom, then the guide, then the board; windows stay above them.
  void ArrangeLayers();
  void FreePieces();
  int ClientWidth() const;
  int ClientHeight() const;

  TJigsawProject2* FJigsawProject = nullptr;
  std::unique_ptr<TVnJigsawPieceCollection> FPieceCollection;
  std::unique_ptr<TRLE> FPacker;
  std::unique_ptr<TVnThreadTimer> FGameTimer;
  TVnJigsawBoard* FBoard = nullptr;
  TVnGUIAnimatedImage* FBackground = nullptr;
  TVnGUIShapeControl* FBackgroundShape = nullptr;
  TVnGUIAnimatedImage* FGuideImage = nullptr;
  bool FGuidePending = false;
  void EnsureGuide();
  // The guide's image: its picture keeps the fitted picture's size and is stretched to wherever
  // the view shows the home area, so a zoom never draws the guide again.
  TVnGUIAnimatedImage* NewGuideImage();
  TVnGUIForm* FPreviewForm = nullptr;
  TVnGUIImage* FPreviewImage = nullptr;
  TPieces FPieces;
  bool FRestoring = false;
  bool FBigGame = false;
  TPoint FTableSize{0, 0};
  bool FNoRotation = true;
  bool FTimeLimited = false;
  std::int32_t FTimeLimit = 0;
  std::int32_t FGameTime = 0;
  bool FShowPicture = false;
  bool FEdgesOnly = false;
  std::int32_t FShowCountdown = 0;
  std::int32_t FHideCountdown = 0;
  bool FToolbarShown = false;
  bool FPreviewHidden = false;
};

class TVnJigsawApplication : public TVnCustomJigsawApplication {};

}  // namespace tessellon
