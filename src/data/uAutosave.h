#pragma once
// The game in progress kept in the background, so the next start of the same game can go on where
// the player left it: one saved game (*.jsw, exactly what Save Game writes) per project, in our own
// data folder, named by a hash of the project's bytes. This unit holds what the shell needs without
// Qt: the file's name and folder, when a join may save, what the continue question shows, and the
// worker that writes the files off the game's thread.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/TJigsawFile.h"
#include "services/uVnConfig.h"

namespace tessellon {

class TJigsawProject2;

// 64-bit FNV-1a, continued from Hash (the offset basis to start).
constexpr std::uint64_t kFnv64Offset = 0xCBF29CE484222325ull;
constexpr std::uint64_t kFnv64Prime = 0x100000001B3ull;
std::uint64_t Fnv1a64(const void* Data, std::size_t Size, std::uint64_t Hash = kFnv64Offset);

// "autosave-<16 lower-case hex digits>.jsw".
std::string AutosaveFileName(std::uint64_t ProjectHash);

// The settings value that keeps the board's view (zoom and pan) beside the autosave of a project:
// "autosave-<16 lower-case hex digits>.view". The saved game itself has no room for it.
std::string AutosaveViewKey(std::uint64_t ProjectHash);

// $XDG_DATA_HOME/tessellon, or ~/.local/share/tessellon when XDG_DATA_HOME is unset, empty or
// relative (as the base-directory rules say); empty when there is no home either.
std::string AutosaveFolder();

// The autosave of a project in Folder (AutosaveFolder() when empty); empty when there is no folder.
std::string AutosavePath(std::uint64_t ProjectHash, const std::string& Folder = "");

// Temporary files a killed save left beside Path (Path + ".XXXXXX", see SaveFileAtomically) that are
// older than MinAgeSeconds; a younger one may belong to a save still running in another instance.
// Returns how many were removed.
int RemoveStaleAutosaveTemps(const std::string& Path, int MinAgeSeconds = 60);

// The shortest time between two saves after joins: TESSELLON_AUTOSAVE_INTERVAL_MS when it is a
// whole number from 0 to one day, else 10 seconds.
constexpr std::int64_t kDefaultAutosaveIntervalMs = 10000;
std::int64_t AutosaveIntervalMs();

// When a join saves. A join saves at once when the last save is at least an interval ago; one inside
// the interval asks for a single save at its end, however many joins follow. Any save (a join's,
// a scheduled one, or one for focus loss or the end) starts a new interval and settles what was
// pending. Times are milliseconds of a monotonic clock.
class TAutosaveThrottle {
public:
  explicit TAutosaveThrottle(std::int64_t IntervalMs = kDefaultAutosaveIntervalMs) : FInterval(IntervalMs) {}

  struct TDecision {
    bool SaveNow = false;
    // A save at DueAt is to be scheduled (false when one is already waiting, or SaveNow).
    bool Schedule = false;
    std::int64_t DueAt = 0;
  };
  TDecision Joined(std::int64_t Now);
  void Saved(std::int64_t Now);
  // A new game: its first join saves at once.
  void Reset();
  bool Pending() const { return FPending; }
  std::int64_t Interval() const { return FInterval; }

private:
  std::int64_t FInterval;
  bool FSaved = false;
  std::int64_t FLastSave = 0;
  bool FPending = false;
  std::int64_t FDueAt = 0;
};

// What the continue question says about an autosave, and where its picture is in the project.
struct TAutosaveSummary {
  std::string PictureName;  // Windows-1252, as the project holds it
  int PictureIndex = -1;    // in the project's Pictures
  std::int32_t Pieces = 0;
  std::int32_t GameTime = 0;  // the clock as it showed (seconds played, or left in a timed game)
};

// Reads the autosave File and finds its picture among Project's puzzle pictures. A file that is
// damaged, holds no pieces or names a picture the project does not have raises EJigsawFileError
// with a sentence saying which. Loaded, when given, receives the whole saved game.
TAutosaveSummary ReadAutosaveSummary(const std::string& File, const TJigsawProject2& Project,
                                     TJigsawFile* Loaded = nullptr);

// The bytes Save Game would write for File (records taken from its pieces, as SaveToFile does).
std::vector<std::uint8_t> SavedGameBytes(TJigsawFile& File);

// Writes and removes autosave files in the order asked, on a thread of its own: the game never waits
// for the disk. Each write goes through SaveFileAtomically, so a kill leaves the old file or the new
// one. A write still queued is replaced by a newer write of the same file. An error is reported to
// OnError on the worker thread (default: a line on stderr), once until a job works again. The thread starts with the first job,
// so a game that never saves costs no thread.
class TAutosaveWriter {
public:
  TAutosaveWriter() = default;
  // Finishes what is queued.
  ~TAutosaveWriter();
  TAutosaveWriter(const TAutosaveWriter&) = delete;
  TAutosaveWriter& operator=(const TAutosaveWriter&) = delete;

  void Write(const std::string& File, std::vector<std::uint8_t> Bytes);
  void Remove(const std::string& File);
  // Saves Settings (a copy of the program's settings taken by the caller) through its own Save,
  // after what is queued before it; a newer copy not yet started replaces it, so the settings file
  // is written at most once per call.
  void SaveSettings(std::unique_ptr<TVnCustomConfig> Settings);
  // Returns once everything asked before is done.
  void Wait();
  // Writes and removals done so far (successful or not).
  std::uint64_t Done() const;

  std::function<void(const std::string& Message)> OnError;

private:
  struct TJob {
    std::string File;
    bool Remove = false;
    std::vector<std::uint8_t> Bytes;
    std::unique_ptr<TVnCustomConfig> Settings;  // a settings save, when set
  };
  void Queue(TJob Job);
  void Run();

  mutable std::mutex FLock;
  std::condition_variable FWake;
  std::condition_variable FIdle;
  std::deque<TJob> FJobs;
  bool FBusy = false;
  bool FStop = false;
  std::uint64_t FDone = 0;
  bool FFailing = false;  // the worker's own
  std::thread FThread;
};

}  // namespace tessellon
