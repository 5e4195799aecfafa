/*
 * Tests TJigsawSpriteCreator, which cuts a picture into pieces for a band and packs each piece's
 * sprites and shadow. MakeLayout seeds the shared random source, loads the generated library, sets
 * band and rotation, and runs Execute. It can record progress, whose callback runs once per
 * finished piece in row-major order. Other tests check the 40-byte row-major records, rebuilding a
 * layout from a saved TJigsawFile (with or without its picture), rejecting saves that do not fit
 * the grid, and the failures for an empty picture or a missing library.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "SpriteFixture.h"
#include "data/TJigsawFile.h"
#include "services/uVnConfig.h"

using namespace tessellon;
using namespace tessellon::spritetest;

namespace {

// Progress reports as the callback saw them.
struct Progress {
  std::vector<int> done;
  // Stays -1 until the callback runs at least once.
  int total = -1;
};

// A creator over a picture, progress recorded.
TJigsawSpriteCreator MakeLayout(const Bitmap32& Picture, int Band, bool NoRotation, unsigned Seed, Progress* P = nullptr) {
  // The seed drives rotations and scatter, so the same seed and inputs give the same records.
  StandardFunc().Seed(Seed);
  TJigsawSpriteCreator creator(Picture);
  creator.LoadLibrary(LibraryBlock());
  creator.Difficulty = Band;
  creator.NoRotation = NoRotation;
  if (P) {
    creator.OnProgress = [P](TJigsawSpriteCreator& Sender, int Done, int Total) {
      // Done counts from 1. With 7 columns, Done 8 is row 1, column 0, and that piece must already
      // exist when it is reported.
      EXPECT_EQ(Sender.Pieces()[(Done - 1) / Sender.Columns()][(Done - 1) % Sender.Columns()] != nullptr, true);
      P->done.push_back(Done);
      P->total = Total;
    };
  }
  creator.Execute();
  return creator;
}

}  // namespace

TEST(SpriteCreator, NewLayoutHasEveryPieceWithFourSpritesAndOneShadow) {
  const Bitmap32 picture = Noise(640, 480, 7);
  Progress progress;
  TJigsawSpriteCreator creator = MakeLayout(picture, 1, false, 11, &progress);
  // 640 x 480 in band 1 is 7 x 5 cells of the second size set.
  ASSERT_EQ(creator.Columns(), 7);
  ASSERT_EQ(creator.Rows(), 5);
  const TVnJigsawPieceCollection& c = creator.Collection();
  // 7 columns times 5 rows.
  const int total = 35;
  EXPECT_EQ(progress.total, total);
  ASSERT_EQ(progress.done.size(), std::size_t(total));
  // Progress must arrive once per piece, counting up from 1 with no gaps.
  for (int i = 0; i < total; ++i) EXPECT_EQ(progress.done[i], i + 1);

  std::set<int> rotations;
  ASSERT_EQ(creator.Pieces().size(), 5u);
  for (int r = 0; r < 5; ++r) {
    ASSERT_EQ(creator.Pieces()[r].size(), 7u);
    for (int col = 0; col < 7; ++col) {
      SCOPED_TRACE(testing::Message() << r << "," << col);
      const TPiece& p = *creator.Pieces()[r][col];
      const TVnPuzzlePieceItem& item = c.PieceItems[static_cast<std::size_t>(r) * 7 + col];
      EXPECT_EQ(p.Row, r);
      EXPECT_EQ(p.Column, col);
      // Side values are template index + 1, so an edge with no template (-1) stores 0.
      EXPECT_EQ(p.TopSide, item.TopTemplate + 1);
      EXPECT_EQ(p.RightSide, item.RightTemplate + 1);
      EXPECT_EQ(p.BottomSide, item.BottomTemplate + 1);
      EXPECT_EQ(p.LeftSide, item.LeftTemplate + 1);
      EXPECT_EQ(p.HomeX, item.HomeX);
      EXPECT_EQ(p.HomeY, item.HomeY);
      EXPECT_EQ(p.Width, item.Image.Width());
      EXPECT_EQ(p.Height, item.Image.Height());
      EXPECT_LT(p.Rotation, 4);
      EXPECT_EQ(p.StartRotation, p.Rotation);
      EXPECT_EQ(p.Joined, 0);
      rotations.insert(p.Rotation);
      // Placed like the game scatters pieces, on a board the size of the fitted picture.
      EXPECT_GE(p.X, 0);
      // Scattered positions keep at least half of each piece on a board the size of the fitted
      // picture.
      EXPECT_LT(p.X, c.GridWidth() - p.Width / 2);
      EXPECT_GE(p.Y, 0);
      EXPECT_LT(p.Y, c.GridHeight() - p.Height / 2);
      EXPECT_EQ(p.StartX, p.X);
      EXPECT_EQ(p.StartY, p.Y);
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(p.Sprites[k].empty(), k != p.Rotation) << k;  // the others when it turns
        EXPECT_EQ(p.Shadows[k].empty(), k != p.Rotation) << k;
      }
      // The creator packs the rendered image as it is.
      EXPECT_TRUE(UnpackSprite(p, 0) == item.Image);
      // Its shadows are grey 30 whatever the collection's edge shade.
      EXPECT_EQ(p.Shadows[p.Rotation][0] & 0xFFFFFFu, 0x1E1E1Eu);
    }
  }
  // For this seed, the 35 pieces between them show all four rotations.
  EXPECT_EQ(rotations.size(), 4u);
  EXPECT_GT(creator.BufferBytes(), 0);
}

TEST(SpriteCreator, NoRotationKeepsEveryPieceUpright) {
  // Band 0 with NoRotation set.
  TJigsawSpriteCreator creator = MakeLayout(Gradient(300, 200), 0, true, 5);
  for (const auto& row : creator.Pieces()) {
    for (const auto& p : row) {
      EXPECT_EQ(p->Rotation, 0);
      EXPECT_EQ(p->StartRotation, 0);
      EXPECT_FALSE(p->Sprites[0].empty());
      EXPECT_FALSE(p->Shadows[0].empty());
      for (int k = 1; k < 4; ++k) EXPECT_TRUE(p->Sprites[k].empty());
    }
  }
}

TEST(SpriteCreator, RecordsAreRowMajorFortyByteBlocks) {
  TJigsawSpriteCreator creator = MakeLayout(Gradient(800, 600), 0, false, 3);
  const int C = creator.Columns(), R = creator.Rows();
  // Records come in row-major order: row r, column c is at r * C + c.
  const std::vector<TJigsawArrayData> records = creator.Records();
  ASSERT_EQ(records.size(), std::size_t(C) * R);
  for (int r = 0; r < R; ++r) {
    for (int c = 0; c < C; ++c) {
      const TPiece& p = *creator.Pieces()[r][c];
      const TJigsawArrayData& rec = records[static_cast<std::size_t>(r) * C + c];
      EXPECT_EQ(rec.LeftSide, p.LeftSide);
      EXPECT_EQ(rec.TopSide, p.TopSide);
      EXPECT_EQ(rec.HomeX, p.HomeX);
      EXPECT_EQ(rec.HomeY, p.HomeY);
      EXPECT_EQ(rec.X, p.X);
      EXPECT_EQ(rec.Width, p.Width);
      EXPECT_EQ(rec.Rotation, p.Rotation);
    }
  }
  TMemoryStream out;
  creator.WriteRecords(out);
  // WriteRecords writes 40 bytes per piece and nothing more.
  ASSERT_EQ(out.Size(), std::int64_t(C) * R * 40);
  for (int i = 0; i < C * R; ++i) {
    TJigsawArrayData back;
    back.ReadFrom(out.Memory() + i * 40);
    EXPECT_EQ(back, records[static_cast<std::size_t>(i)]);
    // The last byte of each 40-byte block is written as 0.
    EXPECT_EQ(out.Memory()[i * 40 + 39], 0);
  }
  // The same seed gives the same layout.
  EXPECT_EQ(MakeLayout(Gradient(800, 600), 0, false, 3).Records(), records);
}

TEST(SpriteCreator, SavedGameRebuildsTheSameLayout) {
  const Bitmap32 picture = Noise(500, 400, 9);
  TJigsawSpriteCreator first = MakeLayout(picture, 2, false, 21);
  std::vector<TJigsawArrayData> records = first.Records();
  // A game in progress: one piece moved, turned and joined.
  records[3].X = 17;
  records[3].Y = 23;
  records[3].Rotation = 2;
  records[3].Joined = 1;

  TJigsawFile saved;
  saved.Columns = first.Columns();
  saved.Rows = first.Rows();
  saved.Difficulty = 2;
  saved.Records = records;
  // Through the file format (version 6 names its picture instead of carrying it).
  TMemoryStream file;
  // SetKeepRecords makes the save write the records themselves.
  saved.SetKeepRecords(true);
  saved.SaveToStream(file);
  file.SetPosition(0);
  TJigsawFile loaded;
  loaded.LoadFromStream(file);

  StandardFunc().Seed(999);  // the restore draws nothing from it
  // The creator takes the grid, band and records from the file and the picture from the second
  // argument. Its Difficulty comes from the file.
  TJigsawSpriteCreator second(loaded, picture);
  second.LoadLibrary(LibraryBlock());
  EXPECT_EQ(second.Difficulty, 2);
  second.Execute();
  ASSERT_EQ(second.Columns(), first.Columns());
  ASSERT_EQ(second.Rows(), first.Rows());
  // The restore hands back the records unchanged, including piece 3's game state.
  EXPECT_EQ(second.Records(), records);
  for (int r = 0; r < first.Rows(); ++r) {
    for (int c = 0; c < first.Columns(); ++c) {
      const TPiece& a = *first.Pieces()[r][c];
      const TPiece& b = *second.Pieces()[r][c];
      for (int k = 0; k < 4; ++k) EXPECT_TRUE(UnpackSprite(a, k) == UnpackSprite(b, k)) << r << "," << c << " " << k;
      EXPECT_EQ(a.TopKnob, b.TopKnob);
      EXPECT_EQ(a.LeftKnob, b.LeftKnob);
    }
  }
  // Record 3 is row 3 / C, column 3 % C.
  const TPiece& joined = *second.Pieces()[3 / first.Columns()][3 % first.Columns()];
  // The joined piece has a shadow for the rotation it shows.
  EXPECT_FALSE(joined.Shadows[joined.Rotation & 3].empty());

  // A saved game that carries its picture needs nothing else.
  saved.Picture = picture;
  // With the picture set on the file, the one-argument constructor is enough.
  TJigsawSpriteCreator third(saved);
  third.LoadLibrary(LibraryBlock());
  third.Execute();
  EXPECT_EQ(third.Records(), records);
}

TEST(SpriteCreator, SavedGamesThatDoNotFitTheGridAreRejected) {
  const Bitmap32 picture = Gradient(400, 300);
  TJigsawSpriteCreator first = MakeLayout(picture, 0, false, 1);
  const std::vector<TJigsawArrayData> good = first.Records();

  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*spoil)(TJigsawFile&);
  };
  const Case cases[] = {
      {"too few records", [](TJigsawFile& f) { f.Records.pop_back(); }},
      {"another grid", [](TJigsawFile& f) { f.Columns += 1; }},
      {"home far outside", [](TJigsawFile& f) { f.Records[0].HomeX = INT_MIN; }},
      {"home far below", [](TJigsawFile& f) { f.Records[1].HomeY = INT_MAX; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TJigsawFile saved;
    saved.Columns = first.Columns();
    saved.Rows = first.Rows();
    saved.Difficulty = 0;
    saved.Records = good;
    saved.Picture = picture;
    // Each case spoils one thing in an otherwise good save, and Execute must throw
    // ETemplateLibraryError.
    c.spoil(saved);
    TJigsawSpriteCreator creator(saved);
    creator.LoadLibrary(LibraryBlock());
    EXPECT_THROW(creator.Execute(), ETemplateLibraryError);
  }
  // Side values the library does not have become flat sides instead of failing.
  TJigsawFile odd;
  odd.Columns = first.Columns();
  odd.Rows = first.Rows();
  odd.Difficulty = 0;
  odd.Records = good;
  // 250 is a side value the generated library does not have.
  odd.Records[0].RightSide = 250;
  odd.Picture = picture;
  TJigsawSpriteCreator creator(odd);
  creator.LoadLibrary(LibraryBlock());
  creator.Execute();
  // An unknown side value becomes side 0 with a zero knob.
  EXPECT_EQ(creator.Pieces()[0][0]->RightSide, 0);
  EXPECT_EQ(creator.Pieces()[0][0]->RightKnob, 0);
}

TEST(SpriteCreator, EmptyPictureAndMissingLibraryFail) {
  // An empty bitmap fails with EVnError even though a library is loaded.
  TJigsawSpriteCreator empty{Bitmap32()};
  empty.LoadLibrary(LibraryBlock());
  EXPECT_THROW(empty.Execute(), EVnError);
  // Without a library nothing fits.
  TJigsawSpriteCreator bare(Gradient(100, 100));
  // LoadLibrary is never called, so no size set can fit.
  EXPECT_THROW(bare.Execute(), ETemplateLibraryError);
}
