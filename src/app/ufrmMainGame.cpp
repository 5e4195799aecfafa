// The game flow of the main window: which picture is played, setting a game up, win and loss,
// high scores, play again, saving and opening games, printing.
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <future>
#include <optional>
#include <system_error>

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include "app/ModalHost.h"
#include "app/QtPlatform.h"
#include "app/uVnBGVFormPlayer.h"
#include "app/ufrmDialogs.h"
#include "app/ufrmHTML.h"
#include "app/ufrmMain.h"
#include "core/Dialogs.h"
#include "core/ImageCodecs.h"
#include "data/uScriptAction.h"
#include "data/uWindowStyles.h"
#include "present/uHTML.h"
#include "gui/uVnGraphicEngine.h"
#include "jigsaw/uVnBigGames.h"
#include "jigsaw/uVnDifficulty.h"
#include "services/uVnConfig.h"

namespace tessellon::app {

namespace {

QImage ImageOf(const Bitmap32& Bitmap) {
  if (Bitmap.Empty()) return {};
  QImage view(reinterpret_cast<const uchar*>(Bitmap.Bits()), Bitmap.Width(), Bitmap.Height(), Bitmap.Width() * 4,
              QImage::Format_ARGB32);
  return view.copy();
}

}  // namespace

TRect FitPictureToPage(int PageW, int PageH, int W, int H) {
  if (W <= 0 || H <= 0 || PageW <= 0 || PageH <= 0) return {0, 0, 0, 0};
  if (static_cast<double>(PageW) / PageH >= static_cast<double>(W) / H) {
    const int drawn = RoundHalfEven(static_cast<double>(PageH) * W / H);
    const int left = (PageW - drawn) / 2;
    return {left, 0, left + drawn, PageH};
  }
  const int drawn = RoundHalfEven(static_cast<double>(PageW) * H / W);
  const int top = (PageH - drawn) / 2;
  return {0, top, PageW, top + drawn};
}

// --- Pictures -----------------------------------------------------------------------------------

void TfrmMain::RebuildPlayable() {
  FPlayable.clear();
  if (!FProject) return;
  for (const auto& p : FProject->Pictures)
    if (p && p->ID < 65536 && p->ID >= 0) FPlayable.push_back(p.get());
}

int TfrmMain::PlayableToIndex(int Position) const {
  if (Position < 0 || Position >= static_cast<int>(FPlayable.size())) return -1;
  return IndexOfPicture(FPlayable[static_cast<std::size_t>(Position)]->ID);
}

int TfrmMain::IndexOfPicture(std::int32_t ID) const {
  if (!FProject) return -1;
  for (std::size_t i = 0; i < FProject->Pictures.size(); ++i)
    if (FProject->Pictures[i] && FProject->Pictures[i]->ID == ID) return static_cast<int>(i);
  return -1;
}

int TfrmMain::ChoosePicture() {
  if (!FProject || FPlayable.empty()) return -1;
  const int count = static_cast<int>(FPlayable.size());
  switch (FProject->PictureOrder) {
    case 0: {
      if (count == 1) return PlayableToIndex(0);
      TfrmChooseBitmap dialog(this);
      dialog.OnPreview = [this](int Index) { StartEarlyDecode(Index); };
      dialog.SetProject(FProject.get());
      const int result = ExecModal(dialog);
      if (result == QDialog::Accepted || Creating()) return dialog.BitmapIndex();
      DropEarlyDecode();
      return -1;
    }
    case 1:
      if (FSequenceIndex >= count || FSequenceIndex < 0) FSequenceIndex = 0;
      return PlayableToIndex(FSequenceIndex);
    case 2: return PlayableToIndex(StandardFunc().RandomInt(count));
    default: return -1;
  }
}

int TfrmMain::StartNewGame() {
  // A project without any picture ends here, before anything is chosen.
  if (FProject && FProject->Pictures.empty()) {
    SetupGame(false, nullptr, -1);
    return -1;
  }
  const int previousIndex = FPictureIndex;
  const int i = ChoosePicture();
  // A big game's build may be cancelled: the game in progress then comes back.
  std::optional<TJigsawFile> current;
  if (i != -1 && BigChoiceOf(i) > 0) current = SnapshotGame();
  FPictureIndex = i;
  // The chooser may have been ended by the program's end.
  if (i == -1 || Ending()) {
    DropEarlyDecode();
    return -1;
  }
  EndGame();
  PlayPicture(i);
  if (FBuildCancelled && !Ending()) BringBackGame(current, previousIndex);
  return i;
}

void TfrmMain::BringBackGame(std::optional<TJigsawFile>& Snapshot, int PictureIndex) {
  FSetupFailed = false;
  if (Snapshot) {
    EndGame();
    PlayPicture(PictureIndex, &*Snapshot);
  } else {
    ClearStatus();
  }
}

bool TfrmMain::PlayPicture(int PictureIndex, TJigsawFile* Saved) {
  FPictureIndex = PictureIndex;
  // The window stays mapped while the next game is built (unmapping it makes window managers place
  // it anew); the progress window covers the build.
  if (PictureIndex != -1) SetupGame(Saved != nullptr, Saved, PictureIndex);
  if (Ending()) return false;
  HidePageForGame();
  // The first game is built before the window is first shown.
  if (!Creating() || isVisible()) show();
  if (FApplication->Board()) FApplication->Start();
  // A new game saves at its first join.
  FGameInProgress = FApplication->Board() != nullptr;
  FAutosaveThrottle.Reset();
  FAutosaveTimer->stop();
  FocusPlayArea();
  return true;
}

void TfrmMain::FocusPlayArea() {
  // The board's keys (mark all, clear marks, Esc) go to the paint box.
  if (auto* widget = dynamic_cast<QWidget*>(GraphicEngine().ClientControl())) widget->setFocus();
}

void TfrmMain::SetupGame(bool FromSave, TJigsawFile* Saved, int PictureIndex) {
  try {
    RebuildContextMenu();
    const QString title = FromCp1252(FProject->Title);
    QApplication::setApplicationDisplayName(title);
    setWindowTitle(title);
    ApplyPlacement(FProject->WindowPosition);
    ApplyIcon();
    if (FProject->Pictures.empty()) {
      MessageDlg("Project doesn't contain any bitmap.", TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
      TerminateProgram();
      return;
    }
    ApplyTheme();
    FSkinIndex = FProject->SkinIndex;
    ApplyWindowStyle();
    FBuildCancelled = false;
    LoadPicture(PictureIndex, FromSave ? Saved : nullptr);
    // A saved game brings its own grid; a new one is big when the player chose so for the picture.
    FApplication->TargetPieces = FromSave ? 0 : BigChoiceOf(FPictureIndex);
    if (FromSave) {
      FApplication->SavedGame = Saved;
      FApplication->CheatCount = Saved ? Saved->CheatCount : 0;
    } else {
      FApplication->SavedGame = nullptr;
      if (FProject->SavedColumns == 0 && FProject->SavedRows == 0) {
        FApplication->DifficultyIndex = GetDifficultyIndex(FPictureID);
      } else {
        // The answer does not change the game that follows.
        MessageDlg("Project contains saved game data. Play saved game?", TMsgDlgType::mtInformation,
                   TMsgDlgButtons::mbYesNo);
      }
    }
    FApplication->OnTick = [this](TObject*) { ApplicationTick(); };
    // The board takes the play area as it is now.
    FApplication->BoardRect = TRect{0, 0, 0, 0};
    FApplication->NewGame();
    FApplication->SavedGame = nullptr;
    if (StatusPanels[0]) StatusPanels[0]->setText(FromCp1252(FApplication->PictureName));
    if (TVnJigsawBoard* board = FApplication->Board())
      StatusPanels[1]->setText(QString("%1 pieces").arg(board->Columns * board->Rows));
    // Setting up a game frees more than it keeps (decoded pictures, work images, the chooser's
    // thumbnails on other threads); hand that back to the system rather than hold it for the game.
    malloc_trim(0);
  } catch (const EProgressCancelled&) {
    // Nothing was built; the caller goes back to what was there before.
    FSetupFailed = true;
    FBuildCancelled = true;
    FApplication->SavedGame = nullptr;
    FApplication->CloseGame();
    malloc_trim(0);
  } catch (const EStreamError& e) {
    FSetupFailed = true;
    // A saved game that does not fit is the file's fault, not the project's.
    if (FromSave) {
      ShowError(e);
      return;
    }
    GraphicEngine().Clear(clAppWorkSpace);
    MessageDlg("Project doesn't contain valid data.", TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
    TerminateProgram();
  } catch (const std::exception& e) {
    FSetupFailed = true;
    ShowError(e);
  }
}

void TfrmMain::LoadPicture(int PictureIndex, const TJigsawFile* Saved) {
  auto& pictures = FProject->Pictures;
  TBMPData* data = nullptr;
  if (pictures.size() == 1) data = pictures[0].get();
  else if (PictureIndex >= 0 && static_cast<std::size_t>(PictureIndex) < pictures.size())
    data = pictures[static_cast<std::size_t>(PictureIndex)].get();
  if (!data) throw EListError("List index out of bounds (" + std::to_string(PictureIndex) + ")");
  // A picture larger than any play area is decoded smaller: the board shows it fitted anyway. A big
  // game cuts the picture at its own size, so it is decoded at the size the big game was made of:
  // a saved game whose grid is not the band's is a big one.
  int limit = TVnJigsawApplication::kMaxPictureSide;
  if (Saved) {
    if (Saved->Columns > 0 && Saved->Rows > 0) {
      const TImageSize full =
          ReadJpegSize(data->Data.Memory(), static_cast<std::size_t>(std::max<std::int64_t>(data->Data.Size(), 0)));
      const TImageSize normal = JpegDecodedSize(full, TVnJigsawApplication::kMaxPictureSide);
      TVnJigsawPieceCollection& pc = FApplication->PieceCollection();
      const std::uint8_t difficulty = pc.Difficulty;
      pc.SetDifficulty(Saved->Difficulty);
      const TVnJigsawPieceCollection::TFit band = pc.ComputeFit(normal.Width, normal.Height);
      pc.SetDifficulty(difficulty);
      const bool bandGrid = band.SizeSet >= 0 && band.Width / pc.Sizes[band.SizeSet].first == Saved->Columns &&
                            band.Height / pc.Sizes[band.SizeSet].second == Saved->Rows;
      if (!bandGrid) limit = TVnJigsawApplication::kMaxBigPictureSide;
    }
  } else if (BigChoiceOf(PictureIndex) > 0) {
    limit = TVnJigsawApplication::kMaxBigPictureSide;
  }
  // The application keeps the only copy: one picture-sized buffer less to fill before the first
  // frame. The window takes it back when the game ends.
  FPicture = Bitmap32();
  bool decoded = false;
  // The chooser's early decode is at the usual size.
  if (limit == TVnJigsawApplication::kMaxPictureSide && FEarlyPicture.Source == data && FEarlyPicture.Result.valid()) {
    try {
      FApplication->Picture = FEarlyPicture.Result.get();
      decoded = true;
      data->Data.SetPosition(data->Data.Size());  // where reading it would have left it
    } catch (...) {
      // Decoded again below, which reports the error where it always did.
    }
  }
  DropEarlyDecode();
  if (!decoded) {
    data->Data.SetPosition(0);
    FApplication->Picture = LoadJpeg(data->Data, -1, limit);
  }
  FPictureID = data->ID;
  FApplication->PictureName = data->Name;
}

void TfrmMain::StartEarlyDecode(int PictureIndex) {
  DropEarlyDecode();  // waits for the one before, if it still runs
  if (!FProject || PictureIndex < 0 || static_cast<std::size_t>(PictureIndex) >= FProject->Pictures.size()) return;
  const TBMPData* data = FProject->Pictures[static_cast<std::size_t>(PictureIndex)].get();
  if (!data) return;
  const std::uint8_t* bytes = data->Data.Memory();
  const std::size_t size = data->Data.Bytes().size();
  try {
    FEarlyPicture.Result = std::async(std::launch::async, [bytes, size] {
      return LoadJpeg(bytes, size, TVnJigsawApplication::kMaxPictureSide);
    });
    FEarlyPicture.Source = data;
  } catch (const std::system_error&) {
    DropEarlyDecode();  // no thread: the picture is decoded when it is played
  }
}

const Bitmap32& TfrmMain::Picture() const {
  return FApplication && !FApplication->Picture.Empty() ? FApplication->Picture : FPicture;
}

std::uint8_t TfrmMain::GetDifficultyIndex(std::int32_t PictureID) const {
  if (FProject->PieceRanges.empty()) return DifficultyOfProjectRange(FProject->PiecesMin, FProject->PiecesMax);
  const TPieceRange* range = nullptr;
  for (const TPieceRange& r : FProject->PieceRanges)
    if (r.ID == PictureID) {
      range = &r;
      break;
    }
  if (!range) return 0;
  return DifficultyOfPictureRange(range->PiecesMin, range->PiecesMax);
}

std::vector<int> TfrmMain::AllowedBigChoices(int PictureIndex) const {
  if (!FProject || PictureIndex < 0 || static_cast<std::size_t>(PictureIndex) >= FProject->Pictures.size()) return {};
  const TBMPData* data = FProject->Pictures[static_cast<std::size_t>(PictureIndex)].get();
  if (!data) return {};
  TImageSize full;
  try {
    full = ReadJpegSize(data->Data.Memory(), static_cast<std::size_t>(std::max<std::int64_t>(data->Data.Size(), 0)));
  } catch (const std::exception&) {
    return {};
  }
  const TImageSize big = JpegDecodedSize(full, TVnJigsawApplication::kMaxBigPictureSide);
  return BigChoicesFor(FApplication->PieceCollection(), big.Width, big.Height);
}

std::int32_t TfrmMain::BigChoiceOf(int PictureIndex) const {
  if (!FProject || PictureIndex < 0 || static_cast<std::size_t>(PictureIndex) >= FProject->Pictures.size()) return 0;
  const TBMPData* data = FProject->Pictures[static_cast<std::size_t>(PictureIndex)].get();
  if (!data) return 0;
  const std::int32_t pieces = ReadBigChoice(AppConfig(), FProjectHash, data->ID);
  if (pieces <= 0) return 0;
  // A choice the picture no longer allows (another library, say) plays the band.
  for (const int choice : AllowedBigChoices(PictureIndex))
    if (kBigChoices[static_cast<std::size_t>(choice)].Pieces == pieces) return pieces;
  return 0;
}

std::optional<TJigsawFile> TfrmMain::SnapshotGame() const {
  std::optional<TJigsawFile> current;
  if (!FApplication->Board() || FPictureIndex < 0) return current;
  try {
    current.emplace();
    DescribeGame(*current);
    TMemoryStream ignored;
    current->SaveToStream(ignored);
    current->SetPieces(nullptr);
    current->SetKeepRecords(true);
  } catch (const std::exception&) {
    current.reset();
  }
  return current;
}

void TfrmMain::PlayPictureNumber(TScriptParameter* Parameter) {
  if (!Parameter || Parameter->Count() < 1 || Parameter->Items(0).Kind != kScriptParamInteger) return;
  const TScriptParam& p = Parameter->Items(0);
  std::int32_t n = 0;
  std::memcpy(&n, p.Data.data(), std::min<std::size_t>(p.Data.size(), sizeof n));
  FSequenceIndex = n;
  const int i = PlayableToIndex(n);
  const bool valid = i >= 0 && FProject && i < static_cast<int>(FProject->Pictures.size());
  // A big game's build may be cancelled: the game in progress then comes back, as from the menu.
  std::optional<TJigsawFile> current;
  const int previousIndex = FPictureIndex;
  if (valid && BigChoiceOf(i) > 0) current = SnapshotGame();
  EndGame();
  if (!valid) {
    MessageDlg("Invalid picture index.", TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
    return;
  }
  const bool played = PlayPicture(i);
  if (FBuildCancelled && !Ending()) {
    BringBackGame(current, previousIndex);
    return;
  }
  if (played) FClosePageAfterCommand = true;
}

void TfrmMain::EndGame() {
  FGameInProgress = false;
  FPlayerName.clear();
  if (!FApplication) return;
  if (!FApplication->Picture.Empty()) FPicture = std::move(FApplication->Picture);
  FApplication->CloseGame();
}

// --- Progress and clock ---------------------------------------------------------------------------

void TfrmMain::ApplicationProgress(TProgressStage Stage, std::uint8_t Percent, const std::string& Text) {
  switch (Stage) {
    case TProgressStage::psStarting:
      // A project with a splash animation shows it instead of the progress window.
      if (FProject && FProject->Splash2().Items().Count() > 0) {
        FProgressPlayer->SetDocument(&FProject->Splash2());
        FProgressPlayer->Play();
        break;
      }
      if (!FProgress) FProgress = new TfrmProgressInfo(this);
      // A big game's build can be cancelled; the window then blocks the others while it shows.
      if (FApplication->ProgressCancellable()) FProgress->SetCancellable([this] { FApplication->CancelProgress(); });
      FProgress->SetText(FromCp1252(Text));
      FProgress->SetPercent(0);
      FProgress->show();
      FProgressShownMs = 0;
      break;
    case TProgressStage::psRunning:
      if (FProgress) {
        // Shown about 30 times a second, smooth without slowing the build: each showing is a paint
        // and a trip to the window system, which for a game of a few dozen pieces cost more than
        // cutting them.
        const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
        if (now - FProgressShownMs < 33 && Percent < 100) break;
        FProgressShownMs = now;
        FProgress->SetText(FromCp1252(Text));
        FProgress->SetPercent(Percent > 100 ? 100 : Percent);
      }
      break;
    case TProgressStage::psEnding:
      if (FProgress) {
        FProgress->close();
        FProgress->deleteLater();
        FProgress = nullptr;
      } else {
        FProgressPlayer->Stop();
      }
      break;
  }
}

void TfrmMain::ApplicationTick() {
  if (!Running()) return;
  const QString time = FormatTime(FApplication->GameTime());
  DrawTimeDisplays(ToCp1252(time));
  StatusPanels[2]->setText(time);
  if (FProject && FProject->WindowStyle == wsFullScreenToolbar && FClockItem) FClockItem->setText(time);
}

// --- Win and loss ---------------------------------------------------------------------------------

void TfrmMain::GameWon() {
  // A finished puzzle is not offered again.
  FGameInProgress = false;
  DeleteAutosave();
  // The time of the win is the time scored, however long the dialogs stay open.
  FApplication->GameTimer().SetEnabled(false);
  FApplication->SetShowPicture(true);
  if (!FGameOverTimer->isActive()) FGameOverTimer->start();
}

void TfrmMain::GameOver() {
  FGameOverTimer->stop();
  StatusPanels[2]->clear();
  if (!FProject) return;
  FBigPreviousBest = -1;
  FBigNewBest = false;
  if (FApplication->BigGame()) {
    // The high-score file has four levels and no place for a big game: its best time per picture
    // and size is ours, kept at once.
    const TVnJigsawBoard* board = FApplication->Board();
    const std::int32_t pieces = board ? board->Columns * board->Rows : 0;
    FBigPreviousBest = ReadBigBestTime(AppConfig(), FProjectHash, FPictureID, pieces);
    if (FApplication->CheatCount == 0 && pieces > 0) {
      FBigNewBest = RecordBigBestTime(AppConfig(), FProjectHash, FPictureID, pieces, FApplication->TimeTaken());
      if (FBigNewBest) AppConfig().Save();
    }
  } else if (FApplication->CheatCount == 0) {
    CheckHighScore();
  }
  if (Destroyed()) return;
  bool scriptHandled = false;
  TActionItem& win = FProject->WinScript();
  const std::int32_t firstID = win.ScriptCount() > 0 ? win.Scripts(0)->ID() : 0;
  if (win.ScriptCount() > 0 && firstID != 0 && firstID != cmd::kPlayAgainMarker) {
    RunWinScript();
    scriptHandled = true;
  } else {
    ShowWinDialog(FLevel);
  }
  if (Destroyed()) return;
  FApplication->CheatCount = 0;
  // The finished game is over: closing the window no longer asks.
  if (FApplication->State() == kGameRunning) FApplication->Stop();
  if (scriptHandled) return;
  if (FProject->PictureOrder == 1) {
    if (FSequenceIndex < static_cast<int>(FPlayable.size())) {
      TfrmNextBitmap dialog(this);
      const int result = ExecModal(dialog);
      if (result == TfrmNextBitmap::kNext) {
        ++FSequenceIndex;
        StartNewGame();
      } else if (result == TfrmNextBitmap::kCurrent) {
        StartNewGame();
      } else {
        FSequenceIndex = 0;
        ClearStatus();
        FNoConfirmClose = true;
        close();
      }
    } else {
      AskPlayAgain("No more image to play. Play again from first image?");
    }
  } else if (win.ScriptCount() > 0 && firstID == cmd::kPlayAgainMarker) {
    AskPlayAgain("Play again?");
  }
}

void TfrmMain::CheckHighScore() {
  std::int32_t lo = FProject->PiecesMin, hi = FProject->PiecesMax;
  if (FProject->PiecesMin == -1) {
    lo = hi = -1;
    if (FPictureIndex >= 0 && static_cast<std::size_t>(FPictureIndex) < FProject->Pictures.size()) {
      if (const TPieceRange* r = FProject->FindPieceRange(FProject->Pictures[static_cast<std::size_t>(FPictureIndex)]->ID)) {
        lo = r->PiecesMin;
        hi = r->PiecesMax;
      }
    }
  }
  std::uint8_t level = 0;
  const bool eligible = HighScoreLevelOfRange(lo, hi, level);
  FLevel = eligible ? level : 0;
  if (!eligible) return;
  std::int32_t position = -1;
  // A count-down clock shows the time left; the score is the time taken.
  const std::int32_t time = FApplication->TimeTaken();
  if (!FHighScore->IsHighScore(FLevel, time, position) || FProject->Options.Has(TProjectOption::NoHighScores)) return;
  const TCustomHighscoreEntryDlg& entry = FProject->HighScoreEntry;
  bool pageShown = false;
  if (entry.HighScorePageEnabled) {
    const std::string path =
        html::ResolvePath(FromCp1252(entry.HighScorePage).toStdString(), GetBaseFolder(FEmbedded));
    const std::optional<std::string> name =
        ShowHighScorePage(path, entry.HighScorePageWidth, entry.HighScorePageHeight, &pageShown);
    if (name) {
      FPlayerName = *name;
      FHighScore->Add({FPlayerName, time, FLevel});
    }
  }
  // Without the page, or when pages cannot be shown here, the name is asked in the dialog.
  if (!pageShown) {
    TfmBestTopTen dialog(this);
    dialog.SetName(FromCp1252(FPlayerName));
    ExecModal(dialog);
    FPlayerName = ToCp1252(dialog.Name());
    FHighScore->Add({FPlayerName, time, FLevel});
  }
  // Kept at once: a logout or a crash later must not cost the score.
  SaveHighScores();
  if (FProject->HighScoreEntry.ShowHighScoresAfterEntry) ShowHighScoreTable(FLevel);
}

void TfrmMain::ShowWinDialog(std::uint8_t Level) {
  TfrmWin win(this);
  const QString t = FormatTime(FApplication->TimeTaken());
  const std::int32_t n = FApplication->CheatCount;
  const TVnJigsawBoard* board = FApplication->Board();
  const std::int32_t all = board ? board->Columns * board->Rows : -1;
  if (n == 0) {
    win.setWindowTitle("Win");
    win.SetBigLabel("You Win!", 36);
  } else if (n == all) {
    win.setWindowTitle("Auto solve complete");
    win.SetBigLabel("Auto solve complete", 20);
  } else {
    win.setWindowTitle("Win with cheat");
    win.SetBigLabel(QString("You win but you cheat %1X").arg(n), 16);
  }
  win.lblTime->setText("Time to complete puzzle: ");
  win.pnlClock->setText(t);
  const bool big = FApplication->BigGame();
  if (big && all > 0) {
    QString best;
    if (FBigNewBest)
      best = FBigPreviousBest >= 0 ? QString("A new best time for %1 pieces! (was %2)").arg(all).arg(FormatTime(FBigPreviousBest))
                                   : QString("Your first time for %1 pieces of this picture.").arg(all);
    else if (FBigPreviousBest >= 0)
      best = QString("Best time for %1 pieces: %2").arg(all).arg(FormatTime(FBigPreviousBest));
    if (!best.isEmpty()) win.lblTime->setText(best + "\nTime to complete puzzle: ");
  }
  ExecModal(win);
  if (win.PrintRequested) PrintPicture();
  // A big game has no place in the high-score table.
  if (!big && !FProject->Options.Has(TProjectOption::NoHighScores)) ShowHighScoreTable(Level);
}

void TfrmMain::ShowHighScoreTable(std::uint8_t Level) {
  TfmHighScore table(this);
  std::vector<TfmHighScore::TRow> rows;
  for (int position = 0; position < THighScore::kPlaces; ++position) {
    const THighScoreData entry = FHighScore->Entry(Level, position);
    if (entry.Time == -1) continue;
    rows.push_back({position + 1, FromCp1252(entry.Name), FormatTime(entry.Time)});
  }
  table.SetRows(rows);
  ExecModal(table);
}

void TfrmMain::GameLost() {
  if (Destroyed() || !FProject) return;
  {
    TfrmWin lose(this);
    lose.setWindowTitle("Lose");
    lose.SetBigLabel("You Lose!", 36);
    lose.lblTime->setText("Your estimated time to solve:");
    lose.pnlClock->setText(FormatTime(FProject->TimeLimit));
    lose.btnPrint->hide();
    ExecModal(lose);
  }
  StatusPanels[2]->clear();
  TfrmPlayAgain again(this);
  if (ExecModal(again) == QDialog::Accepted) {
    StartNewGame();
  } else {
    ClearStatus();
    FNoConfirmClose = true;
    close();
  }
}

void TfrmMain::AskPlayAgain(const std::string& Message) {
  const TModalResult answer = MessageDlg(Message, TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo);
  FSequenceIndex = 0;
  if (answer == TModalResult::mrYes) {
    StartNewGame();
  } else {
    ClearStatus();
    FNoConfirmClose = true;
    close();
  }
}

void TfrmMain::ClearStatus() {
  if (GraphicEngine().ClientControl()) GraphicEngine().Clear(clBtnFace);
  StatusPanels[0]->clear();
  StatusPanels[1]->clear();
}

void TfrmMain::ChangeDifficulty() {
  if (!FProject) return;
  TPauseScope pause(*FApplication);
  std::int32_t lo = FProject->PiecesMin, hi = FProject->PiecesMax;
  TPieceRange* range = nullptr;
  if (FPictureIndex >= 0 && static_cast<std::size_t>(FPictureIndex) < FProject->Pictures.size())
    range = FProject->FindPieceRange(FProject->Pictures[static_cast<std::size_t>(FPictureIndex)]->ID);
  if (range) {
    lo = range->PiecesMin;
    hi = range->PiecesMax;
  }
  TfrmDifficulty dialog(this);
  dialog.SetRange(lo, hi);
  const std::int32_t pictureID = FPictureIndex >= 0 && static_cast<std::size_t>(FPictureIndex) < FProject->Pictures.size()
                                     ? FProject->Pictures[static_cast<std::size_t>(FPictureIndex)]->ID
                                     : -1;
  const std::int32_t bigBefore = BigChoiceOf(FPictureIndex);
  if (pictureID >= 0) dialog.SetBigChoices(AllowedBigChoices(FPictureIndex), bigBefore);
  if (ExecModal(dialog) != QDialog::Accepted) return;
  if (dialog.BigPieces > 0) {
    // The player's own choice, kept in our settings; the project and its ranges stay as they are.
    // The game in progress comes back when the big one's build is cancelled.
    std::optional<TJigsawFile> current = SnapshotGame();
    const int currentIndex = FPictureIndex;
    WriteBigChoice(AppConfig(), FProjectHash, pictureID, dialog.BigPieces);
    pause.Dismiss();
    EndGame();
    PlayPicture(FPictureIndex);
    if (!FBuildCancelled || Ending()) return;
    WriteBigChoice(AppConfig(), FProjectHash, pictureID, bigBefore);
    BringBackGame(current, currentIndex);
    return;
  }
  if (pictureID >= 0) WriteBigChoice(AppConfig(), FProjectHash, pictureID, 0);
  FProject->PiecesMin = dialog.NumPiecesMin;
  FProject->PiecesMax = dialog.NumPiecesMax;
  if (range) {
    range->PiecesMin = dialog.NumPiecesMin;
    range->PiecesMax = dialog.NumPiecesMax;
  } else if (!FProject->PieceRanges.empty() && FPictureIndex >= 0 &&
             static_cast<std::size_t>(FPictureIndex) < FProject->Pictures.size()) {
    // Once a project has per-picture ranges, a picture without one (a picture added to a made
    // game, say) is always played in the smallest band: it gets a range of its own, or the
    // player's choice would change nothing.
    FProject->PieceRanges.push_back(
        {FProject->Pictures[static_cast<std::size_t>(FPictureIndex)]->ID, dialog.NumPiecesMin, dialog.NumPiecesMax, 0, 0});
  }
  // The paused game ends here; the next one runs by itself.
  pause.Dismiss();
  EndGame();
  PlayPicture(FPictureIndex);
}

// --- Saved games ----------------------------------------------------------------------------------

QString TfrmMain::DialogFolder(const char* Key) {
  // Our own setting, kept as the file system's bytes.
  const QString last = QString::fromStdString(AppConfig().ReadString(Key, ""));
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  return QString::fromStdString(StandardFunc().GetDocumentsFolder(this));
}

void TfrmMain::RememberFolder(const char* Key, const QString& File) {
  const QString folder = QFileInfo(File).absolutePath();
  if (!folder.isEmpty()) AppConfig().WriteString(Key, folder.toStdString());
}

void TfrmMain::tbxSaveClick() {
  TVnJigsawBoard* board = FApplication->Board();
  if (!board) return;
  TPauseScope pause(*FApplication);
  TFileDialogRequest request;
  request.Save = true;
  request.Title = "Save Jigsaw Data";
  request.Filter = "Jigsaw Saved Data (*.jsw)|*.jsw";
  request.DefaultSuffix = "jsw";
  request.Directory = DialogFolder(kSavedGamesFolderKey);
  const auto answer = AskFileName(request);
  if (!answer) return;
  RememberFolder(kSavedGamesFolderKey, answer->FileName);
  const std::string name = ToCp1252(answer->FileName);
  try {
    TJigsawFile file;
    DescribeGame(file);
    file.SaveToFile(answer->FileName.toStdString());
    MessageDlg("Game is successfully saved into file " + name, TMsgDlgType::mtInformation, TMsgDlgButtons::mbOK);
  } catch (const EWriteError&) {
    MessageDlg("Write Stream Error", TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
  } catch (const EStreamError&) {
    MessageDlg("Unable to save game", TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

void TfrmMain::DescribeGame(TJigsawFile& File) const {
  const TVnJigsawBoard* board = FApplication->Board();
  File.Columns = board ? board->Columns : 0;
  File.Rows = board ? board->Rows : 0;
  File.VersionStamp = FSaveVersion;
  File.GameTime = FApplication->GameTime();
  File.ExeName = FExePath;
  File.PictureID = FPictureID;
  File.Difficulty = FApplication->DifficultyIndex;
  File.CheatCount = static_cast<std::uint16_t>(FApplication->CheatCount);
  File.SetPieces(board ? &board->Pieces : nullptr);
}

void TfrmMain::tbxOpenFromProjectClick() {
  TPauseScope pause(*FApplication);
  TFileDialogRequest request;
  request.Title = "Open Jigsaw Saved Data";
  request.Filter = "Jigsaw Saved Data (*.jsw)|*.jsw";
  request.Directory = DialogFolder(kSavedGamesFolderKey);
  const auto answer = AskFileName(request);
  if (!answer) {
    FClosePageAfterCommand = false;
    return;
  }
  RememberFolder(kSavedGamesFolderKey, answer->FileName);
  const std::string file = answer->FileName.toStdString();
  if (!std::filesystem::exists(file)) {
    MessageDlg("File " + ToCp1252(answer->FileName) + " not found.", TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
    return;
  }
  try {
    FClosePageAfterCommand = true;
    LoadSavedGame(file);
  } catch (const EJigsawFileError& e) {
    MessageDlg(std::string(e.what()) + "\n\"" + ToCp1252(answer->FileName) +
                   "\" is damaged or is not a saved game. The game in progress goes on.",
               TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
  } catch (const std::exception& e) {
    // A broken or foreign file is reported, and the game that was running goes on, rather than
    // ending the command silently.
    ShowError(e);
  }
}

bool TfrmMain::LoadSavedGame(const std::string& FileName) {
  TJigsawFile saved;
  saved.LoadFromFile(FileName);
  const int i = IndexOfPicture(saved.PictureID);
  if (i == -1) {
    MessageDlg("Unable to load JSW file. " + FileName + " was not generated by this application or" +
                   " image used for jigsaw pieces and/or total pieces have changed. This may lead to incorrect result.",
               TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
    if (FPageWindow && FPageWindow->isVisible()) {
      FClosePageAfterCommand = false;
      FPageWindow->activateWindow();
    }
    return false;
  }
  // The game in progress is kept as a saved game would keep it: if the file turns out not to
  // fit this project only when its game is built, that game comes back.
  std::optional<TJigsawFile> current = SnapshotGame();
  const int currentIndex = FPictureIndex;
  const std::int32_t cheats = FApplication->CheatCount;
  FApplication->CheatCount = saved.CheatCount;
  EndGame();
  FSetupFailed = false;
  const bool played = PlayPicture(i, &saved);
  if (!FSetupFailed || !current || Ending()) return played;
  FSetupFailed = false;
  EndGame();
  FApplication->CheatCount = cheats;
  PlayPicture(currentIndex, &*current);
  return false;
}

// --- Printing -------------------------------------------------------------------------------------

void TfrmMain::PrintPicture() {
  try {
    const QImage picture = ImageOf(Picture());
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(kPrintJobTitle);
    if (!FPrintToFile.isEmpty()) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(FPrintToFile);
    } else {
      QPrintDialog dialog(&printer, this);
      if (ExecModal(dialog) != QDialog::Accepted) return;
    }
    QPainter painter;
    if (!painter.begin(&printer)) throw EVnError("Printing could not start");
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const TRect r = FitPictureToPage(page.width(), page.height(), picture.width(), picture.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (r.Right > r.Left && r.Bottom > r.Top)
      painter.drawImage(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), picture);
    painter.end();
  } catch (const std::exception& e) {
    MessageDlg(e.what(), TMsgDlgType::mtInformation, TMsgDlgButtons::mbOK);
  }
}

}  // namespace tessellon::app
