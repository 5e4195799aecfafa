// The program's data files: beside the program first (a build tree, a game written anywhere with
// its files), then in the data folder of the install tree the program lies in, then where the
// build installs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "services/uVnDataFiles.h"
#include "support/Bytes.h"
#include "support/TempDir.h"

using namespace tessellon;
namespace fs = std::filesystem;

namespace {

TEST(DataFiles, BesideTheProgramThenItsInstallTreeThenWhereInstalled) {
  testsupport::TTempDir root;
  const std::string bin = root / "bin";
  fs::create_directories(bin);
  const std::vector<std::string> candidates = DataFileCandidates("all.vnpz", bin);
  ASSERT_GE(candidates.size(), 3u);
  EXPECT_EQ(candidates[0], bin + "/all.vnpz");
  // The install tree's data folder lies in the tree, beside bin/ (share/tessellon in the GNU layout).
  const std::string inTree = candidates[1];
  ASSERT_EQ(inTree.rfind(root.Path() + "/", 0), 0u) << inTree;
  EXPECT_EQ(fs::path(inTree).filename(), "all.vnpz");

  // Nowhere: the place beside the program, for the error to name.
  EXPECT_EQ(FindDataFile("all.vnpz", bin), bin + "/all.vnpz");
  // A folder of that name is no file.
  fs::create_directories(bin + "/all.vnpz");
  EXPECT_EQ(FindDataFile("all.vnpz", bin), bin + "/all.vnpz");
  fs::remove(bin + "/all.vnpz");

  fs::create_directories(fs::path(inTree).parent_path());
  testsupport::WriteText(inTree, "library");
  EXPECT_EQ(FindDataFile("all.vnpz", bin), inTree);
  testsupport::WriteText(bin + "/all.vnpz", "library");
  EXPECT_EQ(FindDataFile("all.vnpz", bin), bin + "/all.vnpz");
  // The running program's own folder when none is given.
  EXPECT_EQ(DataFileCandidates("x")[0], ProgramFolder() + "/x");
}

}  // namespace
