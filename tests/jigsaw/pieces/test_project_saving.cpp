/*
 * Checks that saving a jigsaw project stores the data needed to rebuild its pieces later: piece
 * records for a prepared game, a reduced template library, and prepared layouts. SetUp seeds the
 * shared random source, writes a generated template library to a per-process temp file and points
 * the piece services at it. TearDown clears those global hooks and deletes the file, so no test
 * sees another's services. The last test round-trips running pieces through TJigsawFile on their
 * own, without a project.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "LibraryFixture.h"
#include "core/ImageCodecs.h"
#include "data/TJigsawFile.h"
#include "data/uExecData.h"
#include "jigsaw/uVnJigsawTypes.h"
#include "jigsaw/uVnPieceServices.h"
#include "services/uVnConfig.h"

using namespace tessellon;
using namespace tessellon::testlib;

namespace {
class ProjectSaving : public ::testing::Test {
protected:
  void SetUp() override {
    // A fixed seed makes every layout drawn during a save repeat from run to run.
    StandardFunc().Seed(5);
    // The process id in the name keeps test programs running side by side from sharing one library
    // file.
    FLibrary = (std::filesystem::temp_directory_path() / ("vn_lib_" + std::to_string(getpid()) + ".vnpz")).string();
    TMemoryStream(LibraryBlock(LibraryBody(kReferenceSets))).SaveToFile(FLibrary);
    // Every save in these tests reads its templates from this path. The missing-library test
    // points it elsewhere.
    InstallPieceServices(FLibrary);
  }
  void TearDown() override {
    // The services are global, so they are reset here, before the library file they name is
    // removed.
    SetProjectSaveServices({});
    TJigsawFile::SetPiecesToRecords(nullptr);
    std::filesystem::remove(FLibrary);
  }
  // A gradient whose red and green come from the low 8 bits of x and y, so the picture is not
  // uniform.
  static std::vector<std::uint8_t> Jpeg(int w, int h) {
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.SetPixel(x, y, Color32(std::uint8_t(x), std::uint8_t(y), 90));
    return EncodeJpeg(b);
  }
  std::string FLibrary;
};

// Splits a stream into fixed-size records. Integer division drops any tail shorter than kSize, and
// an empty stream gives no records.
std::vector<TJigsawArrayData> Records(const TMemoryStream& m) {
  std::vector<TJigsawArrayData> out(static_cast<std::size_t>(m.Size()) / TJigsawArrayData::kSize);
  for (std::size_t i = 0; i < out.size(); ++i) out[i].ReadFrom(m.Memory() + i * TJigsawArrayData::kSize);
  return out;
}
}  // namespace

TEST_F(ProjectSaving, CarriedGameRebuildsTheSamePieces) {
  TJigsawProject2 p;
  TBMPData& pic = p.AddPicture(0);
  pic.Data.Bytes() = Jpeg(640, 480);
  // With PrepareGame set, the save stores a grid (SavedColumns, SavedRows) and its piece records,
  // which the loaded project exposes.
  p.PrepareGame = 1;
  TMemoryStream saved;
  p.SaveToStream(saved);
  saved.SetPosition(0);
  TJigsawProject2 q;
  // LoadFromStream takes the stream by pointer here but by reference on TemplateLibrary below.
  q.LoadFromStream(&saved);
  // Band 0 of a 640 x 480 picture: set 0, 3 x 2.
  ASSERT_EQ(q.SavedColumns, 3);
  ASSERT_EQ(q.SavedRows, 2);
  const std::vector<TJigsawArrayData> records = Records(q.SavedPieces);
  ASSERT_EQ(records.size(), 6u);

  // The project's own (reduced) library and the records give back the same grid and images.
  TVnJigsawPieceCollection c;
  // The carried library is read from its start, whatever position the load left it at.
  q.TemplateLibrary.SetPosition(0);
  c.LoadFromStream(q.TemplateLibrary);
  c.Picture = LoadJpeg(q.Pictures[0]->Data.Memory(), static_cast<std::size_t>(q.Pictures[0]->Data.Size()));
  // Band 0 and the same picture must give the grid the save used, so the stored records match it.
  c.SetDifficulty(0);
  c.FitPicture();
  ASSERT_EQ(c.Columns(), 3);
  std::vector<std::array<std::int32_t, 6>> sides;
  // Each record gives four side values and a home, in the order RestorePieces takes them.
  for (const auto& r : records) sides.push_back({r.LeftSide, r.TopSide, r.RightSide, r.BottomSide, r.HomeX, r.HomeY});
  c.RestorePieces(sides);
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(c.PieceItems[i].Image.Width(), records[i].Width) << i;
    EXPECT_EQ(c.PieceItems[i].Image.Height(), records[i].Height) << i;
    EXPECT_EQ(records[i].Reserved, 0);
    EXPECT_LE(records[i].Rotation, 3);
  }
  // Inner edges carry templates, outer ones are flat.
  EXPECT_EQ(records[0].LeftSide, 0);
  EXPECT_NE(records[0].RightSide, 0);
  // Pieces 0 and 1 share an edge, so the right side of the first is the left side of the second.
  EXPECT_EQ(records[0].RightSide, records[1].LeftSide);
}

TEST_F(ProjectSaving, ReducedLibraryAndPreparedLayouts) {
  TJigsawProject2 p;
  TBMPData& a = p.AddPicture(0);
  a.Data.Bytes() = Jpeg(1020, 192);
  TBMPData& b = p.AddPicture(0);
  b.Data.Bytes() = Jpeg(300, 200);
  // Only picture b asks for a prepared layout, so exactly one comes back, with b's ID.
  p.FindPieceRange(b.ID)->Prepare = 1;
  p.AddPicture(1).Data.Bytes() = Jpeg(2000, 30);  // wallpapers take no part
  TMemoryStream saved;
  p.SaveToStream(saved);
  saved.SetPosition(0);
  TJigsawProject2 q;
  q.LoadFromStream(&saved);
  ASSERT_EQ(q.PreparedLayouts.size(), 1u);
  EXPECT_EQ(q.PreparedLayouts[0]->ID, b.ID);
  // A prepared layout holds 40 bytes per piece of its grid.
  EXPECT_EQ(q.PreparedLayouts[0]->Pieces.Size(),
            std::int64_t(q.PreparedLayouts[0]->Columns) * q.PreparedLayouts[0]->Rows * 40);
  TVnJigsawPieceCollection reduced;
  q.TemplateLibrary.SetPosition(0);
  reduced.LoadFromStream(q.TemplateLibrary);
  TVnJigsawPieceCollection full;
  full.LoadFromFile(FLibrary);
  std::vector<std::pair<std::uint8_t, std::uint8_t>> used;
  // Builds the expected size sets: for each picture and each band 0 to 5, the set the full library
  // fits. A negative SizeSet (no fit) is skipped, and repeats are kept once, in first-seen order.
  for (auto [w, h] : {std::pair{1020, 192}, std::pair{300, 200}})
    for (int band = 0; band < 6; ++band) {
      full.SetDifficulty(band);
      const auto fit = full.ComputeFit(w, h);
      if (fit.SizeSet >= 0 && std::find(used.begin(), used.end(), full.Sizes[std::size_t(fit.SizeSet)]) == used.end())
        used.push_back(full.Sizes[std::size_t(fit.SizeSet)]);
    }
  // The reduced library must hold exactly those sets in that order, so it drops any set no picture
  // uses.
  EXPECT_EQ(reduced.Sizes, used);
  // A second save keeps the layouts it has.
  TMemoryStream again;
  q.SaveToStream(again);
  // Saving a loaded project again neither adds nor drops a prepared layout.
  EXPECT_EQ(q.PreparedLayouts.size(), 1u);
}

TEST_F(ProjectSaving, MissingLibraryFailsTheSaveAndWritesNothing) {
  // The path names no file, so the save must throw EFOpenError before anything reaches the stream.
  InstallPieceServices(FLibrary + ".missing");
  TJigsawProject2 p;
  p.AddPicture(0).Data.Bytes() = Jpeg(64, 48);
  TMemoryStream out;
  EXPECT_THROW(p.SaveToStream(out), EFOpenError);
  EXPECT_EQ(out.Size(), 0);
}

TEST_F(ProjectSaving, SavedGameFromRunningPieces) {
  // Two rows of three pieces, numbered so each record can be told apart.
  TPieces pieces(2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      auto piece = std::make_unique<TPiece>();
      // X = r * 10 + c, so record 4 (row 1, column 1) has X 11. RightSide = c + 1, so record 5
      // (column 2) has 3.
      piece->X = r * 10 + c;
      piece->RightSide = static_cast<std::uint8_t>(c + 1);
      piece->Rotation = 2;
      pieces[std::size_t(r)].push_back(std::move(piece));
    }
  TJigsawFile file;
  file.Columns = 3;
  file.Rows = 2;
  // SetPieces takes a pointer to the running pieces. The save reads them in row-major order, six
  // records in all.
  file.SetPieces(&pieces);
  TMemoryStream m;
  file.SaveToStream(m);
  m.SetPosition(0);
  TJigsawFile back;
  back.LoadFromStream(m);
  ASSERT_EQ(back.Records.size(), 6u);
  EXPECT_EQ(back.Records[4].X, 11);
  EXPECT_EQ(back.Records[5].RightSide, 3);
  EXPECT_EQ(back.Records[5].Rotation, 2);
}
