#pragma once
// The game appended to a program, read and its project loaded on a thread of its own. The program
// starts the reader first thing and takes the result when its window asks for the game, so reading
// and inflating the project overlap the start of the window system.
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/Streams.h"
#include "data/uExecData.h"

namespace tessellon {

struct TAppendedGame {
  bool Found = false;                        // the program carries a project
  std::unique_ptr<TJigsawProject2> Project;  // loaded, when Found and nothing failed
  TMemoryStream Extra;                       // the extra-images block (empty without one)
  std::exception_ptr Error;                  // what reading or loading threw
  std::uint64_t ProjectHash = 0;             // of the project's bytes (its autosave's name), when Found
};

// Reads the appended game, its project loaded, as the window would (errors included).
TAppendedGame ReadAppendedGame(const std::string& ExePath);

class TAppendedGameReader {
public:
  // Starts reading ExePath.
  explicit TAppendedGameReader(std::string ExePath);
  ~TAppendedGameReader();  // waits for the thread
  TAppendedGameReader(const TAppendedGameReader&) = delete;
  TAppendedGameReader& operator=(const TAppendedGameReader&) = delete;

  const std::string& ExePath() const { return FExePath; }
  // Waits for the result and hands it over (once; later calls get an empty result).
  TAppendedGame Take();

private:
  std::string FExePath;
  TAppendedGame FResult;
  std::thread FThread;
};

}  // namespace tessellon
