// A big game in the jigsaw application: built at the picture's own size on a table larger than the
// board, cancelled with nothing left over, saved to .jsw bytes and restored with the same pieces;
// and what it keeps in our settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "core/MainThread.h"
#include "core/PaintBox.h"
#include "jigsaw/uTemplateGenerator.h"
#include "jigsaw/uVnBigGames.h"
#include "jigsaw/uVnDifficulty.h"
#include "jigsaw/uVnJigsawApplication.h"
#include "jigsaw/uVnJigsawSprites.h"
#include "services/uVnConfig.h"

namespace tessellon {
namespace {

using apptest::LibraryBlock;
using apptest::TQuietJigsawApp;

Bitmap32 MakePicture(int W, int H) {
  Bitmap32 b(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      b.ScanLine(y)[x] = 0xFF000000u | (static_cast<TColor32>(x * 255 / W) << 16) |
                         (static_cast<TColor32>(y * 255 / H) << 8) | static_cast<TColor32>((x ^ y) & 0xFF);
  return b;
}

class BigGame : public ::testing::Test {
protected:
  static constexpr int kW = 1400, kH = 1000;  // about 1,000 pieces of 38 x 38 or 44 x 44 fit

  void SetUp() override {
    FPrevLoop = SetMainThread(&FLoop);
    FPrevFunc = SetStandardFunc(&FFunc);
    FFunc.Seed(77);
    FPaintBox.SetWidth(800);
    FPaintBox.SetHeight(600);
    const auto& block = LibraryBlock();
    FProject.TemplateLibrary.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
    FProject.NoRotation = 0;
    FApp = TVnCustomApplicationClient::Create<TQuietJigsawApp>();
    FApp->SetClientArea(&FPaintBox);
    FApp->SetProject(&FProject);
  }
  void TearDown() override {
    FApp.reset();
    SetStandardFunc(FPrevFunc);
    SetMainThread(FPrevLoop);
  }
  void NewBigGame(int Pieces) {
    FApp->Picture = MakePicture(kW, kH);
    FApp->DifficultyIndex = 3;
    FApp->TargetPieces = Pieces;
    FApp->NewGame();
  }

  TSimpleMainLoop FLoop;
  IMainThread* FPrevLoop = nullptr;
  TVnStandardFunc FFunc;
  TVnStandardFunc* FPrevFunc = nullptr;
  THeadlessPaintBox FPaintBox;
  TJigsawProject2 FProject;
  std::unique_ptr<TQuietJigsawApp> FApp;
};

TEST_F(BigGame, IsCutAtThePicturesOwnSizeAndScatteredOverALargerTable) {
  NewBigGame(1000);
  ASSERT_TRUE(FApp->BigGame());
  const TVnJigsawPieceCollection& pc = FApp->PieceCollection();
  const int n = pc.Columns() * pc.Rows();
  EXPECT_LE(std::abs(n - 1000), 100);
  EXPECT_LE(pc.GridWidth(), kW);
  EXPECT_LE(pc.GridHeight(), kH);
  // The board is the client area; the table is larger, and the picture takes a smaller share of
  // it than kTablePictureShare.
  const TPoint table = FApp->TableSize();
  EXPECT_GE(table.X, 800);
  EXPECT_GE(table.Y, 600);
  EXPECT_GE(table.X, pc.GridWidth());
  EXPECT_GE(table.Y, pc.GridHeight());
  EXPECT_LE(double(pc.GridWidth()) * pc.GridHeight(), kTablePictureShare * table.X * table.Y + 1);
  int beyondBoard = 0;
  for (const auto& row : FApp->Pieces())
    for (const auto& p : row) {
      EXPECT_GE(p->X, 0);
      EXPECT_LT(p->X, table.X - p->Width / 2);
      EXPECT_GE(p->Y, 0);
      EXPECT_LT(p->Y, table.Y - p->Height / 2);
      beyondBoard += p->X >= 800 || p->Y >= 600;
    }
  EXPECT_GT(beyondBoard, n / 4);
  ASSERT_NE(FApp->Board(), nullptr);
  EXPECT_EQ(FApp->Board()->Columns * FApp->Board()->Rows, n);
  // The board plays on that table and starts showing all of it.
  EXPECT_EQ(FApp->Board()->TableWidth(), table.X);
  EXPECT_EQ(FApp->Board()->TableHeight(), table.Y);
  EXPECT_LE(FApp->Board()->View().Scale * table.X, 800.0 + 1e-9);
  EXPECT_LE(FApp->Board()->View().Scale * table.Y, 600.0 + 1e-9);
  // A game of the bands next keeps to the board, as always.
  FApp->CloseGame();
  FApp->Picture = MakePicture(kW, kH);
  FApp->TargetPieces = 0;
  FApp->NewGame();
  EXPECT_FALSE(FApp->BigGame());
  EXPECT_EQ(FApp->TableSize().X, 800);
  EXPECT_EQ(FApp->TableSize().Y, 600);
  EXPECT_LE(pc.GridWidth(), pc.MaxWidth);
  EXPECT_TRUE(FApp->Board()->View().IsIdentity());
}

TEST_F(BigGame, SavedToJswBytesAndRestoredGivesTheSamePieces) {
  NewBigGame(1000);
  const TVnJigsawPieceCollection& pc = FApp->PieceCollection();
  const int columns = pc.Columns(), rows = pc.Rows();
  const Bitmap32 fitted = pc.FittedPicture;
  // Some play: a piece moved and turned, two joined.
  FApp->Board()->Pieces[0][0]->X = 1234;
  FApp->Board()->Pieces[0][0]->Rotation = 2;
  FApp->Board()->Pieces[1][1]->Joined = 1;

  TJigsawFile file;
  file.Columns = columns;
  file.Rows = rows;
  file.Difficulty = FApp->DifficultyIndex;
  file.GameTime = 99;
  const std::vector<TJigsawArrayData> before = PiecesToRecords(FApp->Board()->Pieces, columns, rows);
  file.Records = before;
  TMemoryStream bytes;
  file.SaveToStream(bytes);
  // The format holds the grid as it is: Columns x Rows records of 40 bytes after the header.
  EXPECT_GE(bytes.Size(), static_cast<std::int64_t>(before.size()) * 40);

  FApp->CloseGame();
  TJigsawFile loaded;
  bytes.SetPosition(0);
  loaded.LoadFromStream(bytes);
  ASSERT_EQ(loaded.Columns, columns);
  ASSERT_EQ(loaded.Rows, rows);
  FApp->Picture = MakePicture(kW, kH);
  FApp->TargetPieces = 0;  // a restored game takes its grid from the save
  FApp->SavedGame = &loaded;
  FApp->NewGame();
  EXPECT_TRUE(FApp->BigGame());
  EXPECT_EQ(FApp->GameTime(), 99);
  ASSERT_EQ(pc.Columns(), columns);
  ASSERT_EQ(pc.Rows(), rows);
  EXPECT_TRUE(pc.FittedPicture.Width() == fitted.Width() && pc.FittedPicture.Height() == fitted.Height());
  bool samePixels = true;
  for (int y = 0; y < fitted.Height() && samePixels; y += 7)
    for (int x = 0; x < fitted.Width(); x += 5) samePixels = samePixels && fitted.Pixel(x, y) == pc.FittedPicture.Pixel(x, y);
  EXPECT_TRUE(samePixels);
  const std::vector<TJigsawArrayData> after = PiecesToRecords(FApp->Pieces(), columns, rows);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i], before[i]) << i;
  EXPECT_EQ(after[0].X, 1234);
  EXPECT_EQ(after[0].Rotation, 2);
  // The pieces' images come back too, held once, by the board.
  std::int64_t boardBytes = 0, appBytes = 0;
  for (std::size_t r = 0; r < FApp->Pieces().size(); ++r)
    for (std::size_t c = 0; c < FApp->Pieces()[r].size(); ++c) {
      const TPiece& p = *FApp->Board()->Pieces[r][c];
      ASSERT_EQ(UnpackSprite(p, p.Rotation).Width(), p.RotatedWidth(p.Rotation));
      ASSERT_EQ(p.Shadows[p.Rotation].size(), static_cast<std::size_t>(p.Width) * p.Height);
      boardBytes += p.BufferBytes();
      appBytes += FApp->Pieces()[r][c]->BufferBytes();
    }
  EXPECT_GT(boardBytes, 0);
  EXPECT_EQ(appBytes, 0);

  // A save of the band's game still restores in the band.
  FApp->CloseGame();
  FApp->Picture = MakePicture(kW, kH);
  FApp->NewGame();
  ASSERT_FALSE(FApp->BigGame());
  TJigsawFile band;
  band.Columns = pc.Columns();
  band.Rows = pc.Rows();
  band.Difficulty = FApp->DifficultyIndex;
  band.Records = PiecesToRecords(FApp->Pieces(), band.Columns, band.Rows);
  FApp->CloseGame();
  FApp->Picture = MakePicture(kW, kH);
  FApp->SavedGame = &band;
  FApp->NewGame();
  EXPECT_FALSE(FApp->BigGame());
  EXPECT_EQ(PiecesToRecords(FApp->Pieces(), band.Columns, band.Rows), band.Records);
}

TEST_F(BigGame, CancelLeavesNoHalfBuiltGame) {
  std::vector<TProgressStage> stages;
  std::vector<bool> cancellable;
  int steps = 0;
  FApp->OnProgress = [&](TObject*, TProgressStage Stage, std::uint8_t, bool, const TRect&, const std::string&) {
    stages.push_back(Stage);
    if (Stage == TProgressStage::psStarting) cancellable.push_back(FApp->ProgressCancellable());
    if (Stage == TProgressStage::psRunning && ++steps == 300) FApp->CancelProgress();
  };
  EXPECT_THROW(NewBigGame(1000), EProgressCancelled);
  EXPECT_EQ(cancellable, std::vector<bool>{true});
  EXPECT_EQ(steps, 300);
  ASSERT_FALSE(stages.empty());
  EXPECT_EQ(stages.back(), TProgressStage::psEnding);
  EXPECT_TRUE(FApp->Pieces().empty());
  EXPECT_EQ(FApp->Board(), nullptr);
  EXPECT_EQ(FApp->GuideImage(), nullptr);
  EXPECT_TRUE(FApp->PieceCollection().PieceItems.empty());
  EXPECT_TRUE(FApp->PieceCollection().FittedPicture.Empty());
  EXPECT_FALSE(FApp->BigGame());
  EXPECT_FALSE(FApp->ProgressCancellable());

  // The next game builds whole; a cancel asked for before it began is not carried into it.
  FApp->CancelProgress();
  FApp->CloseGame();
  stages.clear();
  steps = -100000;
  FApp->Picture = MakePicture(kW, kH);
  FApp->TargetPieces = 0;
  FApp->NewGame();
  EXPECT_EQ(cancellable, (std::vector<bool>{true, false}));
  ASSERT_NE(FApp->Board(), nullptr);
  EXPECT_EQ(FApp->Pieces().size(), static_cast<std::size_t>(FApp->PieceCollection().Rows()));
}

TEST_F(BigGame, TooSmallAPictureFailsBeforeAnythingIsBuilt) {
  FApp->Picture = MakePicture(600, 400);
  FApp->TargetPieces = 5000;
  EXPECT_THROW(FApp->NewGame(), ETemplateLibraryError);
  EXPECT_TRUE(FApp->Pieces().empty());
  EXPECT_EQ(FApp->Board(), nullptr);
  // The application keeps its picture for the next attempt.
  EXPECT_EQ(FApp->Picture.Width(), 600);
}

TEST(BigTable, GrowsWithThePictureKeepingTheBoardsShape) {
  struct Case {
    int BoardW, BoardH, PictureW, PictureH;
  };
  for (const Case& c : {Case{1024, 768, 988, 646}, Case{1024, 768, 3828, 2376}, Case{1600, 900, 5368, 3608},
                        Case{800, 600, 600, 2000}}) {
    const TPoint t = BigTableSize(c.BoardW, c.BoardH, c.PictureW, c.PictureH);
    EXPECT_GE(t.X, c.BoardW);
    EXPECT_GE(t.Y, c.BoardH);
    EXPECT_GE(t.X, c.PictureW);
    EXPECT_GE(t.Y, c.PictureH);
    EXPECT_LE(double(c.PictureW) * c.PictureH, kTablePictureShare * t.X * t.Y + 1.0);
    EXPECT_NEAR(double(t.X) / t.Y, double(c.BoardW) / c.BoardH, 0.01);
  }
  EXPECT_EQ(BigTableSize(0, 0, 100, 100).X, 0);
}

TEST(BigSettings, ChoiceAndBestTimePerPictureAndSize) {
  TVnConfig config;
  const std::uint64_t project = 0x0123456789ABCDEFull;
  EXPECT_EQ(ReadBigChoice(config, project, 7), 0);
  WriteBigChoice(config, project, 7, 5000);
  EXPECT_EQ(ReadBigChoice(config, project, 7), 5000);
  EXPECT_EQ(ReadBigChoice(config, project, 8), 0);
  EXPECT_EQ(ReadBigChoice(config, project + 1, 7), 0);
  WriteBigChoice(config, project, 7, 0);
  EXPECT_EQ(ReadBigChoice(config, project, 7), 0);
  // A picture that never had a choice gets no value written.
  const int items = config.ItemCount();
  WriteBigChoice(config, project, 9, 0);
  EXPECT_EQ(config.ItemCount(), items);
  // Values edited by hand that name no big choice are none.
  for (const char* bad : {"4999", "-1000", "1e3", "", "1000x", "99999999999"}) {
    config.WriteString(BigChoiceKey(project, 7), bad);
    EXPECT_EQ(ReadBigChoice(config, project, 7), 0) << bad;
  }

  EXPECT_EQ(ReadBigBestTime(config, project, 7, 1000), -1);
  EXPECT_TRUE(RecordBigBestTime(config, project, 7, 1000, 3600));
  EXPECT_FALSE(RecordBigBestTime(config, project, 7, 1000, 4000));
  EXPECT_FALSE(RecordBigBestTime(config, project, 7, 1000, 3600));
  EXPECT_TRUE(RecordBigBestTime(config, project, 7, 1000, 3000));
  EXPECT_EQ(ReadBigBestTime(config, project, 7, 1000), 3000);
  // Per size and per picture.
  EXPECT_EQ(ReadBigBestTime(config, project, 7, 1020), -1);
  EXPECT_EQ(ReadBigBestTime(config, project, 6, 1000), -1);
  config.WriteString(BigBestTimeKey(project, 7, 1000), "soon");
  EXPECT_EQ(ReadBigBestTime(config, project, 7, 1000), -1);
}

}  // namespace
}  // namespace tessellon
