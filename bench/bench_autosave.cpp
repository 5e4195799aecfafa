// The autosave of a band-5 game (a 1024 x 768 picture cut into about 540 pieces): the bytes of the
// saved game made from the running pieces, which the game's thread does, and the file written
// (temporary file, flushed to the disk, renamed), which the background writer does. The write is
// measured in a temporary folder under $TMPDIR, so it is as fast as that disk.
// Target (release build): BM_AutosaveBytes within 5 ms, the part a player could ever feel.
// BM_ProjectHash is the start's share: the hash of 2 and 20 MB of project.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Streams.h"
#include "data/uAutosave.h"
#include "jigsaw/uTemplateGenerator.h"
#include "jigsaw/uVnJigsawSprites.h"
#include "services/uVnConfig.h"

#include "BenchPictures.h"

using namespace tessellon;

namespace {

struct TAutosaveGame {
  TJigsawSpriteCreator Creator{bench::Picture(1024, 768)};
  std::string Folder;

  TAutosaveGame() {
    StandardFunc().Seed(1);
    Creator.LoadLibrary(TemplateLibraryBlock(kDefaultTemplateSeed));
    Creator.Difficulty = 5;
    Creator.BlendOntoCleared = true;
    Creator.Execute();
    TJigsawFile::SetPiecesToRecords(PiecesToRecords);
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-autosave-XXXXXX").string();
    if (::mkdtemp(pattern.data())) Folder = pattern;
  }
  ~TAutosaveGame() {
    std::error_code ec;
    if (!Folder.empty()) std::filesystem::remove_all(Folder, ec);
  }

  // What the window does on the game's thread (DescribeGame, then the bytes).
  std::vector<std::uint8_t> Bytes() {
    TJigsawFile file;
    file.Columns = Creator.Columns();
    file.Rows = Creator.Rows();
    file.VersionStamp = 3.0f;
    file.GameTime = 1234;
    file.ExeName = "/usr/games/tessellon";
    file.PictureID = 1;
    file.Difficulty = 5;
    file.SetPieces(&Creator.Pieces());
    return SavedGameBytes(file);
  }
  std::string File() const { return Folder + "/" + AutosaveFileName(0x0123456789ABCDEFull); }
};

TAutosaveGame& Game() {
  static TAutosaveGame game;
  return game;
}

void BM_AutosaveBytes(benchmark::State& State) {
  TAutosaveGame& g = Game();
  std::size_t size = 0;
  for (auto _ : State) {
    const std::vector<std::uint8_t> bytes = g.Bytes();
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  State.counters["pieces"] = g.Creator.Columns() * g.Creator.Rows();
  State.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_AutosaveBytes)->Unit(benchmark::kMicrosecond);

void BM_AutosaveWrite(benchmark::State& State) {
  TAutosaveGame& g = Game();
  const std::vector<std::uint8_t> bytes = g.Bytes();
  for (auto _ : State) SaveFileAtomically(g.File(), bytes.data(), bytes.size());
  State.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_AutosaveWrite)->Unit(benchmark::kMillisecond);

// Both, as one save costs in all.
void BM_AutosaveBytesAndWrite(benchmark::State& State) {
  TAutosaveGame& g = Game();
  for (auto _ : State) {
    const std::vector<std::uint8_t> bytes = g.Bytes();
    SaveFileAtomically(g.File(), bytes.data(), bytes.size());
  }
  State.counters["pieces"] = g.Creator.Columns() * g.Creator.Rows();
}
BENCHMARK(BM_AutosaveBytesAndWrite)->Unit(benchmark::kMillisecond);

// The hash that names a game's autosave, over its project's bytes at every start (the default
// game's project is about 2.4 MB).
void BM_ProjectHash(benchmark::State& State) {
  std::vector<std::uint8_t> project(static_cast<std::size_t>(State.range(0)) << 20);
  for (std::size_t i = 0; i < project.size(); ++i) project[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  for (auto _ : State) benchmark::DoNotOptimize(Fnv1a64(project.data(), project.size()));
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * static_cast<std::int64_t>(project.size()));
}
BENCHMARK(BM_ProjectHash)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
