/*
 * Builds the game's small dialogs in code: picking a picture with a preview, difficulty, win, play
 * again, next picture, continue, high scores, name entry, progress and about. Each constructor
 * makes its widgets and layouts; callers fill them through setters, run them, and read public
 * fields or the result code afterwards. Shared helpers make centred button boxes and bold fonts,
 * and FormatTime turns seconds into hh:mm:ss text. The progress window repaints itself by hand
 * because it is updated while the event loop does not run.
 */
#include "app/ufrmDialogs.h"

#include <algorithm>
#include <cstdlib>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QResizeEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "app/QtPlatform.h"
#include "core/Bitmap32.h"
#include "core/Errors.h"
#include "core/ImageCodecs.h"
#include "jigsaw/uVnDifficulty.h"

namespace tessellon::app {

namespace {

// The button is parented to the box and returned so the caller can make it the default or connect
// it.
QPushButton* AddButton(QDialogButtonBox* Box, const QString& Caption, QDialogButtonBox::ButtonRole Role) {
  auto* button = new QPushButton(Caption, Box);
  Box->addButton(button, Role);
  return button;
}

// Keeps the game's captions while letting the platform order the buttons.
QDialogButtonBox* MakeButtonBox(QWidget* Parent) {
  auto* box = new QDialogButtonBox(Parent);
  box->setCenterButtons(true);
  return box;
}

// PointSize 0 keeps the base font's size.
QFont BoldFont(const QFont& Base, int PointSize = 0) {
  QFont font = Base;
  font.setBold(true);
  if (PointSize > 0) font.setPointSize(PointSize);
  return font;
}

}  // namespace

QString FormatTime(std::int32_t Seconds) {
  // Widened first: negating the smallest 32-bit value would overflow.
  long long s = Seconds;
  const bool negative = s < 0;
  if (negative) s = -s;
  // The .2 precision pads each part to two digits and hours do not wrap: 3725 gives "01:02:05",
  // -61 gives "-00:01:01", 360000 gives "100:00:00".
  return QString::asprintf("%s%.2lld:%.2lld:%.2lld", negative ? "-" : "", s / 3600, (s / 60) % 60, s % 60);
}

// --- TfrmChooseBitmap ----------------------------------------------------------------------------

TfrmChooseBitmap::TfrmChooseBitmap(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Choose Image to Play"));
  Label1 = new QLabel(QStringLiteral("Bitmap List :"), this);
  Label2 = new QLabel(QStringLiteral("Preview :"), this);
  ListBox1 = new QListWidget(this);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setMinimumWidth(180);
  // The list is at least as tall as the preview square.
  ListBox1->setMinimumHeight(kPreviewSide);
  Image1 = new QLabel(this);
  Image1->setFixedSize(kPreviewSide, kPreviewSide);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setFrameShape(QFrame::NoFrame);
  Label1->setBuddy(ListBox1);

  auto* buttons = MakeButtonBox(this);
  btnPlay = AddButton(buttons, QStringLiteral("Play"), QDialogButtonBox::AcceptRole);
  btnPlay->setDefault(true);

  auto* grid = new QGridLayout;
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(Label2, 0, 1);
  grid->addWidget(ListBox1, 1, 0);
  grid->addWidget(Image1, 1, 1, Qt::AlignTop);
  grid->setColumnStretch(0, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addWidget(buttons);

  // Changing rows only previews; the chosen picture is stored when the dialog is done or hidden.
  connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int Row) { PreviewRow(Row); });
  // Goes through the overridden done, which stores the selection before closing.
  connect(btnPlay, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
}

QSize TfrmChooseBitmap::OptimalSize(int Width, int Height, int Box) {
  // A picture with no positive side yields 0 x 0, which PreviewRow treats as nothing to show.
  if (Width <= 0 || Height <= 0) return {0, 0};
  if (Width <= Box && Height <= Box) return {Width, Height};
  // Shrink by the tighter side; the other is rounded to the nearest pixel.
  const long long w = Width, h = Height;
  // Rounded integer division in long long: 400 x 300 into 128 gives (300*256+400)/800 = 96, so 128
  // x 96; 1000 x 3 gives 0, raised to the floor of 1.
  if (w >= h) return {Box, static_cast<int>(std::max<long long>(1, (h * Box * 2 + w) / (2 * w)))};
  return {static_cast<int>(std::max<long long>(1, (w * Box * 2 + h) / (2 * h))), Box};
}

void TfrmChooseBitmap::SetProject(TJigsawProject2* Project) {
  FProject = Project;
  FIndexes.clear();
  FBitmapIndex = -1;
  {
    // Blocked, so clearing and refilling previews nothing; the blocker ends with this scope,
    // before setCurrentRow previews the first row.
    const QSignalBlocker block(ListBox1);
    ListBox1->clear();
    if (Project) {
      for (std::size_t i = 0; i < Project->Pictures.size(); ++i) {
        const TBMPData& picture = *Project->Pictures[i];
        // Only puzzle pictures are listed; FIndexes maps each list row to its index in
        // Project->Pictures.
        if (!IsPuzzlePictureID(picture.ID)) continue;
        FIndexes.push_back(static_cast<int>(i));
        ListBox1->addItem(FromCp1252(picture.Name));
      }
    }
  }
  if (!FIndexes.empty()) ListBox1->setCurrentRow(0);  // previews it
  else PreviewRow(-1);
}

void TfrmChooseBitmap::PreviewRow(int Row) {
  Image1->clear();
  if (!FProject || Row < 0 || Row >= static_cast<int>(FIndexes.size())) return;
  const auto index = static_cast<std::size_t>(FIndexes[static_cast<std::size_t>(Row)]);
  if (index >= FProject->Pictures.size()) return;
  // OnPreview gets the index in Pictures before decoding, so it runs even when the picture then
  // fails to decode.
  if (OnPreview) OnPreview(static_cast<int>(index));
  const TMemoryStream& data = FProject->Pictures[index]->Data;
  Bitmap32 picture;
  try {
    picture = LoadJpeg(data.Memory(), data.Bytes().size(), 4 * kPreviewSide);
  } catch (const EVnError&) {
    return;  // a picture that does not decode shows an empty preview; playing it reports the error
  }
  const QSize size = OptimalSize(picture.Width(), picture.Height(), kPreviewSide);
  // A decoded picture with a zero side leaves the preview empty.
  if (size.isEmpty()) return;
  Bitmap32 shown(size.width(), size.height());
  picture.Resampler = TResampler::rsBilinear;
  shown.Draw(MakeRect(0, 0, size.width(), size.height()), picture.BoundsRect(), picture);
  const QImage image(reinterpret_cast<const uchar*>(shown.Bits()), shown.Width(), shown.Height(),
                     static_cast<qsizetype>(shown.Width()) * 4, QImage::Format_ARGB32);
  // The QImage only wraps shown's memory, which goes at the end of this function; the copy
  // outlives it.
  Image1->setPixmap(QPixmap::fromImage(image.copy()));
}

void TfrmChooseBitmap::StoreSelection() {
  const int row = ListBox1->currentRow();
  // -1 when no row is current or the row has no picture.
  FBitmapIndex = (row >= 0 && row < static_cast<int>(FIndexes.size())) ? FIndexes[static_cast<std::size_t>(row)] : -1;
}

void TfrmChooseBitmap::done(int Result) {
  StoreSelection();
  QDialog::done(Result);
}

// Also stored on hide, so a dialog closed without done still records the choice.
void TfrmChooseBitmap::hideEvent(QHideEvent* Event) {
  StoreSelection();
  QDialog::hideEvent(Event);
}

// --- TfrmDifficulty ------------------------------------------------------------------------------

TfrmDifficulty::TfrmDifficulty(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Change Difficulty"));
  Label1 = new QLabel(QStringLiteral("Change Your Pieces :"), this);
  ComboBox1 = new QComboBox(this);
  // One item per band in table order, so an item's number is its band's index.
  for (const TDifficultyBand& band : kDifficultyBands) ComboBox1->addItem(QString::fromLatin1(band.Caption));
  ComboBox1->setCurrentIndex(0);
  ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  Label1->setBuddy(ComboBox1);

  auto* buttons = MakeButtonBox(this);
  btnOk = AddButton(buttons, QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
  btnCancel = AddButton(buttons, QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  btnOk->setDefault(true);

  auto* row = new QHBoxLayout;
  row->addWidget(Label1);
  row->addWidget(ComboBox1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addStretch(1);
  layout->addWidget(buttons);
  layout->addStrut(320);  // a floor only: the layout still widens the dialog for its texts

  // Both: a change by any means, and the user picking the item already shown.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int Item) { ItemChosen(Item); });
  connect(ComboBox1, &QComboBox::activated, this, [this](int Item) { ItemChosen(Item); });
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TfrmDifficulty::ItemForRange(std::int32_t Min, std::int32_t Max) { return DifficultyOfPictureRange(Min, Max); }

void TfrmDifficulty::RangeOfItem(int Item, std::int32_t& Min, std::int32_t& Max) {
  // Items outside the bands, such as a big choice or -1 from an emptied combo, leave Min and Max
  // as they were.
  if (Item < 0 || Item >= kDifficultyCount) return;
  const TPieceCountRange& chosen = kDifficultyBands[static_cast<std::size_t>(Item)].Chosen;
  Min = chosen.Min;
  Max = chosen.Max;
}

void TfrmDifficulty::SetRange(std::int32_t Min, std::int32_t Max) {
  NumPiecesMin = Min;
  NumPiecesMax = Max;
  // Selecting on showing is not a choice: the range stays as given until the user picks an item.
  const QSignalBlocker block(ComboBox1);
  ComboBox1->setCurrentIndex(ItemForRange(Min, Max));
}

void TfrmDifficulty::SetBigChoices(const std::vector<int>& Allowed, std::int32_t CurrentPieces) {
  const QSignalBlocker block(ComboBox1);
  while (ComboBox1->count() > kDifficultyCount) ComboBox1->removeItem(kDifficultyCount);
  FBigChoices.clear();
  // Stays 0 unless an allowed choice has CurrentPieces pieces; when several do, the last selected
  // wins.
  BigPieces = 0;
  for (const int choice : Allowed) {
    // Invalid choices are skipped, so FBigChoices[i] belongs to combo item kDifficultyCount + i.
    if (choice < 0 || choice >= kBigChoiceCount) continue;
    const TBigChoice& big = kBigChoices[static_cast<std::size_t>(choice)];
    FBigChoices.push_back(choice);
    ComboBox1->addItem(QString::fromLatin1(big.Caption));
    if (big.Pieces == CurrentPieces) {
      ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
      BigPieces = CurrentPieces;
    }
  }
}

void TfrmDifficulty::ItemChosen(int Item) {
  // A big item sets BigPieces and keeps the range; a band item clears BigPieces and takes the
  // band's range.
  if (Item >= kDifficultyCount && static_cast<std::size_t>(Item - kDifficultyCount) < FBigChoices.size()) {
    BigPieces = kBigChoices[static_cast<std::size_t>(FBigChoices[static_cast<std::size_t>(Item - kDifficultyCount)])].Pieces;
    return;
  }
  BigPieces = 0;
  RangeOfItem(Item, NumPiecesMin, NumPiecesMax);
}

// --- TfrmWin -------------------------------------------------------------------------------------

TfrmWin::TfrmWin(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("You Win!"));
  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Raised);
  lblYouWin = new QLabel(panel);
  lblYouWin->setAlignment(Qt::AlignCenter);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->addWidget(lblYouWin);
  SetBigLabel(QStringLiteral("You Win"), 36);

  lblTime = new QLabel(QStringLiteral("Time To Complete Puzzle :"), this);
  pnlClock = new QLabel(FormatTime(0), this);
  pnlClock->setFrameShape(QFrame::Panel);
  pnlClock->setFrameShadow(QFrame::Sunken);
  pnlClock->setAlignment(Qt::AlignCenter);
  pnlClock->setFont(BoldFont(font()));
  // Room for a three-digit hour plus 16 pixels of margin.
  pnlClock->setMinimumWidth(pnlClock->fontMetrics().horizontalAdvance(QStringLiteral("000:00:00")) + 16);

  auto* buttons = MakeButtonBox(this);
  btnOk = AddButton(buttons, QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  // Print also accepts; the caller tells it from OK by PrintRequested.
  btnPrint = AddButton(buttons, QStringLiteral("Print"), QDialogButtonBox::ActionRole);
  btnOk->setDefault(true);

  auto* timeRow = new QHBoxLayout;
  timeRow->addWidget(lblTime, 1);
  timeRow->addWidget(pnlClock);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel, 1);
  layout->addLayout(timeRow);
  layout->addWidget(buttons);
  layout->addStrut(320);  // a floor only: the layout still widens the dialog for its texts

  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnPrint, &QPushButton::clicked, this, [this] {
    PrintRequested = true;
    accept();
  });
}

void TfrmWin::SetBigLabel(const QString& Text, int PointSize) {
  lblYouWin->setText(Text);
  // A non-positive PointSize keeps the dialog font's size.
  lblYouWin->setFont(BoldFont(font(), PointSize > 0 ? PointSize : font().pointSize()));
  // The label fills its panel and centres its text, so any text and size stay centred. The
  // layouts are redone now rather than through posted events, so the dialog is already wide enough
  // for the new text when it is shown (or at once when it is on screen).
  if (QLayout* inner = lblYouWin->parentWidget()->layout()) inner->invalidate();
  if (layout()) {
    layout()->invalidate();
    layout()->activate();
    // Only widens: a dialog already wide enough keeps its width.
    if (width() < minimumSizeHint().width()) adjustSize();
  }
}

// --- TfrmPlayAgain -------------------------------------------------------------------------------

TfrmPlayAgain::TfrmPlayAgain(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Play"));
  Label1 = new QLabel(QStringLiteral("Play Again ?"), this);
  Label1->setAlignment(Qt::AlignCenter);
  auto* buttons = MakeButtonBox(this);
  btnPlayAgain = AddButton(buttons, QStringLiteral("Play Again"), QDialogButtonBox::AcceptRole);
  btnStop = AddButton(buttons, QStringLiteral("Stop"), QDialogButtonBox::RejectRole);
  btnPlayAgain->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1, 1);
  layout->addWidget(buttons);
  layout->addStrut(260);  // a floor only: the layout still widens the dialog for its texts
  connect(btnPlayAgain, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnStop, &QPushButton::clicked, this, &QDialog::reject);
}

// --- TfrmNextBitmap ------------------------------------------------------------------------------

TfrmNextBitmap::TfrmNextBitmap(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Next Bitmap"));
  Label1 = new QLabel(QStringLiteral("Continue With Next Bitmap ?"), this);
  Label1->setAlignment(Qt::AlignCenter);
  // Three choices rather than an answer: they keep the game's order on every platform.
  btnNext = new QPushButton(QStringLiteral("Play Next Bitmap"), this);
  btnCurrent = new QPushButton(QStringLiteral("Play Current Bitmap"), this);
  btnStop = new QPushButton(QStringLiteral("Stop"), this);
  btnNext->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnNext);
  buttons->addWidget(btnCurrent);
  buttons->addWidget(btnStop);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1, 1);
  layout->addLayout(buttons);
  // exec returns kNext or kCurrent; Stop rejects, so it returns QDialog::Rejected.
  connect(btnNext, &QPushButton::clicked, this, [this] { done(kNext); });
  connect(btnCurrent, &QPushButton::clicked, this, [this] { done(kCurrent); });
  connect(btnStop, &QPushButton::clicked, this, &QDialog::reject);
}

// --- TfrmContinuePuzzle ---------------------------------------------------------------------------

TfrmContinuePuzzle::TfrmContinuePuzzle(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Continue Puzzle"));
  lblQuestion = new QLabel(this);
  lblQuestion->setAlignment(Qt::AlignCenter);
  lblQuestion->setWordWrap(true);
  lblQuestion->setMinimumWidth(320);
  // Two choices of equal weight in a fixed order: the first is the one Return takes.
  btnContinue = new QPushButton(QStringLiteral("Continue"), this);
  btnNewGame = new QPushButton(QStringLiteral("New game"), this);
  btnContinue->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnContinue);
  buttons->addWidget(btnNewGame);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 18, 18, 12);
  layout->setSpacing(14);
  layout->addWidget(lblQuestion, 1);
  layout->addLayout(buttons);
  connect(btnContinue, &QPushButton::clicked, this, &QDialog::accept);
  // Continue accepts, New game returns kNewGame, and Escape rejects.
  connect(btnNewGame, &QPushButton::clicked, this, [this] { done(kNewGame); });
}

void TfrmContinuePuzzle::SetPuzzle(const QString& Picture, std::int32_t Pieces, const QString& Time) {
  // One pass, so a "%2" in a picture's name stays as it is.
  const QString text =
      QStringLiteral("Continue your puzzle? %1, %2 pieces, %3").arg(Picture, QString::number(Pieces), Time);
  lblQuestion->setText(text);
  // On one line where it fits; only a long picture name wraps.
  lblQuestion->setMinimumWidth(std::clamp(lblQuestion->fontMetrics().horizontalAdvance(text) + 4, 320, 560));
}

// --- TfmHighScore --------------------------------------------------------------------------------

TfmHighScore::TfmHighScore(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("High Score"));
  ListView1 = new QTreeWidget(this);
  ListView1->setColumnCount(3);
  ListView1->setHeaderLabels({QStringLiteral("No"), QStringLiteral("Name"), QStringLiteral("Time")});
  ListView1->setRootIsDecorated(false);
  ListView1->setItemsExpandable(false);
  ListView1->setUniformRowHeights(true);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  QHeaderView* header = ListView1->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  ListView1->setColumnWidth(0, 40);
  ListView1->setColumnWidth(1, 250);
  ListView1->setColumnWidth(2, 120);
  ListView1->headerItem()->setTextAlignment(2, Qt::AlignCenter);
  // Wide enough for the three columns and a scroll bar; tall enough for the ten rows.
  const int frame = 2 * ListView1->frameWidth();
  ListView1->setMinimumWidth(40 + 250 + 120 + frame + 20);
  // Each row is estimated at the font height plus 6 pixels.
  ListView1->setMinimumHeight(header->sizeHint().height() + 10 * (ListView1->fontMetrics().height() + 6) + frame);

  auto* buttons = MakeButtonBox(this);
  btnOk = AddButton(buttons, QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  btnOk->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ListView1, 1);
  layout->addWidget(buttons);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

void TfmHighScore::SetRows(const std::vector<TRow>& Rows) {
  ListView1->clear();
  for (const TRow& row : Rows) {
    // Rows appear in the order given, with no sorting by the view.
    auto* item = new QTreeWidgetItem(ListView1, {QString::number(row.Position), row.Name, row.Time});
    item->setTextAlignment(2, Qt::AlignCenter);
    // Selectable but not editable and never expandable.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren);
  }
}

// --- TfmBestTopTen -------------------------------------------------------------------------------

TfmBestTopTen::TfmBestTopTen(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Best Top Ten"));
  Label1 = new QLabel(QStringLiteral("Enter Your Name :"), this);
  Edit1 = new QLineEdit(this);
  Edit1->setMaxLength(30);
  // At least as wide as twenty W characters.
  Edit1->setMinimumWidth(Edit1->fontMetrics().horizontalAdvance(QString(20, QLatin1Char('W'))));
  Label1->setBuddy(Edit1);
  lblNote = new QLabel(this);
  lblNote->setWordWrap(true);
  lblNote->hide();
  // The table keeps single-byte names: what it cannot hold is left out as it is typed, and said.
  connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& Text) {
    QString dropped;
    const QString kept = KeepCp1252(Text, &dropped);
    // Nothing dropped means nothing to do; this also ends the second textChanged that setText
    // below sends, since the kept text has nothing to drop.
    if (dropped.isEmpty()) return;
    const int cursor = Edit1->cursorPosition();
    Edit1->setText(kept);
    // The cursor moves back by the number of characters removed: typing one such character at
    // position 5 leaves it at 5, not 6.
    Edit1->setCursorPosition(std::max(0, cursor - static_cast<int>(Text.size() - kept.size())));
    lblNote->setText(QStringLiteral("The best-times table cannot keep \u201C%1\u201D, so it was left out.").arg(dropped));
    lblNote->show();
  });
  auto* buttons = MakeButtonBox(this);
  btnOk = AddButton(buttons, QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  btnOk->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Edit1);
  layout->addWidget(lblNote);
  layout->addStretch(1);
  layout->addWidget(buttons);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

QString TfmBestTopTen::Name() const { return Edit1->text(); }

// Cut to the field's 30 characters.
void TfmBestTopTen::SetName(const QString& Name) { Edit1->setText(Name.left(Edit1->maxLength())); }

// --- TfrmProgressInfo ----------------------------------------------------------------------------

TfrmProgressInfo::TfrmProgressInfo(QWidget* Parent) : QDialog(Parent, Qt::FramelessWindowHint | Qt::Dialog) {
  setWindowTitle(QStringLiteral("Creating Pieces Data..."));
  // Without a window border the panel draws the edge.
  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  panel->setLineWidth(2);
  lblInfo = new QLabel(QStringLiteral("Building ..."), panel);
  lblInfo->setAlignment(Qt::AlignCenter);
  lblInfo->setFont(BoldFont(font()));
  ProgressBar1 = new QProgressBar(panel);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), panel);
  // Hidden until SetCancellable shows it.
  btnCancel->hide();
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(16, 12, 16, 12);
  panelLayout->addWidget(lblInfo);
  panelLayout->addWidget(ProgressBar1);
  panelLayout->addWidget(btnCancel, 0, Qt::AlignHCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel);
  layout->addStrut(320);  // a floor only: the layout still widens the dialog for its texts
}

void TfrmProgressInfo::PaintNow(QWidget* Widget) {
  if (!isVisible()) return;
  // A window shown a moment ago is not mapped until the window system answers; its expose event
  // arrives through the event loop, which does not run while the pieces are built. Once it is on
  // screen repaint() alone reaches the screen. User input, timers and sockets stay queued, so
  // nothing else in the game can start meanwhile.
  const QWindow* window = windowHandle();
  if (window && !window->isExposed())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
  // repaint paints at once instead of waiting for a posted update.
  Widget->repaint();
}

void TfrmProgressInfo::SetText(const QString& Text) {
  lblInfo->setText(Text);
  PaintNow(lblInfo);
}

void TfrmProgressInfo::SetPercent(int Percent) {
  // Out-of-range values would be ignored by the bar; clamp them instead.
  ProgressBar1->setValue(std::clamp(Percent, 0, 100));
  // Once cancellable, every event but socket notifiers is processed, which also paints the bar and
  // lets the Cancel click arrive, so PaintNow is not needed.
  if (btnCancel->isVisible()) {
    // The window is modal, so of the player's input only its Cancel gets through.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    return;
  }
  PaintNow(ProgressBar1);
}

void TfrmProgressInfo::SetCancellable(std::function<void()> OnCancel) {
  // Application modal, so the events processed in SetPercent reach no other window.
  setWindowModality(Qt::ApplicationModal);
  btnCancel->show();
  connect(btnCancel, &QPushButton::clicked, this, [this, OnCancel] {
    // Disabled at once, so further clicks cannot run OnCancel again while cancelling goes on.
    btnCancel->setEnabled(false);
    lblInfo->setText(QStringLiteral("Cancelling ..."));
    if (OnCancel) OnCancel();
  });
}

// --- TfrmAbout -----------------------------------------------------------------------------------

TfrmAbout::TfrmAbout(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("About"));
  setObjectName(QStringLiteral("TfrmAbout"));
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  auto* titleFrame = new QFrame(this);
  titleFrame->setObjectName(QStringLiteral("frmTitle"));
  titleFrame->setStyleSheet(QStringLiteral(
      "#frmTitle { background: #e4e4e4; border: 1px solid #a0a0a0; border-radius: 10px; }"));
  lblTitle = new QLabel(QStringLiteral("Tessellon"), titleFrame);
  lblTitle->setFont(BoldFont(font(), 22));
  lblTitle->setAlignment(Qt::AlignCenter);
  lblTagline = new QLabel(QStringLiteral("Pieces of a picture, one click at a time"), titleFrame);
  lblTagline->setAlignment(Qt::AlignCenter);
  auto* titleLayout = new QVBoxLayout(titleFrame);
  titleLayout->setContentsMargins(10, 6, 10, 8);
  titleLayout->setSpacing(2);
  titleLayout->addWidget(lblTitle);
  titleLayout->addWidget(lblTagline);

  lblProduct = new QLabel(QStringLiteral("Jigsaw Tessellon"), this);
  lblProduct->setFont(BoldFont(font()));
  lblProduct->setAlignment(Qt::AlignCenter);
  lblPlatformsCaption = new QLabel(QStringLiteral("Tessellon for :"), this);
  lblPlatformsCaption->setAlignment(Qt::AlignCenter);
  lblPlatforms = new QLabel(QStringLiteral("Windows 95, 98, ME, 2000, NT, XP, Vista"), this);
  lblPlatforms->setAlignment(Qt::AlignCenter);

  pnlBottom = new QFrame(this);
  pnlBottom->setFrameShape(QFrame::NoFrame);
  btnOk = new QPushButton(QStringLiteral("OK"), pnlBottom);
  btnOk->setDefault(true);
  auto* bottomLayout = new QHBoxLayout(pnlBottom);
  bottomLayout->setContentsMargins(0, 4, 0, 0);
  bottomLayout->addStretch(1);
  bottomLayout->addWidget(btnOk);
  bottomLayout->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 10);
  layout->addWidget(titleFrame);
  layout->addSpacing(6);
  layout->addWidget(lblProduct);
  layout->addStretch(1);
  layout->addWidget(lblPlatformsCaption);
  layout->addWidget(lblPlatforms);
  layout->addStretch(1);
  layout->addWidget(pnlBottom);

  // The image covers the whole dialog, above the texts, outside the layout.
  Image1 = new QLabel(this);
  Image1->setAlignment(Qt::AlignCenter);
  // The filter sees presses on the image before the label does.
  Image1->installEventFilter(this);

  resize(300, 236);
  // Starts covering the whole 300 x 236 dialog; resizeEvent keeps it that way.
  Image1->setGeometry(rect());
  Image1->raise();

  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmAbout::keyPressEvent(QKeyEvent* Event) {
  // With a non-zero Tag, Escape is swallowed instead of reaching QDialog, which would reject.
  if (Event->key() == Qt::Key_Escape && Tag != 0) {
    Event->accept();
    return;
  }
  QDialog::keyPressEvent(Event);
}

bool TfrmAbout::eventFilter(QObject* Watched, QEvent* Event) {
  // With Tag 0 a press on the image closes the dialog; returning true keeps the press from the
  // label.
  if (Watched == Image1 && Event->type() == QEvent::MouseButtonPress && Tag == 0) {
    reject();
    return true;
  }
  return QDialog::eventFilter(Watched, Event);
}

void TfrmAbout::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  Image1->setGeometry(rect());
}

}  // namespace tessellon::app
