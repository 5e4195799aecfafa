/*
 * Reads the project appended to a program, hashing its bytes before loading them, and runs that
 * read on a thread started by the reader's constructor. Take and the destructor both join that
 * thread first, so FResult is only read once the thread is done.
 */
#include "data/uAppendedGame.h"

#include <utility>

#include "data/uAutosave.h"
#include "data/uExecTrailer.h"

namespace tessellon {

TAppendedGame ReadAppendedGame(const std::string& ExePath) {
  TAppendedGame game;
  try {
    TMemoryStream project;
    game.Found = ReadAppendedData(ExePath, project, game.Extra);
    if (game.Found) {
      game.ProjectHash = Fnv1a64(project.Memory(), static_cast<std::size_t>(project.Size()));
      project.SetPosition(0);
      auto loaded = std::make_unique<TJigsawProject2>();
      loaded->LoadFromStream(&project);
      game.Project = std::move(loaded);
    }
  } catch (...) {
    game.Error = std::current_exception();
  }
  return game;
}

// FExePath and FResult are declared before FThread, so both exist before the thread touches them.
TAppendedGameReader::TAppendedGameReader(std::string ExePath)
    : FExePath(std::move(ExePath)), FThread([this] { FResult = ReadAppendedGame(FExePath); }) {}

TAppendedGameReader::~TAppendedGameReader() {
  if (FThread.joinable()) FThread.join();
}

TAppendedGame TAppendedGameReader::Take() {
  if (FThread.joinable()) FThread.join();
  return std::exchange(FResult, TAppendedGame{});
}

}  // namespace tessellon
