#include "jigsaw/uVnJigsawApplication.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "core/Arena.h"
#include "core/ImageCodecs.h"
#include "gui/uVnGraphicEngine.h"
#include "jigsaw/uVnDifficulty.h"
#include "jigsaw/uVnJigsawSprites.h"
#include "services/uVnConfig.h"

namespace tessellon {

namespace {

constexpr const char* kSource = "shared\\jigsaw\\uVnJigsawApplication";

[[noreturn]] void Fail(const std::string& Message, int Line) {
  throw EJigsawAssertion(Message + " (" + kSource + ", line " + std::to_string(Line) + ")");
}

std::string Normalised(const std::string& S) {
  std::size_t b = 0, e = S.size();
  while (b < e && std::isspace(static_cast<unsigned char>(S[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(S[e - 1]))) --e;
  std::string out = S.substr(b, e - b);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

struct TVnCustomJigsawApplication::TPreparedBackground {
  const TBMPData* Source = nullptr;
  int Width = 0, Height = 0;
  std::uint8_t Style = 0;
  // Written by the thread, read after the join.
  bool Ready = false;
  Bitmap32 Decoded, Frame, Composed;
  std::thread Worker;
  ~TPreparedBackground() {
    if (Worker.joinable()) Worker.join();
  }
  void Take() {
    if (Worker.joinable()) Worker.join();
  }
};

TPoint BigTableSize(int BoardW, int BoardH, int PictureW, int PictureH) {
  if (BoardW <= 0 || BoardH <= 0) return {std::max(BoardW, 0), std::max(BoardH, 0)};
  // The smallest growth g with the picture inside the table and PictureW x PictureH <= share of
  // (g BoardW) x (g BoardH).
  const double fit = std::max(static_cast<double>(PictureW) / BoardW, static_cast<double>(PictureH) / BoardH);
  const double share = std::sqrt(static_cast<double>(PictureW) * PictureH / (kTablePictureShare * BoardW * BoardH));
  const double g = std::max({1.0, fit, share});
  // Bounded like any bitmap side, so positions and sums stay well inside int.
  return {static_cast<int>(std::min<double>(std::ceil(BoardW * g), kMaxBitmapSide)),
          static_cast<int>(std::min<double>(std::ceil(BoardH * g), kMaxBitmapSide))};
}

TVnCustomJigsawApplication::TVnCustomJigsawApplication()
    : FPieceCollection(std::make_unique<TVnJigsawPieceCollection>()),
      FPacker(std::make_unique<TRLE>()),
      FGameTimer(std::make_unique<TVnThreadTimer>()) {
  FGameTimer->SetInterval(1000);
  FGameTimer->SetEnabled(false);
  FGameTimer->SetOnTimer([this](TObject*) { OnSecond(); });
}

TVnCustomJigsawApplication::~TVnCustomJigsawApplication() {
  FGameTimer.reset();
  Timer().SetEnabled(false);
  FreeObjectsOnce();
}

void TVnCustomJigsawApplication::AfterConstruction() {
  TVnCustomGamesApplication::AfterConstruction();
  CloseGame();
}

void TVnCustomJigsawApplication::CreateObjects() {
  TVnCustomGamesApplication::CreateObjects();
  FGuideImage = nullptr;
  GuideMode = kGuideColor;
  GuideColor = 0x3F3F3F;
  GuideAlpha = 255;
  FWorkspace = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
}

void TVnCustomJigsawApplication::FreeObjects() {
  TVnCustomGamesApplication::FreeObjects();
  FBoard = nullptr;
  FBackground = nullptr;
  FBackgroundShape = nullptr;
  FGuideImage = nullptr;
  FGuidePending = false;
  FPreviewForm = nullptr;
  FPreviewImage = nullptr;
  FWorkspace.reset();
}

int TVnCustomJigsawApplication::ClientWidth() const { return ClientArea() ? ClientArea()->ClientWidth() : 0; }
int TVnCustomJigsawApplication::ClientHeight() const { return ClientArea() ? ClientArea()->ClientHeight() : 0; }

std::string TVnCustomJigsawApplication::Translate(const std::string& Key) const {
  if (!FJigsawProject) return Key;
  const std::string key = Normalised(Key);
  for (const std::string& line : FJigsawProject->Language) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (Normalised(line.substr(0, eq)) == key) return line.substr(eq + 1);
  }
  return Key;
}

// --- Project and game set-up -------------------------------------------------------------------

void TVnCustomJigsawApplication::SetProject(TVnCustomProject* Project) {
  TVnCustomGamesApplication::SetProject(Project);
  auto* project = dynamic_cast<TJigsawProject2*>(Project);
  if (!project || project == FJigsawProject) return;
  FJigsawProject = project;
  FPieceCollection->OutlineMode = project->OutlineMode != 0;
  FPieceCollection->OutlineColor = project->OutlineColor;
  FPieceCollection->EdgeShade = static_cast<std::uint8_t>(std::clamp(project->EdgeShade, 0, 10));
  project->TemplateLibrary.SetPosition(0);
  FPieceCollection->LoadFromStream(project->TemplateLibrary);
  if (!ClientArea()) Fail("Setting project need client area", 476);
  FTimeLimited = project->TimeLimited != 0;
  FTimeLimit = project->TimeLimit;
  if (FTimeLimited) FGameTime = project->TimeLimit;
}

void TVnCustomJigsawApplication::SetObjectProperty(const std::string& LowerName, TComponent* Value) {
  // A project that goes away is forgotten here as well as in the base.
  if (LowerName == "project" && !Value) FJigsawProject = nullptr;
  TVnCustomGamesApplication::SetObjectProperty(LowerName, Value);
}

void TVnCustomJigsawApplication::NewGame() {
  if (!ClientArea()) Fail("Client Area not defined", 535);
  LoadSounds();
  TJigsawProject2* project = FJigsawProject;
  if (project) {
    FTimeLimited = project->TimeLimited != 0;
    FTimeLimit = project->TimeLimit;
    if (FTimeLimited) FGameTime = project->TimeLimit;
  }
  if (BoardRect.Right == 0 && BoardRect.Left == 0) BoardRect = TRect{0, 0, ClientWidth(), ClientHeight()};
  if (project) {
    FNoRotation = project->NoRotation != 0;
    SetSoundOn(project->SoundEnabled != 0);
  }
  if (SavedGame) {
    FRestoring = true;
    DifficultyIndex = SavedGame->Difficulty;
    // A saved clock is taken as far as it makes sense: a count-down with time left (never more
    // than the limit), a count-up from zero; either way short of the clock's end.
    if (!FTimeLimited) FGameTime = std::clamp(SavedGame->GameTime, 0, kMaxGameTime);
    else if (FTimeLimit > 0) FGameTime = std::clamp(SavedGame->GameTime, 1, FTimeLimit);
  }
  FWorkspace->SetSize(ClientWidth(), ClientHeight());
  // The background takes the second core while this one cuts the pieces.
  if (project) PrepareBackground();
  try {
    CreatePieces();
  } catch (...) {
    FPreparedBackground.reset();  // the thread reads the project's bytes: it ends first
    throw;
  }
  if (project) {
    CreateBackground();
    GuideColor = project->GuideColor;
    GuideMode = project->GuideMode;
    GuideAlpha = project->GuideAlpha;
    // A hidden guide (the usual start) is drawn when it is first shown: two picture-sized images
    // and the outline of every piece less before the first frame. Its place in the layers is
    // taken now.
    if (project->Options.Has(TProjectOption::GuideVisible)) {
      FGuidePending = false;
      BuildGuide();
      FGuideImage->SetVisible(true);
    } else {
      if (!FGuideImage) FGuideImage = NewGuideImage();
      FGuideImage->SetVisible(false);
      FGuidePending = true;
      ArrangeLayers();
    }
  }
  CreateBoard();
  TVnCustomGamesApplication::NewGame();
}

void TVnCustomJigsawApplication::LoadSounds() {
  ClearSoundEvents();
  if (!FJigsawProject) return;
  const TJigsawProject2& project = *FJigsawProject;
  for (const auto& sound : project.Sounds) {
    if (!sound) continue;
    for (const TSoundRole& role : kSoundRoles) {
      if (role.Group >= project.IdGroups.size()) continue;
      const auto& ids = project.IdGroups[role.Group].Values;
      if (ids.empty() || ids.front() != sound->ID) continue;
      LoadSoundEvent(role.Event, sound->Data, project.SoundFormats.Lookup(sound->ID));
      if (role.Event == kSoundMusic) SetMusicEvent(kSoundMusic);
    }
  }
}

void TVnCustomJigsawApplication::FreePieces() { FPieces.clear(); }

void TVnCustomJigsawApplication::ArrangeLayers() {
  // Index 0 of a control is its topmost child: each one sent to the back goes below the others.
  // What lies under the board may have changed.
  if (FBoard) FBoard->ForgetUnder();
  if (FBoard) FBoard->SendToBack();
  if (FGuideImage) FGuideImage->SendToBack();
  if (FBackground) FBackground->SendToBack();
  if (FBackgroundShape) FBackgroundShape->SendToBack();
}

TPoint TVnCustomJigsawApplication::TablePictureOrigin() const {
  const TVnJigsawPieceCollection& pc = *FPieceCollection;
  // The board's own table: a game of the bands plays on the board, which a resize of the window
  // changes after the game was made.
  const TPoint table = FBoard ? TPoint{FBoard->TableWidth(), FBoard->TableHeight()} : FTableSize;
  return {(table.X - pc.GridWidth()) / 2, (table.Y - pc.GridHeight()) / 2};
}

void TVnCustomJigsawApplication::CreatePieces() {
  if (Picture.Width() <= 0) Fail("Bitmap not spesified", 620);
  FBigGame = false;
  FTableSize = {0, 0};
  // A big game takes long enough to be worth a cancel; the bands' games are over in a blink.
  const std::size_t expected = TargetPieces > 0 ? static_cast<std::size_t>(TargetPieces)
                               : FRestoring && SavedGame ? SavedGame->Records.size() : 0;
  FProgressCancellable = expected >= static_cast<std::size_t>(kBigChoices.front().Pieces / 2);
  ProgressBegin(Translate("Creating pieces"));
  TVnJigsawPieceCollection& pc = *FPieceCollection;
  try {
    pc.SetDifficulty(DifficultyIndex);
    // The pieces are cut from the fitted picture: the collection borrows the picture to fit it
    // rather than keeping a copy of its own.
    std::swap(pc.Picture, Picture);
    try {
      if (FRestoring && SavedGame) {
        FBigGame = FitSavedGrid(pc, SavedGame->Records, SavedGame->Columns, SavedGame->Rows);
      } else {
        pc.TargetPieces = TargetPieces;
        pc.FitPicture();
        FBigGame = TargetPieces > 0;
      }
    } catch (...) {
      std::swap(pc.Picture, Picture);
      pc.Picture = Bitmap32();
      throw;
    }
    std::swap(pc.Picture, Picture);
    pc.Picture = Bitmap32();
    if (FJigsawProject) pc.EdgeShade = static_cast<std::uint8_t>(std::clamp(FJigsawProject->EdgeShade, 0, 10));
    const int columns = pc.Columns();
    const int rows = pc.Rows();
    const std::size_t total = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);

    // The pieces' sprites and shadows go to the arena: a few huge pages instead of thousands of
    // first-touch faults, and the memory of the last game reused. Not the progress display's
    // buffers, which outlive the pieces. Each piece's image is cut just before its sprites are
    // made, into one work image: a game never holds the images of all its pieces.
    std::optional<TArenaScope> arena(std::in_place);
    if (FRestoring) {
      if (!SavedGame || SavedGame->Records.size() < total)
        throw EVnError("The saved game does not match the picture's grid");
      std::vector<std::array<std::int32_t, 6>> sides(total);
      for (std::size_t i = 0; i < total; ++i) {
        const TJigsawArrayData& s = SavedGame->Records[i];
        if (s.HomeX < -kMaxBitmapSide || s.HomeX > kMaxBitmapSide || s.HomeY < -kMaxBitmapSide ||
            s.HomeY > kMaxBitmapSide)
          throw EVnError("The saved game does not match the picture's grid");
        sides[i] = {s.LeftSide, s.TopSide, s.RightSide, s.BottomSide, s.HomeX, s.HomeY};
      }
      pc.PieceItems.clear();
      pc.RestorePieces(sides, false);
    } else {
      pc.BuildPieces(false);
    }
    // Thousands of pieces: the arena's pages are faulted in beside the cutting (core/Arena.h).
    if (FBigGame) Arena::Reserve(EstimatePieceBytes(pc, false));
    arena.reset();

    FreePieces();
    FPieces.resize(static_cast<std::size_t>(rows));
    TSpriteOptions options;
    options.NoRotation = FNoRotation;
    options.EdgeShade = pc.EdgeShade;
    options.BlendOntoCleared = true;
    const int boardW = BoardRect.Right - BoardRect.Left;
    const int boardH = BoardRect.Bottom - BoardRect.Top;
    // A big game's pieces need more room than the board: they are scattered over a larger table.
    FTableSize = FBigGame ? BigTableSize(boardW, boardH, pc.GridWidth(), pc.GridHeight()) : TPoint{boardW, boardH};
    std::size_t pos = 0;
    Bitmap32 work;
    for (int r = 0; r < rows; ++r) {
      auto& row = FPieces[static_cast<std::size_t>(r)];
      row.resize(static_cast<std::size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        TVnPuzzlePieceItem& item = pc.PieceItems[pos];
        pc.RenderItem(pos, work);
        std::swap(work, item.Image);
        arena.emplace();
        try {
          row[static_cast<std::size_t>(c)] = MakeGamePiece(pc, item, c, r,
                                                           FRestoring ? &SavedGame->Records[pos] : nullptr,
                                                           FNoRotation, FTableSize.X, FTableSize.Y, options);
        } catch (...) {
          arena.reset();
          std::swap(work, item.Image);
          throw;
        }
        arena.reset();
        std::swap(work, item.Image);
        ++pos;
        ProgressStep(std::to_string(pos) + " " + Translate("of") + " " + std::to_string(total),
                     static_cast<std::uint8_t>(RoundHalfEven(static_cast<double>(pos) / static_cast<double>(total) * 100.0)));
      }
    }
  } catch (...) {
    // Nothing half-built stays: no pieces, no layout, no fitted picture for a guide to be made of.
    FreePieces();
    pc.PieceItems.clear();
    pc.FittedPicture = Bitmap32();
    pc.SizeSet = -1;
    FBigGame = false;
    FTableSize = {0, 0};
    FProgressCancellable = false;
    ProgressEnd(Translate("Finish"));
    throw;
  }
  FProgressCancellable = false;
  ProgressEnd(Translate("Finish"));
}

const TBMPData* TVnCustomJigsawApplication::Wallpaper(std::uint8_t& Style) const {
  Style = kDrawStretch;
  if (!FJigsawProject) return nullptr;
  const auto& pictures = FJigsawProject->Pictures;
  const std::int32_t index = FJigsawProject->WallpaperIndex;
  if (index < 0 || static_cast<std::size_t>(index) >= pictures.size() || !pictures[static_cast<std::size_t>(index)] ||
      !IsWallpaperID(pictures[static_cast<std::size_t>(index)]->ID))
    return nullptr;
  const TBMPData* wallpaper = pictures[static_cast<std::size_t>(index)].get();
  for (const TWallpaperSetting& s : FJigsawProject->WallpaperSettings)
    if (s.ID == wallpaper->ID) {
      if (s.Mode >= kDrawTopLeft && s.Mode <= kDrawStretch) Style = static_cast<std::uint8_t>(s.Mode);
      break;
    }
  return wallpaper;
}

void TVnCustomJigsawApplication::PrepareBackground() {
  FPreparedBackground.reset();
  std::uint8_t style = kDrawStretch;
  const TBMPData* wallpaper = Wallpaper(style);
  if (!wallpaper) return;
  const std::uint8_t* bytes = wallpaper->Data.Memory();
  const auto size = static_cast<std::size_t>(wallpaper->Data.Size());
  // Only a JPEG (the header check of the frames' loader); anything else loads as before.
  if (size < 10) return;
  std::string marker(reinterpret_cast<const char*>(bytes) + 6, 4);
  for (char& c : marker) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (marker != "jfif" && marker != "exif") return;
  auto job = std::make_unique<TPreparedBackground>();
  job->Source = wallpaper;
  job->Width = ClientWidth();
  job->Height = ClientHeight();
  job->Style = style;
  if (job->Width <= 0 || job->Height <= 0) return;
  TPreparedBackground* j = job.get();
  try {
    j->Worker = std::thread([j, bytes, size] {
      try {
        j->Decoded = LoadJpeg(bytes, size);
        // The frame as the image's first step copies it: opaque, stretched with Lanczos.
        j->Frame.Resampler = TResampler::rsLanczos;
        j->Frame.CopyPixelsFrom(j->Decoded);
        j->Composed.SetSize(j->Width, j->Height);
        ComposeAnimationPicture(j->Composed, j->Frame, j->Style);
        j->Ready = true;
      } catch (...) {
        // The usual path decodes again and reports the error where it always did.
      }
    });
  } catch (const std::system_error&) {
    return;  // no thread: the background is made the usual way
  }
  FPreparedBackground = std::move(job);
}

void TVnCustomJigsawApplication::CreateBackground() {
  if (FBackground) FBackground->Free();
  if (FBackgroundShape) FBackgroundShape->Free();
  FBackground = nullptr;
  FBackgroundShape = nullptr;
  std::unique_ptr<TPreparedBackground> prepared = std::move(FPreparedBackground);
  if (prepared) prepared->Take();
  std::uint8_t style = kDrawStretch;
  if (TBMPData* wallpaper = const_cast<TBMPData*>(Wallpaper(style))) {
    auto* image = TVnGUIObject::Create<TVnGUIAnimatedImage>(*FWorkspace);
    FBackground = image;
    image->SetDrawStyle(style);
    if (prepared && prepared->Ready && prepared->Source == wallpaper && prepared->Style == style &&
        prepared->Width == ClientWidth() && prepared->Height == ClientHeight()) {
      image->Frames().LoadDecoded(std::move(prepared->Decoded));
      image->AdoptPrepared(std::move(prepared->Frame), std::move(prepared->Composed));
    } else {
      TMemoryStream data;
      wallpaper->Data.SetPosition(0);
      data.CopyFrom(wallpaper->Data, 0);
      data.SetPosition(0);
      // The picture is always a JPEG file; the header check finds its marker.
      image->Frames().LoadFromStream(data, true);
    }
    image->SetSize(ClientWidth(), ClientHeight());
    image->MoveTo(0, 0);
  } else {
    auto* shape = TVnGUIObject::Create<TVnGUIShapeControl>(*FWorkspace);
    FBackgroundShape = shape;
    shape->BackgroundColor = kBackgroundGrey;
    shape->SetSize(ClientWidth(), ClientHeight());
    shape->MoveTo(0, 0);
  }
  ArrangeLayers();
}

TVnGUIAnimatedImage* TVnCustomJigsawApplication::NewGuideImage() {
  auto* image = TVnGUIObject::Create<TVnGUIAnimatedImage>(*FWorkspace);
  // Shown whole wherever the view puts it; at the plain view that is 1:1.
  image->SetOwnPictureSize(true);
  return image;
}

void TVnCustomJigsawApplication::BuildGuide() {
  if (!FGuideImage) FGuideImage = NewGuideImage();
  const TVnJigsawPieceCollection& pc = *FPieceCollection;
  const Bitmap32& fitted = pc.FittedPicture;
  const int w = fitted.Width();
  const int h = fitted.Height();
  FGuideImage->SetSize(w, h);
  Bitmap32& guide = FGuideImage->Picture();
  guide.SetSize(w, h);
  guide.Clear(0);
  FGuideImage->SetAlpha(GuideAlpha);

  Bitmap32 source;
  source.SetSize(w, h);
  source.Clear(0);
  switch (GuideMode) {
    case kGuideColor: source.Clear(WinColorToColor32(GuideColor)); break;
    case kGuideGreyPicture:
      for (int y = 0; y < h; ++y) {
        const TColor32* in = fitted.ScanLine(y);
        TColor32* out = source.ScanLine(y);
        for (int x = 0; x < w; ++x) {
          const TColor32 p = in[x];
          if (p == 0) continue;
          const std::uint32_t s = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
          out[x] = 0xFF000000u | (s << 16) | (s << 8) | s;
        }
      }
      break;
    case kGuidePicture: source = fitted; break;
    default: break;
  }
  Bitmap32 work;
  for (const TVnPuzzlePieceItem& item : pc.PieceItems) {
    pc.RenderPiece(source, work, item.TopTemplate, item.RightTemplate, item.BottomTemplate, item.LeftTemplate,
                   item.HomeX, item.HomeY);
    guide.Draw(item.HomeX, item.HomeY, work);
  }
  FGuideImage->PictureChanged();
  ArrangeLayers();
  PlaceGuide();
}

void TVnCustomJigsawApplication::CreateBoard() {
  auto* board = TVnGUIObject::Create<TVnJigsawBoard>(*FWorkspace);
  FBoard = board;
  const TVnJigsawPieceCollection& pc = *FPieceCollection;
  // The pieces' sprites and shadows are handed to the board rather than copied, so the game
  // holds them once and the first frame does not wait for a copy. The application's pieces keep
  // their places and sides.
  std::vector<TPieceImages> images;
  images.reserve(static_cast<std::size_t>(pc.Columns()) * pc.Rows());
  for (auto& row : FPieces)
    for (auto& p : row) {
      images.push_back(std::move(static_cast<TPieceImages&>(*p)));
      static_cast<TPieceImages&>(*p) = TPieceImages();
    }
  board->SetPieces(FPieces, pc.Columns(), pc.Rows());
  std::size_t i = 0;
  for (std::size_t r = 0; r < FPieces.size() && r < board->Pieces.size(); ++r)
    for (std::size_t c = 0; c < FPieces[r].size() && c < board->Pieces[r].size(); ++c, ++i) {
      // The board's own copy keeps the size of its shadows, which the empty images above lack.
      const std::int32_t shadowPixels = images[i].ShadowPixels;
      static_cast<TPieceImages&>(*board->Pieces[r][c]) = std::move(images[i]);
      board->Pieces[r][c]->ShadowPixels = shadowPixels;
    }
  if (!FBigGame) {
    // A screen with more pixels than the game's shows the pieces enlarged: where the picture has
    // the detail, their insides come from it at the screen's size. A big game keeps its picture
    // at its own size, so there is nothing to gain there.
    const int factor = GraphicEngine().DeviceFactor();
    if (factor > 1) board->SetDetail(pc.FittedPicture, pc.DetailedPicture(Picture, factor), factor);
  }
  board->SetSize(BoardRect.Right - BoardRect.Left, BoardRect.Bottom - BoardRect.Top);
  board->SetPosition({BoardRect.Left, BoardRect.Top});
  // The guide goes where the view shows the picture's home, from the first fit on.
  board->OnViewChanged = [this](TObject*) { PlaceGuide(); };
  if (FBigGame) {
    // The pieces lie on a table larger than the screen: the game starts showing all of it.
    board->SetTableSize(FTableSize.X, FTableSize.Y);
    // Solved, the picture lies on its home under the guide, not in the table's corner.
    board->HomeOrigin = TablePictureOrigin();
    board->ZoomToFit();
  }
  if (FJigsawProject) board->EdgeShade = static_cast<std::uint8_t>(std::clamp(FJigsawProject->EdgeShade, 0, 10));
  board->CellWidth = pc.Columns() ? pc.GridWidth() / pc.Columns() : 0;
  board->CellHeight = pc.Rows() ? pc.GridHeight() / pc.Rows() : 0;
  board->NoRotation = FNoRotation;
  board->DragMode = !(FJigsawProject && FJigsawProject->Options.Has(TProjectOption::DragModeOff));
  board->OnWin = [this](TObject* Sender) {
    if (OnWin) OnWin(Sender);
  };
  board->OnJoin = [this](TObject* Sender) {
    if (OnJoin) OnJoin(Sender);
  };
  board->SetVisible(true);
  ArrangeLayers();
  PlaceGuide();
}

// --- Running -----------------------------------------------------------------------------------

void TVnCustomJigsawApplication::Start() {
  FToolbarShown = false;
  try {
    PlaceGuide();
    if (FBackground) FBackground->SetSize(ClientWidth(), ClientHeight());
    if (FBackgroundShape) FBackgroundShape->SetSize(ClientWidth(), ClientHeight());
    TVnCustomGamesApplication::Start();
    FShowPicture = false;
    SetEdgesOnly(false);
    FGameTimer->SetEnabled(true);

    const int s = FJigsawProject ? FJigsawProject->PreviewSize : 3;
    if (FPreviewForm) FPreviewForm->Free();
    auto* form = TVnGUIObject::Create<TVnGUIForm>(*FWorkspace);
    FPreviewForm = form;
    form->SetApplication(this);
    form->SetCaption("Preview");
    form->SetVisible(FJigsawProject && FJigsawProject->Options.Has(TProjectOption::PreviewVisible));
    form->SetPosition({20, 20});
    // Tenths of the picture, but never more than a third of the play area either way: a large
    // photograph would otherwise cover the board with its close button out of reach.
    int iw = RoundHalfEven(Picture.Width() * s * 0.1), ih = RoundHalfEven(Picture.Height() * s * 0.1);
    const int maxW = ClientWidth() / 3 - 8, maxH = ClientHeight() / 3 - 36;
    if (iw > 0 && ih > 0 && maxW > 0 && maxH > 0 && (iw > maxW || ih > maxH)) {
      const double scale = std::min(static_cast<double>(maxW) / iw, static_cast<double>(maxH) / ih);
      iw = std::max(1, static_cast<int>(iw * scale));
      ih = std::max(1, static_cast<int>(ih * scale));
    }
    form->SetSize(iw + 8, ih + 36);
    auto* image = TVnGUIObject::Create<TVnGUIImage>(*form);
    FPreviewImage = image;
    image->SetApplication(this);
    image->SetPosition({4, 31});
    image->SetSize(form->Width() - 8, form->Height() - 36);
    // Stretched once into a picture of the preview's size: it looks the same as the whole picture
    // stretched at every repaint, without a second full-size copy or the resampling each time. On
    // a scaled screen, of the size it takes there: the image stretches it back into its place.
    {
      Bitmap32& shown = image->Picture();
      const int k = GraphicEngine().DeviceFactor();
      shown.SetSize(image->Width() * k, image->Height() * k);
      StretchCopy(shown, Picture, Picture.Resampler);
      shown.CopyDrawSettings(Picture);
    }
    image->SetStretch(true);
    form->BringToFront();
    FWorkspace->SetEnabled(true);
    FWorkspace->Refresh();
    FWorkspace->Activate();
  } catch (...) {
    if (ClientArea()) ClientArea()->Invalidate();
    throw;
  }
  if (ClientArea()) ClientArea()->Invalidate();
}

void TVnCustomJigsawApplication::Pause() {
  TVnCustomGamesApplication::Pause();
  FGameTimer->SetEnabled(false);
  if (FPreviewForm && FPreviewForm->Visible()) {
    FPreviewForm->HideForm();
    FPreviewHidden = true;
  }
  if (FBoard) FBoard->PauseLayer();
}

void TVnCustomJigsawApplication::Resume() {
  TVnCustomGamesApplication::Resume();
  if (FPreviewHidden) {
    if (FPreviewForm) FPreviewForm->ShowForm();
    FPreviewHidden = false;
  }
  if (FBoard) FBoard->ResumeLayer();
  FGameTimer->SetEnabled(true);
}

void TVnCustomJigsawApplication::Stop() {
  TVnCustomGamesApplication::Stop();
  FGameTime = 0;
  FShowPicture = true;
  FGameTimer->SetEnabled(false);
}

void TVnCustomJigsawApplication::CloseGame() {
  TVnCustomGamesApplication::CloseGame();
  Stop();
  Picture.SetSize(0, 0);
  BoardRect = TRect{0, 0, 0, 0};
  FRestoring = false;
  FBigGame = false;
  FTableSize = {0, 0};
  FTimeLimited = false;
  SavedGame = nullptr;
  FPreparedBackground.reset();
  FreePieces();
  if (FGuideImage) FGuideImage->Free();
  if (FBoard) FBoard->Free();
  FGuideImage = nullptr;
  FGuidePending = false;
  FBoard = nullptr;
  if (FWorkspace) FWorkspace->Clear();
  FBackground = nullptr;
  FBackgroundShape = nullptr;
  FPreviewForm = nullptr;
  FPreviewImage = nullptr;
  FPreviewHidden = false;
  CheatCount = 0;
}

void TVnCustomJigsawApplication::OnSecond() {
  // The clock stops at its ends rather than overflow.
  if (FTimeLimited) {
    if (FGameTime > -kMaxGameTime) --FGameTime;
  } else if (FGameTime < kMaxGameTime) {
    ++FGameTime;
  }
  if (!FBoard || FBoard->LayerState() != kLayerRunning) return;
  if (OnTick) OnTick(this);
  if (FGameTime != 0) return;
  StopSounds();
  FBoard->ResetLayer();
  SendGameMessage(kGameMessageCommand, kCmdPlaySoundOnce, kSoundTimeOut);
  FShowPicture = true;
  FGameTime = 0;
  if (OnLose) OnLose(this);
}

void TVnCustomJigsawApplication::Tick() {
  if (FHideCountdown > 0) {
    --FHideCountdown;
    if (FHideCountdown == 0) {
      if (OnHideToolbar) OnHideToolbar(this);
      FToolbarShown = false;
      FShowCountdown = 0;
    }
  } else if (FShowCountdown > 0) {
    --FShowCountdown;
    FToolbarShown = true;
    if (FShowCountdown == 0 && OnShowToolbar) OnShowToolbar(this);
  }
}

void TVnCustomJigsawApplication::HandleMessage(std::uint32_t Number, std::int32_t& P1, std::int32_t& P2) {
  if (Number == kGameMessageMouseMove) {
    if (P2 < kToolbarStrip) {
      if (FHideCountdown > 0) FHideCountdown = kToolbarDelayTicks;
      else FShowCountdown = kToolbarDelayTicks;
    } else if (FToolbarShown && FHideCountdown <= 0) {
      FHideCountdown = kToolbarDelayTicks;
    }
  }
  // A puzzle finished with the help of solve commands earns no win music.
  if (Number == kGameMessageCommand && P1 == kCmdPlaySoundRepeated && P2 == kSoundWin && CheatCount > 0) return;
  TVnCustomGamesApplication::HandleMessage(Number, P1, P2);
}

void TVnCustomJigsawApplication::EnsureGuide() {
  if (!FGuidePending || !FGuideImage) return;
  FGuidePending = false;
  const bool visible = FGuideImage->Visible();
  BuildGuide();
  FGuideImage->SetVisible(visible);
}

TRect TVnCustomJigsawApplication::GuideRect() const {
  if (!FGuideImage) return {};
  const int w = FGuideImage->Picture().Width(), h = FGuideImage->Picture().Height();
  if (!FBoard) {
    // Before the board exists: the client's centre, where the board will show it.
    const int x = (ClientWidth() - w) / 2, y = (ClientHeight() - h) / 2;
    return {x, y, x + w, y + h};
  }
  const TPoint home = TablePictureOrigin();
  return FBoard->View().ScreenRect({home.X, home.Y, home.X + w, home.Y + h}).Offset(FBoard->Left(), FBoard->Top());
}

void TVnCustomJigsawApplication::PlaceGuide() {
  if (!FGuideImage || FGuideImage->Picture().Empty()) return;
  const TRect r = GuideRect();
  if (r == FGuideImage->GetBoundsRect()) return;
  // Only the place and the stretch change: the guide's pictures stay as they were drawn.
  FGuideImage->SetSize(r.Width(), r.Height());
  FGuideImage->MoveTo(r.Left, r.Top);
  // The board's image of what lies under lifted pieces showed the guide where it was.
  if (FBoard) FBoard->ForgetUnder();
}

bool TVnCustomJigsawApplication::ToggleGuide() {
  EnsureGuide();
  if (!FGuideImage) return false;
  FGuideImage->SetVisible(!FGuideImage->Visible());
  if (FBoard) FBoard->ForgetUnder();
  return FGuideImage->Visible();
}

void TVnCustomJigsawApplication::SetEdgesOnly(bool On) {
  if (On == FEdgesOnly || !FBoard || FBoard->LayerState() != kLayerRunning) return;
  FEdgesOnly = On;
  const int rows = FBoard->Rows;
  const int columns = FBoard->Columns;
  for (int r = 1; r <= rows - 2; ++r)
    for (int c = 1; c <= columns - 2; ++c) {
      if (static_cast<std::size_t>(r) >= FBoard->Pieces.size()) continue;
      auto& row = FBoard->Pieces[static_cast<std::size_t>(r)];
      if (static_cast<std::size_t>(c) >= row.size() || !row[static_cast<std::size_t>(c)]) continue;
      TPiece& p = *row[static_cast<std::size_t>(c)];
      if (!p.Joined) p.Visible = On ? 0 : 1;
    }
  FBoard->ForgetUnder();
  FWorkspace->Refresh();
}

}  // namespace tessellon
