/*
 * Keeps four lists of completion times, one per level code, each ordered best first, and moves
 * them to and from a file image. Add and IsHighScore share one ordering rule, so the place
 * IsHighScore reports is where Add would insert. SaveToStream builds the whole image in FImage
 * before copying it out, and SaveToFile hands that image to SaveFileAtomically. LoadFromFile
 * bounds the file size before LoadFromStream copies the stream into FImage and parses it.
 * FModified is set by each change and cleared only by a load that reaches the end code.
 */
#include "data/THighScore.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/uVnStreamFunc.h"

namespace tessellon {

namespace {
// Checked as the first four bytes by both LoadFromStream and IsForeignFile.
constexpr char kMagic[4] = {'H', 'G', 'S', 'C'};
// Name length, time and level: the least an entry takes in the file.
constexpr std::int64_t kMinEntrySize = 9;
}  // namespace

const char* HighScoreLevelName(std::int32_t Level) {
  switch (Level) {
    case 0: return "Easy";
    case 1: return "Normal";
    case 2: return "Hard";
    case 3: return "Very Easy";
    default: return "";
  }
}

// Maps a level code to its list; null for codes outside 0..3, which is how Add refuses unknown
// levels and LoadFromStream spots unknown sections.
std::vector<THighScoreData>* THighScore::ListOf(std::int32_t Level) {
  if (Level < 0 || Level >= kHighScoreLevelCount) return nullptr;
  return &FLists[static_cast<std::size_t>(Level)];
}

const std::vector<THighScoreData>* THighScore::ListOf(std::int32_t Level) const {
  if (Level < 0 || Level >= kHighScoreLevelCount) return nullptr;
  return &FLists[static_cast<std::size_t>(Level)];
}

void THighScore::Add(const THighScoreData& Entry) {
  std::vector<THighScoreData>* list = ListOf(Entry.Level);
  if (!list) throw EHighScoreError("Invalid high-score level " + std::to_string(Entry.Level));
  // Equal times stay ahead of the new entry: with times 30, 45, 45, 60, adding 45 stops at 60 and
  // lands at index 3.
  auto pos = std::find_if(list->begin(), list->end(), [&](const THighScoreData& e) {
    return e.Time > Entry.Time || e.Time == -1;
  });
  list->insert(pos, Entry);
  FModified = true;
}

void THighScore::ClearLevel(std::int32_t Level) {
  if (std::vector<THighScoreData>* list = ListOf(Level)) list->clear();
  // Set even when Level has no list and nothing was cleared.
  FModified = true;
}

THighScoreData THighScore::Entry(std::int32_t Level, std::int32_t Position) const {
  const std::vector<THighScoreData>* list = ListOf(Level);
  if (list && Position >= 0 && Position < static_cast<std::int32_t>(list->size()))
    return (*list)[static_cast<std::size_t>(Position)];
  THighScoreData empty;
  empty.Level = static_cast<std::uint8_t>(Level);
  return empty;
}

std::int32_t THighScore::Count(std::int32_t Level) const {
  const std::vector<THighScoreData>* list = ListOf(Level);
  return list ? static_cast<std::int32_t>(list->size()) : 0;
}

bool THighScore::IsHighScore(std::int32_t Level, std::int32_t Time, std::int32_t& Position) const {
  for (std::int32_t i = 0; i < kPlaces; ++i) {
    // Entry gives Time -1 past the list's end, so a list of 3 entries all better than Time yields
    // Position 3, and an empty list yields Position 0.
    const std::int32_t t = Entry(Level, i).Time;
    if (t > Time || t == -1) {
      Position = i;
      return true;
    }
  }
  Position = -1;
  return false;
}

void THighScore::SaveToFile(const std::string& FileName) {
  TMemoryStream out;
  SaveToStream(&out);
  // The full image exists before the file is touched, so an EWriteError from SaveToStream leaves
  // the old file as it was.
  SaveFileAtomically(FileName, out.Memory(), static_cast<std::size_t>(out.Size()));
}

void THighScore::LoadFromFile(const std::string& FileName) {
  TFileStream file(FileName, TFileMode::fmOpenRead);
  // The table is small: a huge file is not read, whatever it holds.
  if (file.Size() > kMaxFileSize)
    throw EHighScoreError("The high-score file \"" + FileName + "\" is too large to be a high-score table.");
  LoadFromStream(&file);
}

bool THighScore::IsForeignFile(const std::string& FileName) {
  struct stat st {};
  // A missing file is not foreign; any other lstat failure is. lstat does not follow links, so a
  // symbolic link counts as not a plain file.
  if (::lstat(FileName.c_str(), &st) != 0) return errno != ENOENT;
  if (!S_ISREG(st.st_mode)) return true;
  // An empty file holds nothing to lose (a save cut short before saves were atomic).
  if (st.st_size == 0) return false;
  if (st.st_size > kMaxFileSize) return true;
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return true;
  char magic[4] = {};
  const ssize_t got = ::read(fd, magic, 4);
  ::close(fd);
  // A read shorter than four bytes also marks the file foreign.
  return got != 4 || std::memcmp(magic, kMagic, 4) != 0;
}

void THighScore::SaveToStream(TStream* Stream) {
  if (!Stream) return;
  const auto& f = StreamFunc();
  FImage.Clear();
  FImage.WriteBuffer(kMagic, 4);
  for (std::int32_t level = 0; level < kHighScoreLevelCount; ++level) {
    const std::vector<THighScoreData>& list = FLists[static_cast<std::size_t>(level)];
    if (list.empty()) continue;
    // The section size counts the 4-byte entry count plus each name's bytes and 9: entries "Ann"
    // and "Bo" give 4 + 12 + 11 = 27.
    std::int64_t size = 4;
    for (const THighScoreData& e : list) size += static_cast<std::int64_t>(e.Name.size()) + kMinEntrySize;
    // Checked before the section code is written, so an oversize level throws with the image
    // partly built and Stream not yet written.
    if (size > INT32_MAX || list.size() > static_cast<std::size_t>(INT32_MAX)) throw EWriteError();
    f.WriteWord(HighScoreSectionCode(level), FImage);
    f.WriteInteger(static_cast<std::int32_t>(size), FImage);
    f.WriteInteger(static_cast<std::int32_t>(list.size()), FImage);
    for (const THighScoreData& e : list) {
      f.WriteString(e.Name, FImage);
      f.WriteInteger(e.Time, FImage);
      f.WriteByte(e.Level, FImage);
    }
  }
  f.WriteWord(kEndCode, FImage);
  Stream->WriteBuffer(FImage.Memory(), FImage.Size());
}

void THighScore::LoadFromStream(TStream* Stream) {
  if (!Stream) return;
  const auto& f = StreamFunc();
  // The image becomes the stream's bytes. Appending to what an earlier save or load left there
  // would read that stale table again instead of the file being loaded.
  FImage.Clear();
  FImage.CopyFrom(*Stream, 0);
  FImage.SetPosition(0);

  char magic[4] = {};
  // Without the magic the lists and FModified stay as they were, though FImage now holds the
  // stream's bytes.
  if (FImage.Read(magic, 4) != 4 || std::memcmp(magic, kMagic, 4) != 0) return;
  for (;;) {
    const std::uint16_t code = f.ReadWord(FImage);
    if (code == kEndCode) break;
    const std::int32_t size = f.ReadInteger(FImage);
    // Section code minus 4321 gives the level: 4323 is level 2, Hard.
    std::vector<THighScoreData>* list = ListOf(static_cast<std::int32_t>(code) - 4321);
    if (!list) {
      // Not written by this program: skipped by its size.
      if (size < 0 || size > FImage.Remaining()) throw EReadError();
      FImage.Seek(size, TSeekOrigin::soCurrent);
      continue;
    }
    const std::int32_t count = f.ReadInteger(FImage);
    // Checked before the list is touched, so a corrupt count cannot ask for memory.
    if (count < 0 || count > FImage.Remaining() / kMinEntrySize) throw EReadError();
    // A section replaces its level's list; a level with no section keeps its entries.
    list->clear();
    for (std::int32_t i = 0; i < count; ++i) {
      THighScoreData e;
      e.Name = f.ReadString(FImage);
      e.Time = f.ReadInteger(FImage);
      e.Level = f.ReadByte(FImage);
      list->push_back(std::move(e));
    }
  }
  // Reached only after the end code, so a load that throws leaves FModified as it was.
  FModified = false;
}

}  // namespace tessellon
