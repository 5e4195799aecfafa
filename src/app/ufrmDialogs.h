#pragma once
// The game's dialog windows. Each is created when needed, run through ExecModal (app/ModalHost.h)
// and freed at once. Captions and texts are the game's own; the widgets are public members named
// by kind, so the main window and the tests can reach them.
#include <cstdint>
#include <functional>
#include <string>
#include <functional>
#include <vector>

#include <QDialog>
#include <QSize>
#include <QString>

#include "data/uExecData.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QFrame;

namespace tessellon::app {

// "Choose Image to Play": the playable pictures by name, a 253 x 253 preview, "Play".
class TfrmChooseBitmap : public QDialog {
  Q_OBJECT
public:
  explicit TfrmChooseBitmap(QWidget* Parent = nullptr);
  // Fills the list (pictures with an identifier below 65536, in order), selects the first and
  // previews it. Not owned.
  void SetProject(TJigsawProject2* Project);
  // Index in the project's Pictures of the selected entry: set by Play and by any ending of the
  // dialog (closing it too); -1 while nothing was selected.
  int BitmapIndex() const { return FBitmapIndex; }
  // Told the index in Pictures of each picture the preview shows.
  std::function<void(int)> OnPreview;

  QLabel* Label1 = nullptr;      // "Bitmap List :"
  QLabel* Label2 = nullptr;      // "Preview :"
  QListWidget* ListBox1 = nullptr;
  QLabel* Image1 = nullptr;      // the preview
  QPushButton* btnPlay = nullptr;

  void done(int Result) override;

  // The preview's side (the picture box is square).
  static constexpr int kPreviewSide = 253;
  // The size a Width x Height picture is shown at in a Box x Box area: pictures larger than the
  // area shrink to fit keeping their proportions, smaller ones keep their size. Never below 1 x 1
  // for a non-empty picture; 0 x 0 for an empty one.
  static QSize OptimalSize(int Width, int Height, int Box);

protected:
  void hideEvent(QHideEvent* Event) override;

private:
  void PreviewRow(int Row);
  void StoreSelection();
  TJigsawProject2* FProject = nullptr;
  std::vector<int> FIndexes;  // list row -> index in Pictures
  int FBitmapIndex = -1;
};

// "Change Difficulty": six piece-count bands.
class TfrmDifficulty : public QDialog {
  Q_OBJECT
public:
  explicit TfrmDifficulty(QWidget* Parent = nullptr);
  // Sets NumPiecesMin/Max and selects the matching item (the selection rules of the game).
  void SetRange(std::int32_t Min, std::int32_t Max);
  // Offers the big choices Allowed (indices into kBigChoices) after the bands, selecting the one of
  // CurrentPieces when it is among them. Call after SetRange.
  void SetBigChoices(const std::vector<int>& Allowed, std::int32_t CurrentPieces);
  std::int32_t NumPiecesMin = 0;
  std::int32_t NumPiecesMax = 24;
  // The pieces of the big choice picked (the range above then stays as it was); 0 for a band.
  std::int32_t BigPieces = 0;

  QLabel* Label1 = nullptr;  // "Change Your Pieces :"
  QComboBox* ComboBox1 = nullptr;
  QPushButton* btnOk = nullptr;      // Accepted
  QPushButton* btnCancel = nullptr;  // Rejected
  // The item a range selects on showing (0 when none matches).
  static int ItemForRange(std::int32_t Min, std::int32_t Max);
  // The range an item stores (items outside 0..5 store nothing).
  static void RangeOfItem(int Item, std::int32_t& Min, std::int32_t& Max);

private:
  void ItemChosen(int Item);
  std::vector<int> FBigChoices;
};

// "You Win!" (also used for the loss): big label, time label, clock panel, "OK" and "Print".
class TfrmWin : public QDialog {
  Q_OBJECT
public:
  explicit TfrmWin(QWidget* Parent = nullptr);
  // The big label's text and point size; it stays centred horizontally in its panel.
  void SetBigLabel(const QString& Text, int PointSize);
  bool PrintRequested = false;  // Print was pressed (the dialog ended with Accepted)

  QLabel* lblYouWin = nullptr;  // big label
  QLabel* lblTime = nullptr;    // "Time To Complete Puzzle :"
  QLabel* pnlClock = nullptr;   // the time text
  QPushButton* btnOk = nullptr;
  QPushButton* btnPrint = nullptr;
};

// "Play": "Play Again ?" with "Play Again" (Accepted) and "Stop" (Rejected).
class TfrmPlayAgain : public QDialog {
  Q_OBJECT
public:
  explicit TfrmPlayAgain(QWidget* Parent = nullptr);
  QLabel* Label1 = nullptr;
  QPushButton* btnPlayAgain = nullptr;
  QPushButton* btnStop = nullptr;
};

// "Next Bitmap": "Continue With Next Bitmap ?".
class TfrmNextBitmap : public QDialog {
  Q_OBJECT
public:
  // Results: "Play Next Bitmap" ends with kNext, "Play Current Bitmap" with kCurrent, "Stop" and
  // closing with QDialog::Rejected.
  static constexpr int kNext = QDialog::Accepted;
  static constexpr int kCurrent = 2;
  explicit TfrmNextBitmap(QWidget* Parent = nullptr);
  QLabel* Label1 = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnCurrent = nullptr;
  QPushButton* btnStop = nullptr;
};

// "Continue Puzzle": asked at the start when the game kept a puzzle in progress. "Continue" (the
// default) ends with QDialog::Accepted, "New game" with kNewGame; closing it otherwise is Rejected
// (nothing chosen: the kept puzzle stays for the next start).
class TfrmContinuePuzzle : public QDialog {
  Q_OBJECT
public:
  static constexpr int kNewGame = 2;
  explicit TfrmContinuePuzzle(QWidget* Parent = nullptr);
  // "Continue your puzzle? <Picture>, <Pieces> pieces, <Time>".
  void SetPuzzle(const QString& Picture, std::int32_t Pieces, const QString& Time);
  QLabel* lblQuestion = nullptr;
  QPushButton* btnContinue = nullptr;
  QPushButton* btnNewGame = nullptr;
};

// "High Score": columns "No" (40), "Name" (250), "Time" (120, centred) and "OK".
class TfmHighScore : public QDialog {
  Q_OBJECT
public:
  explicit TfmHighScore(QWidget* Parent = nullptr);
  struct TRow {
    int Position = 0;
    QString Name;
    QString Time;  // "%.2d:%.2d:%.2d"
  };
  void SetRows(const std::vector<TRow>& Rows);
  QTreeWidget* ListView1 = nullptr;
  QPushButton* btnOk = nullptr;
};

// "Best Top Ten": "Enter Your Name :", a name of at most 30 characters, "OK".
class TfmBestTopTen : public QDialog {
  Q_OBJECT
public:
  explicit TfmBestTopTen(QWidget* Parent = nullptr);
  QString Name() const;
  void SetName(const QString& Name);
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  // Says which typed characters the table cannot keep (hidden until then).
  QLabel* lblNote = nullptr;
  QPushButton* btnOk = nullptr;
};

// "Creating Pieces Data...": borderless, shown without blocking while pieces are built. SetText and
// SetPercent repaint at once, because the main loop does not run while pieces are built.
class TfrmProgressInfo : public QDialog {
  Q_OBJECT
public:
  explicit TfrmProgressInfo(QWidget* Parent = nullptr);
  void SetText(const QString& Text);
  void SetPercent(int Percent);  // 0..100
  // Shows "Cancel", which calls OnCancel. The window then blocks input to the others, and SetPercent
  // lets the event loop run so the button can be pressed while the work goes on.
  void SetCancellable(std::function<void()> OnCancel);
  QLabel* lblInfo = nullptr;     // "Building ..."
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* btnCancel = nullptr;  // hidden unless cancellable

private:
  // Paints Widget now; lets the window system map the window first if it is not on screen yet.
  void PaintNow(QWidget* Widget);
};

// "About": title "Tessellon", a tagline, "Jigsaw Tessellon", "Tessellon for :" and the platforms,
// an image (hidden here) and "OK". Escape or a click on the image closes it while Tag is 0.
class TfrmAbout : public QDialog {
  Q_OBJECT
public:
  explicit TfrmAbout(QWidget* Parent = nullptr);
  int Tag = 0;
  QLabel* lblTitle = nullptr;
  QLabel* lblTagline = nullptr;
  QLabel* lblProduct = nullptr;
  QLabel* lblPlatformsCaption = nullptr;
  QLabel* lblPlatforms = nullptr;
  QLabel* Image1 = nullptr;
  QFrame* pnlBottom = nullptr;
  QPushButton* btnOk = nullptr;

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
};

// "%.2d:%.2d:%.2d" of a number of seconds (hours, minutes, seconds); hours are not capped
// (360000 -> "100:00:00"). A negative count is the same text with a leading "-".
QString FormatTime(std::int32_t Seconds);

}  // namespace tessellon::app
