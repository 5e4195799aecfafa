#pragma once
// The game's project: everything a game is made of, and its container format.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Bitmap32.h"
#include "core/Errors.h"
#include "core/Streams.h"
#include "data/uProduct.h"
#include "data/uVnJigsawProject.h"
#include "data/uWindowStyles.h"

namespace tessellon {

class TScriptItem;
class TActionItem;
class TActionGroup;
class TBanners;
class TBannerContainerManager;
class TSplash;
class TExtJigsawImages;

class EExecDataError : public EVnError {
public:
  using EVnError::EVnError;
};

// Record tags of the container.
enum TProjectTag : std::uint16_t {
  tagEnd = 7850,
  tagPicture = 7856,
  tagSound = 7857,
  tagIdGroup = 7858,
  tagSavedGame = 7859,
  tagLayout = 7860,
  tagSimpleMenus = 7861,
  tagPictureOrder = 7862,
  tagTimeLimit = 7863,
  tagPreviewPicture = 7864,
  tagPreviewEnd = 7865,
  tagPieceRange = 7866,
  tagPicturePieceRange = 7867,
  tagPreparedLayout = 7868,
  tagWindowStyle = 7870,
  tagSkinButton = 7871,
  tagPlayArea = 7873,
  tagReservedBlock = 7874,
  tagDefaultWallpaperMode = 7875,
  tagSkin = 7876,
  tagTitle = 7877,
  tagIcon = 7878,
  tagWindowOptions = 7879,
  tagWallpaperSetting = 7880,
  tagActionGroup = 7881,
  tagMenusOld = 7882,
  tagTimeDisplay = 7883,
  tagStartIndexes = 7884,
  tagEdgeList = 7885,
  tagFixedShapes = 7886,
  tagPieceOptions = 7887,
  tagBanner = 7888,
  tagBannerContainer = 7889,
  tagMenus = 7890,
  tagSoundFormats = 7891,
  tagSkinButtonAction = 7893,
  tagStartScript = 7894,
  tagExitScript = 7895,
  tagWinScript = 7896,
  tagHighScoreEntry = 7897,
  tagOptionBits = 8080,
  tagTemplateLibrary = 8081,
  tagGuide = 8084,
  tagHighScoreFile = 8085,
  tagThemeBitmaps = 8086,
  tagProperties = 8087,
};

constexpr std::uint16_t kPreviewMagic = 0xDEAD;
constexpr std::int32_t kBodyHeader = 0x5A5A5003;  // 03 'P' 'Z' 'Z'
constexpr const char* kProjectClipboardFormat = "PelmarinePRJX";
constexpr std::int32_t kSavedPieceRecordSize = 40;

struct TIdGroup {
  std::int32_t Number = 0;
  std::vector<std::int32_t> Values;
  std::int32_t Reserved = 0;
};

struct TPieceRange {
  std::int32_t ID = 0;
  std::int32_t PiecesMin = 0;
  std::int32_t PiecesMax = 0;
  std::uint8_t Prepare = 0;
  std::int32_t Reserved = 0;
};

struct TPreparedGame {
  std::int32_t ID = 0;
  std::int32_t Columns = 0;
  std::int32_t Rows = 0;
  TMemoryStream Pieces;  // Rows x Columns records of 40 bytes, row by row
  std::int32_t Reserved = 0;
};

struct TSkinButton {
  std::int32_t ID = 0;
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  // Raw 32-bit pixels, Width x Height, row by row; empty when there is no picture.
  std::vector<std::uint8_t> Image, UpImage, DownImage, ExtraImage;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Command = 0;
  std::int32_t Reserved = 0;
};

struct TSkin {
  std::int32_t ID = 0;
  std::int16_t Kind = 15;
  TMemoryStream Image;  // a BMP file
  std::int32_t Reserved = 0;
  std::vector<std::int32_t> ButtonIDs;
  std::int32_t AreaLeft = 0, AreaTop = 0, AreaWidth = 0, AreaHeight = 0, AreaReserved = 0;
  std::int32_t Trailer = 0;
};

struct TWallpaperSetting {
  std::int32_t ID = 0;
  std::int32_t Mode = 0;
  std::int32_t Reserved = 0;
  std::int32_t Skip = 0;
};

struct TFontDesc {
  TWinColor Color = 0;
  std::string Name;
  std::int32_t Height = 0;
  std::int32_t Size = 0;
  std::uint8_t Style = 0;  // bit 0 bold, 1 italic, 2 underline, 3 strike-out
};

struct TTimeDisplay {
  std::int32_t ID = 0;
  std::int32_t SkinID = 0;
  std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  std::uint8_t UseBackground = 0;
  std::uint8_t Reserved = 0;
  TWinColor Color = 0;
  TFontDesc Font;
  TMemoryStream ExtraData;
};

struct TEdgeList {
  std::int32_t ID = 0;
  std::vector<std::uint8_t> Entries;  // 4 bytes per piece
  std::int32_t Count() const { return static_cast<std::int32_t>(Entries.size() / 4); }
};

struct TSkinButtonAction {
  TSkinButtonAction();
  ~TSkinButtonAction();
  TSkinButtonAction(TSkinButtonAction&&) noexcept;
  TSkinButtonAction& operator=(TSkinButtonAction&&) noexcept;
  std::int32_t ID = 0;
  std::int32_t ButtonID = 0;
  std::unique_ptr<TScriptItem> Script;
  std::int32_t Reserved = 0;
};

struct TMenuExRec {
  TMenuExRec();
  ~TMenuExRec();
  std::int32_t ID = 0;
  std::int32_t ParentID = 0;
  std::uint8_t Placement = 0;  // 0 menu bar, 1 context menu
  std::string Name;
  std::string Caption;  // "-" is a separator
  std::uint8_t Visible = 1;
  std::unique_ptr<TScriptItem> Script;  // ID -1: no action
  std::vector<std::unique_ptr<TMenuExRec>> Children;
  std::int32_t Reserved = 0;
};
using TMenuList = std::vector<std::unique_ptr<TMenuExRec>>;

struct TMenuRec {
  std::string Text1;
  std::string Text2;
  std::uint8_t Flag = 0;
  std::int32_t Reserved = 0;
};

struct TCustomHighscoreEntryDlg {
  std::uint8_t HighScorePageEnabled = 0;
  std::uint8_t ShowHighScoresAfterEntry = 0;
  std::string HighScorePage;
  std::int32_t HighScorePageWidth = 0;
  std::int32_t HighScorePageHeight = 0;
};

// Sound formats: 0 unknown, 1 WAV, 2 MIDI, 3 WMA, 4 MP3.
class TSoundIDFormatAssoc {
public:
  std::vector<std::pair<std::int32_t, std::uint8_t>> Entries;
  std::uint8_t Lookup(std::int32_t SoundID) const;
  void LoadFromStream(TStream& Source);  // reads to the end chunk
  void SaveToStream(TStream& Dest) const;
};

// The result of the grid search.
struct TGridFit {
  double Scale = 0;
  std::int32_t Columns = 0;
  std::int32_t Rows = 0;
  std::int32_t Cell = 0;
  std::int32_t Knob = 0;
};

// What saving a project needs from piece generation, which sits above this layer and installs
// these (InstallPieceServices). Without them a project keeps its template library and carried
// layouts as they are.
struct TProjectSaveServices {
  // The project's template block (i32 length, zlib data) for puzzle pictures of these sizes.
  // Raises the file-open error when the full library cannot be read.
  std::function<std::vector<std::uint8_t>(const std::vector<std::pair<int, int>>& PictureSizes)> ReduceLibrary;
  // A fresh layout of the picture (a JPEG file): its grid and 40-byte piece records.
  std::function<void(const TBMPData& Picture, TPreparedGame& Layout)> MakeLayout;
};
TProjectSaveServices SetProjectSaveServices(TProjectSaveServices Services);
const TProjectSaveServices& ProjectSaveServices();

// Round to nearest, ties to even.
std::int32_t RoundHalfEven(double Value);

class TJigsawProject2 : public TVnCustomJigsawProject {
public:
  // The largest inflated body read: with the records copied out of it, a project needs up to
  // twice this, and 1 GB is the stated bound.
  static constexpr std::int64_t kMaxContentsSize = std::int64_t(512) << 20;

  TJigsawProject2();
  ~TJigsawProject2() override;

  // --- container -----------------------------------------------------------------------------
  void LoadFromStream(TStream* Source);
  void LoadFromFile(const std::string& FileName);
  void SaveToStream(TStream& Dest);
  // Another project's saved bytes are loaded into this one.
  void Assign(TJigsawProject2& Source);
  void AssignTo(TJigsawProject2& Dest) { Dest.Assign(*this); }
  // The clipboard path: false when the clipboard holds no project.
  bool AssignFromClipboard();
  void AssignToClipboard();

  // --- members -------------------------------------------------------------------------------
  std::vector<std::unique_ptr<TWaveData>> Sounds;
  std::vector<TIdGroup> IdGroups;
  std::int32_t SavedColumns = 0;
  std::int32_t SavedRows = 0;
  TMemoryStream SavedPieces;
  std::uint8_t LayoutScale = 4;
  std::uint8_t LayoutOption = 7;
  std::uint8_t LayoutEffect = 0;
  TWinColor LayoutColor = 0;
  std::vector<TMenuRec> SimpleMenus;
  TMenuList Menus;
  std::uint8_t PictureOrder = 0;
  std::uint8_t TimeLimited = 0;
  std::int32_t TimeLimit = 0;
  std::int32_t PiecesMin = 0;
  std::int32_t PiecesMax = 0;
  std::uint8_t PrepareGame = 0;
  std::vector<TPieceRange> PieceRanges;
  std::vector<std::unique_ptr<TPreparedGame>> PreparedLayouts;
  std::int16_t WindowStyle = 0;
  TMemoryStream InterfaceImage;
  std::int32_t InterfaceReserved = 0;
  std::vector<TSkinButton> SkinButtons;
  std::int32_t PlayAreaLeft = 0, PlayAreaTop = 0, PlayAreaWidth = 0, PlayAreaHeight = 0;
  std::int32_t PlayAreaReserved = 0;  // the trailing value of the play-area record
  std::int32_t DefaultWallpaperMode = 0;
  std::int32_t DefaultWallpaperReserved = 0;  // the trailing value of the wallpaper-mode record
  std::vector<std::unique_ptr<TSkin>> Skins;
  std::string Title = kProductName;
  TMemoryStream Icon;  // a Windows icon file; empty: none
  std::uint8_t SoundEnabled = 1;
  std::uint8_t WindowPosition = 4;
  std::vector<TWallpaperSetting> WallpaperSettings;
  std::vector<std::unique_ptr<TActionGroup>> ActionGroups;
  std::vector<std::unique_ptr<TTimeDisplay>> TimeDisplays;
  std::int32_t WallpaperIndex = 0;
  std::int32_t SkinIndex = 0;
  std::int32_t CurrentSkin = 0;
  std::vector<TEdgeList> EdgeLists;
  std::uint8_t FixedShapes = 1;
  std::uint8_t NoRotation = 0;
  std::uint8_t PieceOption = 0;
  std::uint8_t OutlineMode = 0;
  TSoundIDFormatAssoc SoundFormats;
  std::vector<TSkinButtonAction> SkinButtonActions;
  TCustomHighscoreEntryDlg HighScoreEntry;
  std::int32_t PreviewColumns = 0;
  std::int32_t PreviewRows = 0;
  Bitmap32 PreviewPicture;

  TBanners& Banners() { return *FBanners; }
  TBannerContainerManager& BannerContainers() { return *FBannerContainers; }
  TActionItem& StartScript() { return *FStartScript; }
  TActionItem& ExitScript() { return *FExitScript; }
  TActionItem& WinScript() { return *FWinScript; }
  const TBanners& Banners() const { return *FBanners; }
  const TBannerContainerManager& BannerContainers() const { return *FBannerContainers; }
  const TActionItem& StartScript() const { return *FStartScript; }
  const TActionItem& ExitScript() const { return *FExitScript; }
  const TActionItem& WinScript() const { return *FWinScript; }
  // The splash image holder; no project record fills it.
  TSplash& Splash() { return *FSplash; }

  // The XML property document as loaded (written back unchanged); empty for a new project,
  // which then writes a document made from its current properties.
  const std::vector<std::uint8_t>& PropertyDocument() const { return FPropertyDocument; }
  void SetPropertyDocument(std::vector<std::uint8_t> Document) { FPropertyDocument = std::move(Document); }

  // --- operations ----------------------------------------------------------------------------
  // Kind 0 puzzle picture, 1 wallpaper; ID 0 draws a fresh one of that kind.
  TBMPData& AddPicture(int Kind, std::int32_t ID = 0);
  TPieceRange* FindPieceRange(std::int32_t PictureID);
  TEdgeList* EdgeListOf(std::int32_t PictureID);
  TMenuExRec& NewMenuEntry(const std::string& Name, const std::string& Caption, TMenuList& Parent,
                           std::uint8_t Placement, std::int32_t ScriptID, std::int32_t ParentID, bool Visible);
  TSkinButtonAction& NewSkinButtonAction();
  TSkin& NewSkin();
  static TGridFit FitGrid(std::int32_t Min, std::int32_t Max, std::int32_t W, std::int32_t H, std::int32_t AW,
                          std::int32_t AH);
  std::int32_t WallpaperCount() const { return FWallpaperCount; }
  std::int32_t PuzzlePictureCount() const { return FPuzzlePictureCount; }
  bool StartIndexesGiven() const { return FStartIndexesGiven; }
  // The play area the derived data uses, from the window style and the current skin.
  std::pair<std::int32_t, std::int32_t> PlayAreaSize() const;
  // Makes the preview picture and grid (done at every save).
  void MakePreview();
  // The save-time data made by piece generation: the reduced template library, the carried saved
  // game (when PrepareGame is set) and the prepared layouts (when there are none yet).
  void MakeSaveData();
  // Every member back to the value of a new project (the lists empty, the default menus back).
  void ResetToDefaults();
  // Drops every puzzle picture (wallpapers stay), keeping the wallpaper in use selected.
  void RemovePuzzlePictures();
  // The extra pictures carried behind a game executable take the place of the puzzle pictures
  // (nothing happens for an empty collection). Bitmap data that does not decode raises EImageError.
  void ApplyExtraImages(const TExtJigsawImages& Images);

  // Where each record of the inflated body lies, as LoadFromStream reads it (which it does): for
  // the mutation sweep, which changes one record at a time.
  struct TRecordSpan {
    std::uint16_t Tag = 0;
    std::int64_t Offset = 0;  // of the tag, from the start of the inflated body
    std::int64_t Size = 0;    // tag, length and contents
  };
  std::vector<TRecordSpan> ListRecords(TStream* Source);

  // Fresh identifiers (random, non-zero, unique within their list).
  std::int32_t FreshPictureID(int Kind) const;
  std::int32_t FreshMenuID() const;
  std::int32_t FreshSkinID() const;
  std::int32_t FreshSkinButtonActionID() const;

private:
  void ClearLists();
  void ReadRecord(std::uint16_t Tag, TStream& Body);
  void CountPictures();
  void FixUp();
  void WriteBody(TStream& Body);

  std::unique_ptr<TBanners> FBanners;
  std::unique_ptr<TBannerContainerManager> FBannerContainers;
  std::unique_ptr<TActionItem> FStartScript;
  std::unique_ptr<TActionItem> FExitScript;
  std::unique_ptr<TActionItem> FWinScript;
  std::unique_ptr<TSplash> FSplash;
  std::vector<std::uint8_t> FPropertyDocument;
  std::int32_t FWallpaperCount = 0;
  std::int32_t FPuzzlePictureCount = 0;
  bool FStartIndexesGiven = false;
  std::vector<TRecordSpan>* FRecordSpans = nullptr;
};

}  // namespace tessellon
