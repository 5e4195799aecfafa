/*
 * Builds and keeps the project model a game is made from. That covers random identifiers checked
 * for uniqueness, the picture, menu, skin and button-action lists, and the sound-format table as
 * tagged chunks. It also covers the grid a preview is cut into, the defaults, and FixUp, which
 * fills in what older projects lack. Save-time work that needs higher layers goes through one
 * process-wide TProjectSaveServices swapped by SetProjectSaveServices; MakeSaveData skips each
 * part whose service is unset.
 */
#include "data/uExecData.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/ImageCodecs.h"
#include "data/TBanners.h"
#include "data/uExtImgs.h"
#include "data/uScriptAction.h"
#include "data/uScriptCommands.h"
#include "data/uVnBGVClass.h"
#include "data/uVnStreamFunc.h"
#include "data/usplashscreen.h"
#include "services/uVnConfig.h"

namespace tessellon {

namespace {
// The highest identifier DrawIdentifier can return, one below INT32_MAX.
constexpr std::int32_t kMaxIdentifier = 2147483646;
constexpr std::int32_t kSoundChunkEntry = 44449;
constexpr std::int32_t kSoundChunkEnd = 44448;

// A random integer in [0, 2147483646] that Accept takes.
std::int32_t DrawIdentifier(const std::function<bool(std::int32_t)>& Accept) {
  for (;;) {
    // RandomInt(Max) gives 0..Max-1; two draws cover the whole 31-bit range evenly enough.
    const std::int64_t hi = StandardFunc().RandomInt(32768);
    const std::int64_t lo = StandardFunc().RandomInt(65536);
    // hi holds 15 bits and lo 16, so hi << 16 | lo spans 0 to 2^31 - 1 and the modulo folds only
    // 2147483647 onto 0. Example: hi 1, lo 5 gives 65541. The loop repeats until Accept takes the
    // value.
    const auto value = static_cast<std::int32_t>((hi << 16 | lo) % (std::int64_t(kMaxIdentifier) + 1));
    if (Accept(value)) return value;
  }
}

// Searches every entry's children too, so an ID anywhere in the tree counts as used.
bool MenuIDUsed(const TMenuList& List, std::int32_t ID) {
  for (const auto& entry : List)
    if (entry->ID == ID || MenuIDUsed(entry->Children, ID)) return true;
  return false;
}
}  // namespace

namespace {
// Function-local static: built on first use and shared by every caller in the process.
TProjectSaveServices& SaveServices() {
  static TProjectSaveServices services;
  return services;
}
}  // namespace

TProjectSaveServices SetProjectSaveServices(TProjectSaveServices Services) {
  // The installed services are moved out and returned, so a caller can put them back later.
  TProjectSaveServices previous = std::move(SaveServices());
  SaveServices() = std::move(Services);
  return previous;
}

const TProjectSaveServices& ProjectSaveServices() { return SaveServices(); }

std::int32_t RoundHalfEven(double Value) { return static_cast<std::int32_t>(std::nearbyint(Value)); }

// --- element records ---------------------------------------------------------------------------

TSkinButtonAction::TSkinButtonAction() : Script(std::make_unique<TScriptItem>()) {}
TSkinButtonAction::~TSkinButtonAction() = default;
TSkinButtonAction::TSkinButtonAction(TSkinButtonAction&&) noexcept = default;
TSkinButtonAction& TSkinButtonAction::operator=(TSkinButtonAction&&) noexcept = default;

TMenuExRec::TMenuExRec() : Script(std::make_unique<TScriptItem>()) { Script->SetID(-1); }
TMenuExRec::~TMenuExRec() = default;

std::uint8_t TSoundIDFormatAssoc::Lookup(std::int32_t SoundID) const {
  for (const auto& [id, format] : Entries)
    if (id == SoundID) return format;
  // An ID without an entry reports format 0; when an ID repeats, the first entry wins.
  return 0;
}

void TSoundIDFormatAssoc::LoadFromStream(TStream& Source) {
  const auto& f = StreamFunc();
  Entries.clear();
  for (;;) {
    const std::int32_t code = f.ReadInteger(Source);
    const std::int32_t size = f.ReadInteger(Source);
    // Every chunk's size, the end chunk's included, is checked against what is left before
    // anything is read or skipped, so a damaged length raises EReadError instead of seeking past
    // the end.
    if (size < 0 || size > Source.Remaining()) throw EReadError();
    if (code == kSoundChunkEnd) break;
    if (code == kSoundChunkEntry) {
      // An entry is exactly 8 bytes: a 4-byte ID, a format byte and 3 padding bytes skipped below,
      // as SaveToStream writes them.
      if (size != 8) throw EExecDataError("Invalid sound format table.");
      const std::int32_t id = f.ReadInteger(Source);
      const std::uint8_t format = f.ReadByte(Source);
      Source.Seek(3, TSeekOrigin::soCurrent);
      Entries.emplace_back(id, format);
    } else {
      // Chunks with any other tag are skipped whole, so tables holding unknown chunk kinds still
      // load.
      Source.Seek(size, TSeekOrigin::soCurrent);
    }
  }
}

void TSoundIDFormatAssoc::SaveToStream(TStream& Dest) const {
  const auto& f = StreamFunc();
  for (const auto& [id, format] : Entries) {
    f.WriteInteger(kSoundChunkEntry, Dest);
    f.WriteInteger(8, Dest);
    f.WriteInteger(id, Dest);
    f.WriteByte(format, Dest);
    const std::uint8_t pad[3] = {0, 0, 0};
    Dest.WriteBuffer(pad, 3);
  }
  // The closing chunk carries size 0; LoadFromStream stops on its tag.
  f.WriteInteger(kSoundChunkEnd, Dest);
  f.WriteInteger(0, Dest);
}

// --- the project ---------------------------------------------------------------------------------

TJigsawProject2::TJigsawProject2()
    : FBanners(std::make_unique<TBanners>()),
      FBannerContainers(std::make_unique<TBannerContainerManager>()),
      FStartScript(std::make_unique<TActionItem>()),
      FExitScript(std::make_unique<TActionItem>()),
      FWinScript(std::make_unique<TActionItem>()),
      FSplash(std::make_unique<TSplash>()) {
  // The containers must know the banners before ResetToDefaults clears both.
  try {
    FBannerContainers->SetBanners(FBanners.get());
    ResetToDefaults();
  } catch (const std::exception&) {
    throw EExecDataError("Error initializing object.");
  }
}

TJigsawProject2::~TJigsawProject2() = default;

std::int32_t TJigsawProject2::FreshPictureID(int Kind) const {
  return DrawIdentifier([&](std::int32_t v) {
    // Zero is never handed out; Kind 0 needs a puzzle-picture ID, any other Kind a wallpaper ID,
    // and the value must not be on any picture yet.
    if (v == 0) return false;
    if (Kind == 0 ? !IsPuzzlePictureID(v) : !IsWallpaperID(v)) return false;
    return std::none_of(Pictures.begin(), Pictures.end(), [&](const auto& p) { return p->ID == v; });
  });
}

std::int32_t TJigsawProject2::FreshMenuID() const {
  return DrawIdentifier([&](std::int32_t v) { return v != 0 && !MenuIDUsed(Menus, v); });
}

std::int32_t TJigsawProject2::FreshSkinID() const {
  return DrawIdentifier([&](std::int32_t v) {
    return v != 0 && std::none_of(Skins.begin(), Skins.end(), [&](const auto& s) { return s->ID == v; });
  });
}

std::int32_t TJigsawProject2::FreshSkinButtonActionID() const {
  return DrawIdentifier([&](std::int32_t v) {
    return v != 0 && std::none_of(SkinButtonActions.begin(), SkinButtonActions.end(),
                                  [&](const auto& a) { return a.ID == v; });
  });
}

TBMPData& TJigsawProject2::AddPicture(int Kind, std::int32_t ID) {
  auto picture = std::make_unique<TBMPData>();
  // A nonzero ID is taken as given; only 0 draws a fresh one of the right kind.
  picture->ID = ID != 0 ? ID : FreshPictureID(Kind);
  TBMPData& result = *picture;
  Pictures.push_back(std::move(picture));
  // Each picture gets its companion record: a puzzle picture a piece range of 0 to 50, a wallpaper
  // a setting from the project's default mode.
  if (Kind == 0) {
    PieceRanges.push_back(TPieceRange{result.ID, 0, 50, 0, 0});
  } else {
    WallpaperSettings.push_back(TWallpaperSetting{result.ID, DefaultWallpaperMode, DefaultWallpaperReserved, 0});
  }
  return result;
}

TPieceRange* TJigsawProject2::FindPieceRange(std::int32_t PictureID) {
  for (auto& range : PieceRanges)
    if (range.ID == PictureID) return &range;
  return nullptr;
}

TEdgeList* TJigsawProject2::EdgeListOf(std::int32_t PictureID) {
  for (auto& list : EdgeLists)
    if (list.ID == PictureID) return &list;
  return nullptr;
}

TMenuExRec& TJigsawProject2::NewMenuEntry(const std::string& Name, const std::string& Caption, TMenuList& Parent,
                                          std::uint8_t Placement, std::int32_t ScriptID, std::int32_t ParentID,
                                          bool Visible) {
  auto entry = std::make_unique<TMenuExRec>();
  entry->ID = FreshMenuID();
  entry->Name = Name;
  entry->Caption = Caption;
  entry->Placement = Placement;
  entry->Script->SetID(ScriptID);
  entry->ParentID = ParentID;
  entry->Visible = Visible ? 1 : 0;
  Parent.push_back(std::move(entry));
  // Entries live behind unique_ptr, so the returned reference stays valid when Parent grows later.
  return *Parent.back();
}

TSkinButtonAction& TJigsawProject2::NewSkinButtonAction() {
  TSkinButtonAction action;
  action.ID = FreshSkinButtonActionID();
  SkinButtonActions.push_back(std::move(action));
  // SkinButtonActions holds values, so this reference can move on the next push_back; use it
  // before adding another action.
  return SkinButtonActions.back();
}

TSkin& TJigsawProject2::NewSkin() {
  auto skin = std::make_unique<TSkin>();
  skin->ID = FreshSkinID();
  Skins.push_back(std::move(skin));
  return *Skins.back();
}

TGridFit TJigsawProject2::FitGrid(std::int32_t Min, std::int32_t Max, std::int32_t W, std::int32_t H,
                                  std::int32_t AW, std::int32_t AH) {
  TGridFit fit;
  // A picture with no width or height gets the default-constructed fit.
  if (W <= 0 || H <= 0) return fit;
  for (;;) {
    // Each round enlarges the cell by a quarter of the base: Scale 0.25 gives Cell 4 and Knob 1,
    // Scale 1 gives Cell 15 and Knob 4.
    fit.Scale += 0.25;
    fit.Cell = RoundHalfEven(15 * fit.Scale);
    fit.Knob = RoundHalfEven(4 * fit.Scale);
    // t is the area's height less one cell and one knob (two knobs when the picture is not wider
    // than tall); m is the smaller of the two ratios, capped at 1, so the picture is never
    // enlarged.
    const double t = H < W ? AH - fit.Cell - fit.Knob : AH - fit.Cell - 2.0 * fit.Knob;
    const double u = AW < W ? double(AW) / W : 1.0;
    const double v = t < H ? t / H : 1.0;
    const double m = std::min(u, v);
    // Two cells are added to each count. At Scale 1 a 300 x 200 picture in a 1000 x 800 area has m
    // 1, so Columns are 300 / 15 + 2 = 22 and Rows 200 / 15 + 2 = 15, 330 cells. The loop stops at
    // the first grid within Max, or one already below Min.
    fit.Columns = std::max(RoundHalfEven(W * m) / fit.Cell, 1) + 2;
    fit.Rows = std::max(RoundHalfEven(H * m) / fit.Cell, 1) + 2;
    const std::int64_t g = std::int64_t(fit.Columns) * fit.Rows;
    // The cell grows every round, so the grid count falls to 9 eventually; the bound is a guard.
    if (!(g > Max && g >= Min) || fit.Scale > 1e6) return fit;
  }
}

std::pair<std::int32_t, std::int32_t> TJigsawProject2::PlayAreaSize() const {
  // The play area comes from the project's own size or from the current skin, as the window style
  // says; any other case gives 0 x 0.
  switch (WindowStyleInfo(WindowStyle).PlayArea) {
    case TPlayAreaSource::pasProject:
      return {PlayAreaWidth, PlayAreaHeight};
    case TPlayAreaSource::pasSkin:
      if (CurrentSkin >= 0 && CurrentSkin < static_cast<std::int32_t>(Skins.size()))
        return {Skins[CurrentSkin]->AreaWidth, Skins[CurrentSkin]->AreaHeight};
      return {0, 0};
    case TPlayAreaSource::pasNone:
      break;
  }
  return {0, 0};
}

void TJigsawProject2::MakePreview() {
  // Emptied first, so a project without a puzzle picture ends with no preview image.
  PreviewPicture = Bitmap32();
  const auto first = std::find_if(Pictures.begin(), Pictures.end(),
                                  [](const auto& p) { return IsPuzzlePictureID(p->ID); });
  if (first == Pictures.end()) return;
  const TBMPData& picture = **first;
  const Bitmap32 full = LoadJpeg(picture.Data.Memory(), static_cast<std::size_t>(picture.Data.Size()), 4096);
  double factor = 1;
  int w = full.Width();
  int h = full.Height();
  // A picture no larger than 64 on either side stays full size; a larger one shrinks in 5% steps
  // until both sides are under 64. For 200 x 100, the factor after 22 steps still gives 64.7.
  // After 23 steps it is 0.3074, giving 61 x 31.
  if (w > 64 || h > 64) {
    do {
      factor *= 0.95;
      w = RoundHalfEven(full.Width() * factor);
      h = RoundHalfEven(full.Height() * factor);
    } while (w >= 64 || h >= 64);
  }
  // A very thin picture could round a side to 0; one pixel is kept.
  w = std::max(w, 1);
  h = std::max(h, 1);
  PreviewPicture.SetSize(w, h);
  // full is const, so the resampler and draw mode are set on a copy.
  Bitmap32 source = full;
  source.Resampler = TResampler::rsBilinear;
  source.DrawMode = TDrawMode::dmOpaque;
  PreviewPicture.Draw(PreviewPicture.BoundsRect(), source.BoundsRect(), source);
  // The preview's grid uses the full-size picture and the project's play area; a picture without a
  // piece range gets 0 x 0.
  if (const TPieceRange* range = FindPieceRange(picture.ID)) {
    const auto [aw, ah] = PlayAreaSize();
    const TGridFit fit = FitGrid(range->PiecesMin, range->PiecesMax, full.Width(), full.Height(), aw, ah);
    PreviewColumns = fit.Columns;
    PreviewRows = fit.Rows;
  } else {
    PreviewColumns = PreviewRows = 0;
  }
}

void TJigsawProject2::MakeSaveData() {
  const TProjectSaveServices& services = ProjectSaveServices();
  if (services.ReduceLibrary) {
    // Only puzzle pictures take part (wallpapers have zero low 16 bits).
    std::vector<std::pair<int, int>> sizes;
    for (const auto& p : Pictures) {
      if ((p->ID & 0xFFFF) == 0) continue;
      const TImageSize size = ReadJpegSize(p->Data.Memory(), static_cast<std::size_t>(p->Data.Size()));
      sizes.emplace_back(size.Width, size.Height);
    }
    // The service's result replaces the library's bytes, and the position is reset so a later read
    // starts at the top.
    TemplateLibrary.Bytes() = services.ReduceLibrary(sizes);
    TemplateLibrary.SetPosition(0);
  }
  if (!services.MakeLayout) return;
  if (PrepareGame) {
    const TBMPData* picture = nullptr;
    // With a single picture it is used whatever its kind, otherwise the first puzzle picture; with
    // none, the saved layout is left as it was.
    if (Pictures.size() == 1) {
      picture = Pictures[0].get();
    } else {
      for (const auto& p : Pictures)
        if (IsPuzzlePictureID(p->ID)) {
          picture = p.get();
          break;
        }
    }
    if (picture) {
      TPreparedGame layout;
      services.MakeLayout(*picture, layout);
      SavedColumns = layout.Columns;
      SavedRows = layout.Rows;
      SavedPieces.Bytes() = std::move(layout.Pieces.Bytes());
      SavedPieces.SetPosition(0);
    }
  }
  // Prepared layouts are made only when none exist, one per piece range marked Prepare whose
  // picture is present, tagged with that picture's ID; a later call keeps them.
  if (PreparedLayouts.empty()) {
    for (const TPieceRange& range : PieceRanges) {
      if (!range.Prepare) continue;
      const auto it = std::find_if(Pictures.begin(), Pictures.end(), [&](const auto& p) { return p->ID == range.ID; });
      if (it == Pictures.end()) continue;
      auto layout = std::make_unique<TPreparedGame>();
      services.MakeLayout(**it, *layout);
      layout->ID = range.ID;
      PreparedLayouts.push_back(std::move(layout));
    }
  }
}

void TJigsawProject2::RemovePuzzlePictures() {
  TBMPData* wallpaper = nullptr;
  // The wallpaper is remembered by pointer because erasing puzzle pictures shifts indexes;
  // WallpaperIndex is moved only when that picture survives.
  if (WallpaperIndex >= 0 && WallpaperIndex < static_cast<std::int32_t>(Pictures.size()))
    wallpaper = Pictures[WallpaperIndex].get();
  std::erase_if(Pictures, [](const auto& p) { return IsPuzzlePictureID(p->ID); });
  if (wallpaper) {
    for (std::size_t i = 0; i < Pictures.size(); ++i)
      if (Pictures[i].get() == wallpaper) WallpaperIndex = static_cast<std::int32_t>(i);
  }
  // FixUp compares against these cached counts, so they must follow the erase.
  CountPictures();
}

void TJigsawProject2::ResetToDefaults() {
  ClearLists();
  Pictures.clear();
  SetName("");
  Tag = 0;
  Splash2().Clear();
  About2().Clear();
  Icon2().Clear();
  for (TVnBGVClass* doc : {&Splash2(), &About2(), &Icon2()}) doc->Width = doc->Height = doc->Extra = 0;
  Language.clear();
  Options = TProjectOptions{TProjectOption::PreviewVisible};
  EdgeShade = 0;
  PreviewSize = 3;
  TemplateLibrary.Clear();
  OutlineColor = GuideColor = clAppWorkSpace;
  GuideMode = 2;
  GuideAlpha = 255;
  HighScoreFile = kDefaultHighScoreFile;
  ThemeBitmaps.Clear();
  SavedColumns = SavedRows = 0;
  SavedPieces.Clear();
  LayoutScale = 4;
  LayoutOption = 7;
  LayoutEffect = 0;
  LayoutColor = 0;
  PictureOrder = TimeLimited = 0;
  TimeLimit = PiecesMin = PiecesMax = 0;
  PrepareGame = 0;
  WindowStyle = 0;
  InterfaceImage.Clear();
  InterfaceReserved = 0;
  PlayAreaLeft = PlayAreaTop = PlayAreaWidth = PlayAreaHeight = PlayAreaReserved = 0;
  DefaultWallpaperMode = DefaultWallpaperReserved = 0;
  Title = kProductName;
  Icon.Clear();
  SoundEnabled = 1;
  WindowPosition = 4;
  WallpaperIndex = SkinIndex = CurrentSkin = 0;
  FixedShapes = 1;
  NoRotation = PieceOption = OutlineMode = 0;
  SoundFormats.Entries.clear();
  for (TActionItem* item : {FStartScript.get(), FExitScript.get(), FWinScript.get()}) {
    item->ClearScripts();
    item->SetCaption("");
  }
  HighScoreEntry = TCustomHighscoreEntryDlg{};
  PreviewColumns = PreviewRows = 0;
  PreviewPicture = Bitmap32();
  FPropertyDocument.clear();
  FStartIndexesGiven = false;
  // ClearLists emptied IdGroups; ten groups numbered 0 to 9 are made afresh.
  for (std::int32_t i = 0; i < 10; ++i) IdGroups.push_back(TIdGroup{i, {}, 0});
  // The default menu, File with Exit under it and Help beside it, gets fresh random IDs; Exit's
  // ParentID points at File.
  TMenuExRec& file = NewMenuEntry("&File", "", Menus, 0, cmd::kNone, 0, true);
  NewMenuEntry("E&xit", "", file.Children, 0, cmd::kExit, file.ID, true);
  NewMenuEntry("&Help", "", Menus, 0, cmd::kNone, 0, true);
  CountPictures();
}

void TJigsawProject2::ApplyExtraImages(const TExtJigsawImages& Images) {
  // An empty set changes nothing; otherwise every puzzle picture is replaced while wallpapers
  // stay.
  if (Images.Count() == 0) return;
  RemovePuzzlePictures();
  for (int k = 0; k < Images.Count(); ++k) {
    const TExtJigsawImage& item = Images.Items(k);
    const bool wallpaper = item.ImgType == TExtJigsawImageType::itWallpaper;
    TBMPData& picture = AddPicture(wallpaper ? 1 : 0, static_cast<std::int32_t>(item.ImageID));
    picture.Name = "Image#" + std::to_string(k);
    if (TPieceRange* range = FindPieceRange(picture.ID)) {
      // Puzzle images get 0 to 24 pieces in place of AddPicture's 0 to 50.
      range->PiecesMin = 0;
      range->PiecesMax = 24;
    }
    item.CopyTo(picture.Data);
  }
  CountPictures();
}

void TJigsawProject2::CountPictures() {
  FWallpaperCount = FPuzzlePictureCount = 0;
  for (const auto& p : Pictures) {
    if (IsWallpaperID(p->ID)) ++FWallpaperCount;
    if (IsPuzzlePictureID(p->ID)) ++FPuzzlePictureCount;
  }
}

void TJigsawProject2::ClearLists() {
  Sounds.clear();
  IdGroups.clear();
  SimpleMenus.clear();
  Menus.clear();
  PieceRanges.clear();
  PreparedLayouts.clear();
  Skins.clear();
  SkinButtons.clear();
  SkinButtonActions.clear();
  WallpaperSettings.clear();
  ActionGroups.clear();
  EdgeLists.clear();
  TimeDisplays.clear();
  FBannerContainers->Clear();
  FBanners->Clear();
}

void TJigsawProject2::FixUp() {
  // 1. The single skin of older projects becomes the first skin.
  if (InterfaceImage.Size() > 0 && Skins.empty()) {
    // The project-level image, play area and kind move into a new skin that lists every skin
    // button and goes first in Skins.
    auto skin = std::make_unique<TSkin>();
    skin->ID = FreshSkinID();
    skin->Kind = WindowStyle;
    skin->Image.Bytes() = InterfaceImage.Bytes();
    skin->Reserved = InterfaceReserved;
    skin->AreaLeft = PlayAreaLeft;
    skin->AreaTop = PlayAreaTop;
    skin->AreaWidth = PlayAreaWidth;
    skin->AreaHeight = PlayAreaHeight;
    skin->AreaReserved = PlayAreaReserved;
    for (const TSkinButton& button : SkinButtons) skin->ButtonIDs.push_back(button.ID);
    Skins.insert(Skins.begin(), std::move(skin));
  }
  // 2. Every wallpaper gets a setting.
  if (FWallpaperCount != static_cast<std::int32_t>(WallpaperSettings.size())) {
    // Runs only when the counts differ, and then appends a setting from the defaults for each
    // wallpaper in Pictures.
    for (const auto& p : Pictures)
      if (IsWallpaperID(p->ID))
        WallpaperSettings.push_back(TWallpaperSetting{p->ID, DefaultWallpaperMode, DefaultWallpaperReserved, 0});
  }
  // 3. Edge lists: a 3 x 3 grid of flat pieces per puzzle picture.
  if (FPuzzlePictureCount != 0 && FPuzzlePictureCount != static_cast<std::int32_t>(EdgeLists.size())) {
    // On a mismatch every edge list is rebuilt, in the order of the puzzle pictures in Pictures.
    EdgeLists.clear();
    for (const auto& p : Pictures) {
      if (!IsPuzzlePictureID(p->ID)) continue;
      // Undecodable: image error. Every byte is decoded, the pixels at an eighth at most.
      LoadJpeg(p->Data.Memory(), static_cast<std::size_t>(p->Data.Size()), 64);
      // 36 zero bytes: nine pieces of four sides each.
      EdgeLists.push_back(TEdgeList{p->ID, std::vector<std::uint8_t>(9 * 4, 0)});
    }
  }
  // 4. Every skin button runs its command unless actions were given.
  if (!SkinButtons.empty() && SkinButtonActions.empty()) {
    for (const TSkinButton& button : SkinButtons) {
      TSkinButtonAction& action = NewSkinButtonAction();
      action.ButtonID = button.ID;
      // The button's Command becomes the action's script ID.
      action.Script->SetID(button.Command);
    }
  }
  // 5. Menu entries without an ID get fresh ones; their children follow.
  std::function<void(TMenuList&)> fixMenus = [&](TMenuList& list) {
    for (auto& entry : list) {
      if (entry->ID == 0) {
        entry->ID = FreshMenuID();
        // Children take the new ID as their ParentID before the recursion fixes their own IDs.
        for (auto& child : entry->Children) child->ParentID = entry->ID;
      }
      fixMenus(entry->Children);
    }
  };
  fixMenus(Menus);
  // 6. Sound formats from the identifiers.
  if (SoundFormats.Entries.empty()) {
    for (const auto& sound : Sounds) {
      // Format 1 goes to IDs below 256 and format 2 when only bits 8 to 15 are set (0x0300
      // qualifies, 0x0301 does not). Any other ID, negative ones included, gets no entry, and
      // Lookup reports 0 for it.
      const auto id = static_cast<std::uint32_t>(sound->ID);
      if (id < 256) SoundFormats.Entries.emplace_back(sound->ID, 1);
      else if ((id & ~0xFF00u) == 0) SoundFormats.Entries.emplace_back(sound->ID, 2);
    }
  }
}

}  // namespace tessellon
