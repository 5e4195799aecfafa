/*
 * Keeps the game in progress on disk. Autosave names and folders come from a 64-bit FNV-1a hash of
 * the project. It also holds the temp cleanup, the join throttle, an autosave check against the
 * project, and a worker thread for writes, removals and settings saves. The writer's queue, busy
 * flag and done counter are shared under FLock; Run takes one job at a time with the lock dropped
 * around the disk work.
 */
#include "data/uAutosave.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <utility>

#include "core/Streams.h"
#include "data/uExecData.h"

namespace tessellon {

// Each byte is XORed in and the whole value multiplied by the prime, wrapping modulo 2^64; feeding
// an earlier result back as Hash continues over split data, and Size 0 returns Hash unchanged.
std::uint64_t Fnv1a64(const void* Data, std::size_t Size, std::uint64_t Hash) {
  const auto* p = static_cast<const std::uint8_t*>(Data);
  for (std::size_t i = 0; i < Size; ++i) {
    Hash ^= p[i];
    Hash *= kFnv64Prime;
  }
  return Hash;
}

std::string AutosaveFileName(std::uint64_t ProjectHash) {
  char hex[17];
  // Zero-padded to 16 digits in a buffer of 16 plus the terminator: hash 0x1f gives
  // autosave-000000000000001f.jsw.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(ProjectHash));
  return std::string("autosave-") + hex + ".jsw";
}

std::string AutosaveViewKey(std::uint64_t ProjectHash) {
  std::string name = AutosaveFileName(ProjectHash);
  return name.substr(0, name.size() - 4) + ".view";
}

std::string AutosaveFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // Only an absolute path counts; a relative or empty value falls through to HOME.
  if (data && data[0] == '/') return std::string(data) + "/tessellon";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/tessellon";
  return {};
}

std::string AutosavePath(std::uint64_t ProjectHash, const std::string& Folder) {
  const std::string folder = Folder.empty() ? AutosaveFolder() : Folder;
  if (folder.empty()) return {};
  return folder + "/" + AutosaveFileName(ProjectHash);
}

int RemoveStaleAutosaveTemps(const std::string& Path, int MinAgeSeconds) {
  namespace fs = std::filesystem;
  const fs::path path(Path);
  const std::string prefix = path.filename().string() + ".";
  std::error_code ec;
  fs::directory_iterator it(path.parent_path(), ec);
  if (ec) return 0;
  const std::time_t now = std::time(nullptr);
  int removed = 0;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    // mkostemp's six characters after the name and a dot.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat st {};
    // lstat does not follow links, so only a regular file with the pattern's name is removed,
    // never a link or a folder.
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime < MinAgeSeconds) continue;
    // A failed removal sets ec and is not counted; the walk goes on.
    if (fs::remove(entry.path(), ec)) ++removed;
  }
  return removed;
}

std::int64_t AutosaveIntervalMs() {
  const char* text = std::getenv("TESSELLON_AUTOSAVE_INTERVAL_MS");
  if (!text || !*text) return kDefaultAutosaveIntervalMs;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  // errno catches overflow and the end check catches trailing text such as "500ms"; these,
  // negatives and values above 86,400,000 (one day) fall back to the default.
  if (errno != 0 || *end != '\0' || value < 0 || value > 24LL * 3600 * 1000) return kDefaultAutosaveIntervalMs;
  return value;
}

// --- TAutosaveThrottle ---------------------------------------------------------------------------

TAutosaveThrottle::TDecision TAutosaveThrottle::Joined(std::int64_t Now) {
  TDecision d;
  // A save is already scheduled: only its time is returned, with Schedule false so the caller sets
  // no second timer.
  if (FPending) {
    d.DueAt = FDueAt;
    return d;
  }
  // The first join after construction or Reset saves at once. With a 10000 ms interval, a save at
  // 5000 and a join at 12000 are 7000 apart, so a save is scheduled for 15000.
  if (!FSaved || Now - FLastSave >= FInterval) {
    d.SaveNow = true;
    return d;
  }
  FPending = true;
  FDueAt = FLastSave + FInterval;
  d.Schedule = true;
  d.DueAt = FDueAt;
  return d;
}

void TAutosaveThrottle::Saved(std::int64_t Now) {
  FSaved = true;
  FLastSave = Now;
  FPending = false;
}

// FLastSave is left as it was; with FSaved false, Joined never reads it before the next save.
void TAutosaveThrottle::Reset() {
  FSaved = false;
  FPending = false;
}

// --- Reading -------------------------------------------------------------------------------------

TAutosaveSummary ReadAutosaveSummary(const std::string& File, const TJigsawProject2& Project, TJigsawFile* Loaded) {
  TJigsawFile saved;
  try {
    // Every load failure carries the same bare message, so it is replaced by a sentence the
    // continue question can show.
    saved.LoadFromFile(File);
  } catch (const EJigsawFileError&) {
    throw EJigsawFileError("The saved puzzle is damaged or is not a saved game.");
  }
  const std::int64_t pieces = std::int64_t(saved.Columns) * saved.Rows;
  if (saved.Columns <= 0 || saved.Rows <= 0 || pieces > INT32_MAX)
    throw EJigsawFileError("The saved puzzle holds no pieces.");
  TAutosaveSummary summary;
  // An ID that is not a puzzle picture's leaves PictureIndex at -1 and takes the same error as a
  // missing picture.
  if (IsPuzzlePictureID(saved.PictureID)) {
    for (std::size_t i = 0; i < Project.Pictures.size(); ++i) {
      const auto& picture = Project.Pictures[i];
      if (!picture || picture->ID != saved.PictureID) continue;
      summary.PictureIndex = static_cast<int>(i);
      summary.PictureName = picture->Name;
      break;
    }
  }
  if (summary.PictureIndex < 0) throw EJigsawFileError("The saved puzzle's picture is not in this game.");
  summary.Pieces = static_cast<std::int32_t>(pieces);
  summary.GameTime = saved.GameTime;
  if (Loaded) *Loaded = std::move(saved);
  return summary;
}

std::vector<std::uint8_t> SavedGameBytes(TJigsawFile& File) {
  TMemoryStream out;
  File.SaveToStream(out);
  return std::move(out.Bytes());
}

// --- TAutosaveWriter -----------------------------------------------------------------------------

TAutosaveWriter::~TAutosaveWriter() {
  {
    // FStop is set under the lock so Run's wait cannot miss it between its check and its sleep.
    std::lock_guard<std::mutex> lock(FLock);
    FStop = true;
  }
  FWake.notify_all();
  if (FThread.joinable()) FThread.join();
}

void TAutosaveWriter::Queue(TJob Job) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    // Only the newest state matters; an older write not yet started is dropped, unless a removal of
    // the same file comes after it (the order of the two must hold).
    if (Job.Settings) {
      // The queue holds at most one settings job: an older one not yet started is removed and the
      // new one goes last, after everything queued before it.
      auto queued = std::find_if(FJobs.begin(), FJobs.end(), [](const TJob& J) { return J.Settings != nullptr; });
      if (queued != FJobs.end()) FJobs.erase(queued);
      FJobs.push_back(std::move(Job));
    } else if (!Job.Remove && !FJobs.empty() && !FJobs.back().Remove && !FJobs.back().Settings &&
               FJobs.back().File == Job.File)
      FJobs.back().Bytes = std::move(Job.Bytes);
    else
      FJobs.push_back(std::move(Job));
    if (!FThread.joinable()) FThread = std::thread([this] { Run(); });
  }
  FWake.notify_one();
}

void TAutosaveWriter::Write(const std::string& File, std::vector<std::uint8_t> Bytes) {
  Queue({File, false, std::move(Bytes), {}});
}

void TAutosaveWriter::Remove(const std::string& File) { Queue({File, true, {}, {}}); }

void TAutosaveWriter::SaveSettings(std::unique_ptr<TVnCustomConfig> Settings) {
  if (Settings) Queue({{}, false, {}, std::move(Settings)});
}

void TAutosaveWriter::Wait() {
  std::unique_lock<std::mutex> lock(FLock);
  // FBusy covers the job already taken off the queue, so an empty queue alone does not end the
  // wait.
  FIdle.wait(lock, [this] { return FJobs.empty() && !FBusy; });
}

std::uint64_t TAutosaveWriter::Done() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FDone;
}

void TAutosaveWriter::Run() {
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    FWake.wait(lock, [this] { return FStop || !FJobs.empty(); });
    if (FJobs.empty()) return;  // stopping, and nothing left
    TJob job = std::move(FJobs.front());
    FJobs.pop_front();
    FBusy = true;
    // Released during the disk work so Queue never blocks on a slow write.
    lock.unlock();
    std::string error;
    if (job.Settings) {
      // The settings' own save: atomic, and silent on errors as at the end of the program.
      job.Settings->Save();
    } else if (job.Remove) {
      std::error_code ec;
      std::filesystem::remove(job.File, ec);
      if (ec) error = "the autosave " + job.File + " could not be removed: " + ec.message();
    } else {
      try {
        std::error_code ec;
        // A folder that cannot be made is not reported here; the write that follows fails and
        // reports it.
        std::filesystem::create_directories(std::filesystem::path(job.File).parent_path(), ec);
        SaveFileAtomically(job.File, job.Bytes.data(), job.Bytes.size());
      } catch (const std::exception& e) {
        error = std::string("the game could not be saved in the background: ") + e.what();
      }
    }
    // A folder that cannot be written fails every save: said once, until a save works again.
    if (!error.empty() && !FFailing) {
      if (OnError) OnError(error);
      else std::cerr << "tessellon: " << error << "\n";
    }
    // Only this thread touches FFailing, so it needs no lock; any job that ends without an error
    // re-arms the report.
    FFailing = !error.empty();
    lock.lock();
    FBusy = false;
    ++FDone;
    if (FJobs.empty()) FIdle.notify_all();
  }
}

}  // namespace tessellon
