// The game's dialog windows: what they list and preview, the results and values they end with,
// and that their texts fit. Dialogs run through ExecModal with a handler standing in for the user.
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "app/ModalHost.h"
#include "app/QtPlatform.h"
#include "app/ufrmDialogs.h"
#include "core/ImageCodecs.h"

namespace tessellon::app {
namespace {

// Fills a W x H bitmap with one colour and encodes it as a JPEG at quality 95. A single flat
// colour survives the JPEG loss well enough that Near can check preview pixels against the colour
// that was put in.
std::vector<std::uint8_t> SolidJpeg(int W, int H, TColor32 Colour) {
  Bitmap32 b(W, H);
  b.Clear(Colour);
  return EncodeJpeg(b, 95);
}

// IsWallpaperID decides the first argument of AddPicture: 1 for wallpaper IDs, 0 for puzzle
// pictures. The bytes go into the picture's data as given, with no check that they decode, so the
// broken-picture test can store a truncated file here.
void AddPicture(TJigsawProject2& Project, std::int32_t ID, const std::string& Name,
                const std::vector<std::uint8_t>& Bytes) {
  TBMPData& p = Project.AddPicture(IsWallpaperID(ID) ? 1 : 0, ID);
  p.Name = Name;
  p.Data.Write(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
}

// Compares only red, green and blue, each within Tolerance; alpha is ignored. For example, a
// decoded (250, 3, 0) is near (255, 0, 0) at the default 12, but (240, 0, 0) is not.
bool Near(QRgb A, QRgb B, int Tolerance = 12) {
  return std::abs(qRed(A) - qRed(B)) <= Tolerance && std::abs(qGreen(A) - qGreen(B)) <= Tolerance &&
         std::abs(qBlue(A) - qBlue(B)) <= Tolerance;
}

// Reads whatever pixmap the preview label holds now. A dialog showing no preview gives a null
// image.
QImage Preview(const TfrmChooseBitmap& Dialog) { return Dialog.Image1->pixmap().toImage(); }

// Puts the handler in place for one test and takes it out again.
class ModalScope {
public:
  // SetModalHandler hands back the handler it replaces, and the destructor puts that one back.
  // Scopes therefore unwind in reverse order, and the old handler returns even when a failed
  // ASSERT leaves the test early.
  explicit ModalScope(TModalHandler Handler) : FOld(SetModalHandler(std::move(Handler))) {}
  ~ModalScope() { SetModalHandler(std::move(FOld)); }

private:
  TModalHandler FOld;
};

// Ends a shown dialog the way the buttons do and reports its result, as exec() would.
template <class D, class F>
int RunShown(D& Dialog, F&& User) {
  // The handler really shows the dialog and waits until it is exposed, so clicks and key presses
  // reach laid-out widgets. User must end the dialog itself, through a button, close() or Escape.
  // The dialog's result() then stands in for what exec() would return. The handler captures User
  // by reference; this holds because ExecModal runs inside this call.
  ModalScope scope([&](QDialog& d) {
    d.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    User(static_cast<D&>(d));
    return d.result();
  });
  return ExecModal(Dialog);
}

// Wallpaper first, so list rows and picture indexes differ; names in Windows-1252.
class ChooseBitmapTest : public ::testing::Test {
protected:
  // Wallpaper IDs 65536 and 131072 are stored as wallpapers and must stay out of the list. Because
  // a wallpaper is added first, list row r shows picture index r + 1. The tests check that the
  // dialog reports the index and not the row.
  void SetUp() override {
    AddPicture(Project, 65536, "Wallpaper", SolidJpeg(64, 64, Color32(0, 255, 0)));
    AddPicture(Project, 1, "Caf\xE9 \x80", SolidJpeg(400, 200, Color32(255, 0, 0)));  // index 1
    AddPicture(Project, 2, "Boats", SolidJpeg(100, 50, Color32(0, 0, 255)));         // index 2
    AddPicture(Project, 3, "Tower", SolidJpeg(60, 300, Color32(255, 255, 255)));     // index 3
    AddPicture(Project, 131072, "Wallpaper 2", SolidJpeg(32, 32, Color32(0, 0, 0)));
  }
  // Clicks the centre of the row inside the viewport, so selection goes through the list's own
  // mouse handling rather than setCurrentRow. An empty rect means the row is not laid out. ASSERT
  // then ends only this helper, and the caller's later checks report the failure.
  void ClickRow(TfrmChooseBitmap& D, int Row) {
    const QRect r = D.ListBox1->visualItemRect(D.ListBox1->item(Row));
    ASSERT_FALSE(r.isEmpty());
    QTest::mouseClick(D.ListBox1->viewport(), Qt::LeftButton, {}, r.center());
  }
  TJigsawProject2 Project;
};

// 400 x 200 does not fit the 253 box. It is scaled to width 253, and the height becomes 200 * 253
// / 400 = 126.5, rounded to 127. Pixel (126, 63) is the centre of the red image.
TEST_F(ChooseBitmapTest, ListsPuzzlePicturesAndPreviewsTheFirst) {
  TfrmChooseBitmap d;
  EXPECT_EQ(d.windowTitle(), "Choose Image to Play");
  EXPECT_EQ(d.Label1->text(), "Bitmap List :");
  EXPECT_EQ(d.Label2->text(), "Preview :");
  EXPECT_EQ(d.btnPlay->text(), "Play");
  EXPECT_TRUE(d.btnPlay->isDefault());
  EXPECT_EQ(d.Image1->size(), QSize(253, 253));
  d.SetProject(&Project);
  ASSERT_EQ(d.ListBox1->count(), 3);
  EXPECT_EQ(d.ListBox1->item(0)->text(), QString::fromUtf8("Café €"));
  EXPECT_EQ(d.ListBox1->item(1)->text(), "Boats");
  EXPECT_EQ(d.ListBox1->item(2)->text(), "Tower");
  EXPECT_EQ(d.ListBox1->currentRow(), 0);
  const QImage image = Preview(d);
  ASSERT_EQ(image.size(), QSize(253, 127));  // 400 x 200 shrunk to the box
  EXPECT_TRUE(Near(image.pixel(126, 63), qRgb(255, 0, 0)));
  EXPECT_EQ(d.Image1->alignment(), Qt::AlignCenter);
}

// Row 1 is "Boats", picture index 2. At 100 x 50 it already fits the box, so the preview keeps its
// own size.
TEST_F(ChooseBitmapTest, ClickPreviewsAndPlayStoresThePictureIndex) {
  TfrmChooseBitmap d;
  d.SetProject(&Project);
  const int result = RunShown(d, [&](TfrmChooseBitmap& dlg) {
    ClickRow(dlg, 1);
    const QImage image = Preview(dlg);
    EXPECT_EQ(image.size(), QSize(100, 50));  // smaller than the box: its own size
    EXPECT_TRUE(Near(image.pixel(50, 25), qRgb(0, 0, 255)));
    dlg.btnPlay->click();
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(d.BitmapIndex(), 2);
}

// Row 2 is "Tower", 60 x 300. The height is capped at 253, and the width becomes 60 * 253 / 300 =
// 50.6, rounded to 51. A rejected close still stores the selected index, just as Play does.
TEST_F(ChooseBitmapTest, ClosingStoresTheSelectedPictureToo) {
  TfrmChooseBitmap d;
  d.SetProject(&Project);
  const int result = RunShown(d, [&](TfrmChooseBitmap& dlg) {
    ClickRow(dlg, 2);
    EXPECT_EQ(Preview(dlg).size(), QSize(51, 253));
    dlg.close();
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(d.BitmapIndex(), 3);

  // Escape after the first selection: still the selected picture.
  TfrmChooseBitmap e;
  e.SetProject(&Project);
  RunShown(e, [&](TfrmChooseBitmap& dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); });
  EXPECT_EQ(e.BitmapIndex(), 1);
}

// The "Broken" bytes are not a complete picture, so selecting that row clears the preview, and
// selecting a good row brings a preview back. A project holding only wallpapers and a null project
// both give an empty list. Play then leaves BitmapIndex at -1.
TEST_F(ChooseBitmapTest, BrokenPictureAndEmptyProject) {
  AddPicture(Project, 4, "Broken", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F'});
  TfrmChooseBitmap d;
  d.SetProject(&Project);
  ASSERT_EQ(d.ListBox1->count(), 4);
  d.ListBox1->setCurrentRow(3);
  EXPECT_TRUE(d.Image1->pixmap().isNull());
  d.ListBox1->setCurrentRow(0);
  EXPECT_FALSE(d.Image1->pixmap().isNull());

  TJigsawProject2 wallpapersOnly;
  AddPicture(wallpapersOnly, 65536, "Wallpaper", SolidJpeg(8, 8, 0xFF000000));
  for (TJigsawProject2* p : {&wallpapersOnly, static_cast<TJigsawProject2*>(nullptr)}) {
    TfrmChooseBitmap e;
    e.SetProject(p);
    EXPECT_EQ(e.ListBox1->count(), 0);
    EXPECT_TRUE(e.Image1->pixmap().isNull());
    e.btnPlay->click();
    EXPECT_EQ(e.BitmapIndex(), -1);
  }
}

// A side is only scaled down when it exceeds the limit, and proportions are kept. For example, 254
// x 254 becomes 253 x 253, while 100 x 50 stays as it is. The extreme thin shapes still keep a
// 1-pixel side in these cases, and a zero width gives 0 x 0.
TEST(ChooseBitmapSize, OptimalFitKeepsProportions) {
  struct Case {
    int W, H;
    QSize Expected;
  };
  const Case cases[] = {
      {400, 200, {253, 127}}, {60, 300, {51, 253}},  {253, 253, {253, 253}}, {254, 254, {253, 253}},
      {100, 50, {100, 50}},   {1, 10000, {1, 253}},  {16384, 1, {253, 1}},   {0, 5, {0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TfrmChooseBitmap::OptimalSize(c.W, c.H, 253), c.Expected) << c.W << " x " << c.H;
}

// A fresh dialog selects item 0. Item texts are compared exactly, including the "50 -100" spacing.
TEST(Difficulty, ItemsAndSelectionRules) {
  TfrmDifficulty d;
  EXPECT_EQ(d.windowTitle(), "Change Difficulty");
  EXPECT_EQ(d.Label1->text(), "Change Your Pieces :");
  EXPECT_EQ(d.btnOk->text(), "Ok");
  EXPECT_EQ(d.btnCancel->text(), "Cancel");
  const QStringList items = {"< 25 pieces",      "25 - 50 pieces",   "50 -100 pieces",
                             "100 - 150 pieces", "150 - 200 pieces", "> 200 pieces"};
  ASSERT_EQ(d.ComboBox1->count(), items.size());
  for (int i = 0; i < items.size(); ++i) EXPECT_EQ(d.ComboBox1->itemText(i), items[i]);
  EXPECT_EQ(d.ComboBox1->currentIndex(), 0);

  struct Case {
    std::int32_t Lo, Hi;
    int Item;
  };
  // An exact band or a range inside one band picks that band, as with (120, 130). Ranges that
  // straddle a band edge, such as (50, 100) or (0, 50), match no band and fall back to item 0. So
  // do the inverted (25, 24) and the negative (-1, -1).
  const Case cases[] = {
      {0, 24, 0},    {25, 50, 1},     {51, 100, 2},   {101, 150, 3}, {120, 130, 3},
      {151, 200, 4}, {201, 65535, 5}, {300, 400, 5},  {50, 100, 0},  {0, 50, 0},
      {100, 150, 0}, {150, 200, 0},    {25, 24, 0},    {-1, -1, 0},
      {201, 10, 3},  // the rules are tried in order: hi <= 150 comes before lo > 200
  };
  // SetRange selects the item ItemForRange gives, but NumPiecesMin and NumPiecesMax keep the exact
  // values passed in, even when the item's own band differs.
  for (const Case& c : cases) {
    EXPECT_EQ(TfrmDifficulty::ItemForRange(c.Lo, c.Hi), c.Item) << c.Lo << ", " << c.Hi;
    d.SetRange(c.Lo, c.Hi);
    EXPECT_EQ(d.ComboBox1->currentIndex(), c.Item) << c.Lo << ", " << c.Hi;
    // Selecting on showing does not replace the range.
    EXPECT_EQ(d.NumPiecesMin, c.Lo);
    EXPECT_EQ(d.NumPiecesMax, c.Hi);
  }
  EXPECT_EQ(d.ComboBox1->itemText(TfrmDifficulty::ItemForRange(151, 200)), "150 - 200 pieces");
}

TEST(Difficulty, ChoosingAnItemStoresItsRange) {
  const std::pair<std::int32_t, std::int32_t> ranges[] = {{0, 24},    {25, 50},   {51, 100},
                                                          {101, 150}, {151, 200}, {201, 65535}};
  // Whatever the starting range (151, 200), choosing item n and pressing OK stores band n's
  // bounds, which are listed in ranges.
  for (int item = 0; item < 6; ++item) {
    TfrmDifficulty d;
    d.SetRange(151, 200);
    const int result = RunShown(d, [&](TfrmDifficulty& dlg) {
      dlg.ComboBox1->setCurrentIndex(item);
      dlg.btnOk->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(std::make_pair(d.NumPiecesMin, d.NumPiecesMax), ranges[item]) << item;
  }

  // OK without a change keeps the given range; Cancel ends rejected.
  TfrmDifficulty keep;
  keep.SetRange(151, 200);
  EXPECT_EQ(RunShown(keep, [](TfrmDifficulty& dlg) { dlg.btnOk->click(); }), QDialog::Accepted);
  EXPECT_EQ(keep.NumPiecesMin, 151);
  EXPECT_EQ(keep.NumPiecesMax, 200);
  EXPECT_EQ(RunShown(keep, [](TfrmDifficulty& dlg) { dlg.btnCancel->click(); }), QDialog::Rejected);

  // (50, 100) shows item 0; picking item 0 itself stores (0, 24).
  TfrmDifficulty repick;
  repick.SetRange(50, 100);
  ASSERT_EQ(repick.ComboBox1->currentIndex(), 0);
  // QComboBox emits activated for a user's choice even when the index does not change. Storing the
  // range on activation is what turns the shown item 0 into the range (0, 24) here.
  emit repick.ComboBox1->activated(0);
  EXPECT_EQ(repick.NumPiecesMin, 0);
  EXPECT_EQ(repick.NumPiecesMax, 24);
}

// SetBigLabel sets both the text and the point size. Each case is checked while the dialog is on
// screen, because only then does the layout give the label its real width.
TEST(WinDialog, BigLabelCentredAndPrintFlag) {
  TfrmWin d;
  EXPECT_EQ(d.windowTitle(), "You Win!");
  EXPECT_EQ(d.lblYouWin->text(), "You Win");
  EXPECT_EQ(d.lblTime->text(), "Time To Complete Puzzle :");
  EXPECT_EQ(d.btnOk->text(), "OK");
  EXPECT_EQ(d.btnPrint->text(), "Print");
  const int result = RunShown(d, [](TfrmWin& dlg) {
    for (const auto& [text, size] : {std::pair<QString, int>{"You Win!", 36}, {"Auto solve complete", 20},
                                     {"You win but you cheat 12X", 16}}) {
      dlg.SetBigLabel(text, size);
      // A window on screen takes its new size from the window system, through the event loop.
      test::WaitUntil([&] { return dlg.lblYouWin->width() >= dlg.lblYouWin->sizeHint().width(); }, 2000);
      EXPECT_EQ(dlg.lblYouWin->font().pointSize(), size);
      EXPECT_TRUE(dlg.lblYouWin->alignment() & Qt::AlignHCenter);
      // The label spans its panel evenly and holds the whole text.
      const QWidget* panel = dlg.lblYouWin->parentWidget();
      const QRect g = dlg.lblYouWin->geometry();
      // QRect::right() is left + width - 1, so the right margin is panel width - right - 1. For
      // example, a panel 300 wide holding a label at left 20, width 260 has right() at 279, and
      // 300 - 279 - 1 = 20, which equals the left margin.
      EXPECT_EQ(g.left(), panel->width() - g.right() - 1) << text.toStdString();
      EXPECT_GE(g.width(), dlg.lblYouWin->sizeHint().width()) << text.toStdString();
    }
    dlg.lblTime->setText("Time to complete puzzle: ");
    dlg.pnlClock->setText(FormatTime(3725));
    // Print ends the dialog accepted, like OK, and PrintRequested is the only thing that tells the
    // two apart.
    dlg.btnPrint->click();
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_TRUE(d.PrintRequested);

  TfrmWin ok;
  EXPECT_EQ(RunShown(ok, [](TfrmWin& dlg) { dlg.btnOk->click(); }), QDialog::Accepted);
  EXPECT_FALSE(ok.PrintRequested);
}

TEST(SmallDialogs, PlayAgainAndNextBitmapResults) {
  TfrmPlayAgain again;
  EXPECT_EQ(again.windowTitle(), "Play");
  EXPECT_EQ(again.Label1->text(), "Play Again ?");
  EXPECT_EQ(again.btnPlayAgain->text(), "Play Again");
  EXPECT_EQ(again.btnStop->text(), "Stop");
  EXPECT_EQ(RunShown(again, [](TfrmPlayAgain& d) { d.btnPlayAgain->click(); }), QDialog::Accepted);
  EXPECT_EQ(RunShown(again, [](TfrmPlayAgain& d) { d.btnStop->click(); }), QDialog::Rejected);

  TfrmNextBitmap next;
  EXPECT_EQ(next.windowTitle(), "Next Bitmap");
  EXPECT_EQ(next.Label1->text(), "Continue With Next Bitmap ?");
  EXPECT_EQ(next.btnNext->text(), "Play Next Bitmap");
  EXPECT_EQ(next.btnCurrent->text(), "Play Current Bitmap");
  EXPECT_EQ(next.btnStop->text(), "Stop");
  // kNext and kCurrent must differ from each other and from Rejected, so the caller can tell all
  // three answers apart. Closing the window counts as Stop.
  EXPECT_NE(TfrmNextBitmap::kNext, TfrmNextBitmap::kCurrent);
  EXPECT_NE(TfrmNextBitmap::kCurrent, int(QDialog::Rejected));
  EXPECT_EQ(RunShown(next, [](TfrmNextBitmap& d) { d.btnNext->click(); }), TfrmNextBitmap::kNext);
  EXPECT_EQ(RunShown(next, [](TfrmNextBitmap& d) { d.btnCurrent->click(); }), TfrmNextBitmap::kCurrent);
  EXPECT_EQ(RunShown(next, [](TfrmNextBitmap& d) { d.btnStop->click(); }), QDialog::Rejected);
  EXPECT_EQ(RunShown(next, [](TfrmNextBitmap& d) { d.close(); }), QDialog::Rejected);

  TfrmContinuePuzzle resume;
  EXPECT_EQ(resume.windowTitle(), "Continue Puzzle");
  // A "%2" in a picture's name is the name's own text.
  resume.SetPuzzle("50%2 off", 540, FormatTime(3725));
  EXPECT_EQ(resume.lblQuestion->text(), "Continue your puzzle? 50%2 off, 540 pieces, 01:02:05");
  EXPECT_EQ(resume.btnContinue->text(), "Continue");
  EXPECT_EQ(resume.btnNewGame->text(), "New game");
  EXPECT_TRUE(resume.btnContinue->isDefault());
  // kNewGame must differ from both standard results, because closing the question (Rejected) and
  // New game lead to different outcomes.
  EXPECT_NE(TfrmContinuePuzzle::kNewGame, int(QDialog::Accepted));
  EXPECT_NE(TfrmContinuePuzzle::kNewGame, int(QDialog::Rejected));
  EXPECT_EQ(RunShown(resume, [](TfrmContinuePuzzle& d) { d.btnContinue->click(); }), QDialog::Accepted);
  EXPECT_EQ(RunShown(resume, [](TfrmContinuePuzzle& d) { d.btnNewGame->click(); }), TfrmContinuePuzzle::kNewGame);
  EXPECT_EQ(RunShown(resume, [](TfrmContinuePuzzle& d) { d.close(); }), QDialog::Rejected);
}

TEST(HighScore, ColumnsAndRows) {
  TfmHighScore d;
  EXPECT_EQ(d.windowTitle(), "High Score");
  EXPECT_EQ(d.btnOk->text(), "OK");
  QTreeWidget* list = d.ListView1;
  ASSERT_EQ(list->columnCount(), 3);
  const char* names[] = {"No", "Name", "Time"};
  const int widths[] = {40, 250, 120};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(list->headerItem()->text(c), names[c]);
    EXPECT_EQ(list->columnWidth(c), widths[c]);
  }
  EXPECT_EQ(list->headerItem()->textAlignment(2) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_FALSE(list->rootIsDecorated());
  EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);

  d.SetRows({{1, "Ann", FormatTime(75)}, {2, "Bob", FormatTime(3600)}, {10, "Zoë", FormatTime(86399)}});
  // Setting the same three rows twice and still counting three proves that SetRows replaces the
  // rows. 86399 seconds, one second short of a day, formats as 23:59:59.
  d.SetRows({{1, "Ann", FormatTime(75)}, {2, "Bob", FormatTime(3600)}, {10, "Zoë", FormatTime(86399)}});
  ASSERT_EQ(list->topLevelItemCount(), 3);  // SetRows replaces, it does not append
  const char* expected[3][3] = {{"1", "Ann", "00:01:15"}, {"2", "Bob", "01:00:00"}, {"10", "Zoë", "23:59:59"}};
  for (int r = 0; r < 3; ++r) {
    QTreeWidgetItem* item = list->topLevelItem(r);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(item->text(c), QString::fromUtf8(expected[r][c]));
    EXPECT_EQ(item->textAlignment(2) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_FALSE(item->flags() & Qt::ItemIsEditable);
  }
  EXPECT_EQ(RunShown(d, [](TfmHighScore& dlg) { dlg.btnOk->click(); }), QDialog::Accepted);
}

TEST(BestTopTen, NameIsCappedAtThirtyCharacters) {
  TfmBestTopTen d;
  EXPECT_EQ(d.windowTitle(), "Best Top Ten");
  EXPECT_EQ(d.Label1->text(), "Enter Your Name :");
  EXPECT_EQ(d.btnOk->text(), "OK");
  EXPECT_EQ(d.Edit1->maxLength(), 30);
  // Forty characters are fed in both through SetName and through typing, and both paths end with
  // the first thirty.
  const QString forty = QString("abcdefghij").repeated(4);
  d.SetName(forty);
  EXPECT_EQ(d.Name(), forty.left(30));
  const int result = RunShown(d, [&](TfmBestTopTen& dlg) {
    dlg.Edit1->clear();
    QTest::keyClicks(dlg.Edit1, forty);
    dlg.btnOk->click();
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(d.Name(), forty.left(30));
  d.SetName("Short");
  EXPECT_EQ(d.Name(), "Short");
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
  int Count = 0;
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) ++Count;
    return false;
  }
};

TEST(ProgressInfo, TextAndBarPaintAtOnce) {
  TfrmProgressInfo d;
  EXPECT_EQ(d.windowTitle(), "Creating Pieces Data...");
  EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(d.lblInfo->text(), "Building ...");
  EXPECT_TRUE(d.lblInfo->font().bold());
  EXPECT_TRUE(d.lblInfo->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(d.ProgressBar1->minimum(), 0);
  EXPECT_EQ(d.ProgressBar1->maximum(), 100);
  // Before showing nothing is painted, but the values are kept.
  d.SetPercent(5);
  EXPECT_EQ(d.ProgressBar1->value(), 5);

  // From here on no event loop runs, so only paints made inside SetText and SetPercent themselves
  // can raise the counts. Painting that is merely scheduled would leave them unchanged.
  d.show();  // no event loop from here on: the builder keeps the main thread
  PaintCounter labelPaints, barPaints;
  d.lblInfo->installEventFilter(&labelPaints);
  d.ProgressBar1->installEventFilter(&barPaints);
  d.SetText("Building pieces 3 of 9");
  EXPECT_EQ(d.lblInfo->text(), "Building pieces 3 of 9");
  EXPECT_GE(labelPaints.Count, 1);
  const int before = barPaints.Count;
  d.SetPercent(42);
  EXPECT_EQ(d.ProgressBar1->value(), 42);
  EXPECT_GT(barPaints.Count, before);
  // Values outside 0..100 are clamped: 300 shows as 100 and -5 shows as 0.
  d.SetPercent(300);
  EXPECT_EQ(d.ProgressBar1->value(), 100);
  d.SetPercent(-5);
  EXPECT_EQ(d.ProgressBar1->value(), 0);
  d.close();
}

TEST(About, TextsSizeAndClosing) {
  TfrmAbout d;
  EXPECT_EQ(d.windowTitle(), "About");
  EXPECT_EQ(d.lblTitle->text(), "Tessellon");
  EXPECT_TRUE(d.lblTitle->font().bold());
  EXPECT_GT(d.lblTitle->font().pointSize(), d.lblProduct->font().pointSize());
  EXPECT_FALSE(d.lblTagline->text().isEmpty());
  EXPECT_FALSE(d.lblTagline->text().contains('\n'));
  EXPECT_EQ(d.lblProduct->text(), "Jigsaw Tessellon");
  EXPECT_EQ(d.lblPlatformsCaption->text(), "Tessellon for :");
  EXPECT_EQ(d.lblPlatforms->text(), "Windows 95, 98, ME, 2000, NT, XP, Vista");
  EXPECT_EQ(d.btnOk->text(), "OK");
  EXPECT_EQ(d.btnOk->parentWidget(), d.pnlBottom);
  EXPECT_EQ(d.palette().color(QPalette::Window), QColor(Qt::white));
  // The image is hidden so the dialog's size comes from its texts and bottom panel. With the image
  // shown, the image covers the whole dialog, as the second dialog below checks.
  d.Image1->hide();
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_EQ(d.size(), QSize(300, 236));

  // Tag non-zero: Escape is ignored.
  d.Tag = 1;
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_TRUE(d.isVisible());
  d.Tag = 0;
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Rejected);

  // A click on the image closes too, while Tag is 0.
  TfrmAbout withImage;
  withImage.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&withImage));
  EXPECT_EQ(withImage.Image1->geometry(), withImage.rect());
  withImage.Tag = 1;
  QTest::mouseClick(withImage.Image1, Qt::LeftButton);
  EXPECT_TRUE(withImage.isVisible());
  withImage.Tag = 0;
  QTest::mouseClick(withImage.Image1, Qt::LeftButton);
  EXPECT_FALSE(withImage.isVisible());

  TfrmAbout ok;
  EXPECT_EQ(RunShown(ok, [](TfrmAbout& dlg) { dlg.btnOk->click(); }), QDialog::Accepted);
}

// No text is cut: every label and button is at least as wide as its text needs.
TEST(AllDialogs, TextsFit) {
  // The long picture name, the wide "123X" label and the longer time caption make each dialog show
  // near its widest texts.
  TJigsawProject2 project;
  AddPicture(project, 1, "A picture with a rather long name for the list", SolidJpeg(20, 20, 0xFF808080));
  TfrmChooseBitmap choose;
  choose.SetProject(&project);
  TfrmDifficulty difficulty;
  TfrmWin win;
  win.SetBigLabel("You win but you cheat 123X", 16);
  win.lblTime->setText("Your estimated time to solve:");
  TfrmPlayAgain again;
  TfrmNextBitmap next;
  TfmHighScore high;
  TfmBestTopTen best;
  TfrmProgressInfo progress;
  TfrmAbout about;
  about.Image1->hide();
  TfrmContinuePuzzle resume;
  resume.SetPuzzle("Mountain Lake at Sunset", 540, FormatTime(3725));
  for (QDialog* d : std::initializer_list<QDialog*>{&choose, &difficulty, &win, &again, &next, &high, &best,
                                                     &progress, &about, &resume}) {
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    for (QLabel* label : d->findChildren<QLabel*>()) {
      // Hidden labels are skipped, since their geometry need not be laid out. Empty labels are
      // skipped because they need no width.
      if (!label->isVisible() || label->text().isEmpty()) continue;
      // The width needed is the text's advance plus the frame on both sides. The label's contents
      // width plus the same frame has to cover it.
      const int need = label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->frameWidth();
      EXPECT_GE(label->contentsRect().width() + 2 * label->frameWidth(), need)
          << d->windowTitle().toStdString() << ": " << label->text().toStdString();
    }
    for (QAbstractButton* button : d->findChildren<QAbstractButton*>()) {
      if (!button->isVisible()) continue;
      EXPECT_GE(button->width(), button->minimumSizeHint().width())
          << d->windowTitle().toStdString() << ": " << button->text().toStdString();
    }
    EXPECT_GE(d->width(), d->minimumSizeHint().width()) << d->windowTitle().toStdString();
    EXPECT_GE(d->height(), d->minimumSizeHint().height()) << d->windowTitle().toStdString();
    d->hide();
  }
}

TEST(FormatTime, HoursMinutesSeconds) {
  // Hours do not wrap at 24. INT32_MAX is 2147483647 s: 596523 h makes 2147482800 s, and the
  // remaining 847 s are 14 min 7 s. INT32_MIN formats as a sign followed by a magnitude one
  // larger, 14:08, although that magnitude does not fit in an int32.
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "00:00:00"},           {59, "00:00:59"},          {60, "00:01:00"},
      {3599, "00:59:59"},        {3600, "01:00:00"},        {86399, "23:59:59"},
      {86400, "24:00:00"},       {360000, "100:00:00"},     {INT32_MAX, "596523:14:07"},
      {-61, "-00:01:01"},        {INT32_MIN, "-596523:14:08"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatTime(seconds), text) << seconds;
}


TEST(BestTopTenNames, CharactersTheTableCannotKeepAreLeftOutAndSaid) {
  struct TCase {
    QString Typed;
    QString Kept;
    QString Dropped;  // empty: no note
  };
  // Characters Windows-1252 has, such as the euro sign, are kept. Others are removed from the name
  // and named in the note. A character outside the Basic Multilingual Plane goes as a whole and
  // not half of its surrogate pair. When nothing is dropped, the note stays hidden.
  const TCase cases[] = {
      {"Ada", "Ada", ""},
      {QString::fromUtf8("Zo\u00EB \u4E2D"), QString::fromUtf8("Zo\u00EB "), QString::fromUtf8("\u4E2D")},
      {QString::fromUtf8("\U0001F600x\u20AC"), QString::fromUtf8("x\u20AC"), QString::fromUtf8("\U0001F600")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed.toStdString());
    TfmBestTopTen d;
    d.Edit1->setFocus();
    d.Edit1->insert(c.Typed);
    EXPECT_EQ(d.Name(), c.Kept);
    EXPECT_EQ(d.lblNote->isHidden(), c.Dropped.isEmpty());
    if (!c.Dropped.isEmpty()) {
      EXPECT_TRUE(d.lblNote->text().contains(c.Dropped)) << d.lblNote->text().toStdString();
    }
  }
  QString dropped;
  // KeepCp1252 returns the kept text and writes the left-out characters, in order, to its second
  // argument.
  EXPECT_EQ(KeepCp1252(QString::fromUtf8("a\u0101b"), &dropped), "ab");
  EXPECT_EQ(dropped, QString::fromUtf8("\u0101"));
}

TEST(Difficulty, BigChoicesFollowTheBandsAndLeaveTheRangeAlone) {
  TfrmDifficulty d;
  d.SetRange(25, 50);
  // The big items are added after the six bands, so the band items keep indexes 0 to 5. With no
  // kept choice (0), the selection still follows the range 25–50, which is item 1.
  d.SetBigChoices({0, 2}, 0);  // about 1,000 and about 5,000
  ASSERT_EQ(d.ComboBox1->count(), 8);
  EXPECT_EQ(d.ComboBox1->itemText(6), "About 1,000 pieces");
  EXPECT_EQ(d.ComboBox1->itemText(7), "About 5,000 pieces");
  EXPECT_EQ(d.ComboBox1->currentIndex(), 1);
  EXPECT_EQ(d.BigPieces, 0);

  EXPECT_EQ(RunShown(d, [](TfrmDifficulty& dlg) {
              dlg.ComboBox1->setCurrentIndex(7);
              dlg.btnOk->click();
            }),
            QDialog::Accepted);
  // Picking a big item sets BigPieces but leaves the range as it was, so the project's own range
  // is not overwritten.
  EXPECT_EQ(d.BigPieces, 5000);
  EXPECT_EQ(std::make_pair(d.NumPiecesMin, d.NumPiecesMax), std::make_pair(25, 50));

  // The kept choice shows selected; a band picked afterwards is a band again.
  TfrmDifficulty again;
  again.SetRange(25, 50);
  again.SetBigChoices({0, 2}, 5000);
  EXPECT_EQ(again.ComboBox1->currentIndex(), 7);
  EXPECT_EQ(again.BigPieces, 5000);
  RunShown(again, [](TfrmDifficulty& dlg) {
    dlg.ComboBox1->setCurrentIndex(3);
    dlg.btnOk->click();
  });
  EXPECT_EQ(again.BigPieces, 0);
  EXPECT_EQ(std::make_pair(again.NumPiecesMin, again.NumPiecesMax), std::make_pair(101, 150));

  // A kept choice the picture no longer allows is not shown; nothing allowed, nothing added.
  TfrmDifficulty none;
  none.SetRange(25, 50);
  // With no big sizes allowed, nothing is added. A kept 5000 is then dropped, leaving BigPieces 0
  // and the band selected.
  none.SetBigChoices({}, 5000);
  EXPECT_EQ(none.ComboBox1->count(), 6);
  EXPECT_EQ(none.ComboBox1->currentIndex(), 1);
  EXPECT_EQ(none.BigPieces, 0);
}

}  // namespace
}  // namespace tessellon::app
