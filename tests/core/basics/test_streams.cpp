/*
 * Exercises the stream layer. The memory stream grows, seeks, reads short or throws, and resizes.
 * The file stream is tested for open modes, a second reader during writing, truncation and errors
 * that carry the path. CopyFrom is tested with a whole source and with a part of it.
 * SaveFileAtomically must replace a file whole: it keeps the existing file's permissions, leaves
 * no extra entries in the folder, and leaves either the old or the new contents even when the
 * writer is killed mid-save.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Streams.h"

using namespace tessellon;

namespace {
// The process id in the name keeps concurrent test processes from sharing a path. The path is only
// built here; nothing is created.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("vn_streams_" + std::to_string(getpid()) + "_" + name)).string();
}
}  // namespace

TEST(MemoryStream, WriteSeekReadAndGrowBeyondEnd) {
  TMemoryStream s;
  s.WriteBuffer("abcdef", 6);
  EXPECT_EQ(s.Size(), 6);
  EXPECT_EQ(s.Position(), 6);
  // Seek returns the new position: size 6 minus 2 gives 4.
  EXPECT_EQ(s.Seek(-2, TSeekOrigin::soEnd), 4);
  char buf[8] = {};
  // Read returns how many bytes it got and does not throw. Only bytes 4 and 5 remain, so it
  // returns 2, then 0 at the end.
  EXPECT_EQ(s.Read(buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(s.Read(buf, 8), 0);
  // Writing past the end fills the gap with zeros.
  s.SetPosition(8);
  s.WriteBuffer("z", 1);
  ASSERT_EQ(s.Size(), 9);
  // Bytes 6 and 7 are the zero-filled gap left by writing at position 8 of a 6-byte stream.
  EXPECT_EQ(s.Memory()[6], 0);
  EXPECT_EQ(s.Memory()[8], 'z');
  // A position before the beginning is refused with EStreamError.
  EXPECT_THROW(s.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
}

TEST(MemoryStream, ReadBufferPastEndRaisesReadError) {
  TMemoryStream s(std::vector<std::uint8_t>{1, 2, 3});
  std::uint8_t buf[4];
  try {
    // ReadBuffer throws when it cannot deliver every requested byte: 4 are requested and 3 exist.
    s.ReadBuffer(buf, 4);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
  EXPECT_THROW(s.ReadBuffer(buf, -1), EReadError);
}

TEST(MemoryStream, SetSizeShrinksPositionAndRejectsNegative) {
  TMemoryStream s(std::vector<std::uint8_t>(10, 7));
  s.SetPosition(8);
  // Shrinking below the position pulls the position back to the new end (8 becomes 4), so nothing
  // remains to read.
  s.SetSize(4);
  EXPECT_EQ(s.Position(), 4);
  EXPECT_EQ(s.Remaining(), 0);
  EXPECT_THROW(s.SetSize(-1), EWriteError);
}

TEST(FileStream, CreateWriteReopenAndShareRead) {
  const std::string path = TempPath("a.bin");
  {
    TFileStream f(path, TFileMode::fmCreate);
    f.WriteBuffer("hello world", 11);
    EXPECT_EQ(f.Size(), 11);
    // A second reader may open the file while it is being written.
    TFileStream reader(path, TFileMode::fmOpenRead);
    char buf[5];
    reader.ReadBuffer(buf, 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
  }
  {
    TFileStream f(path, TFileMode::fmOpenReadWrite);
    f.Seek(6, TSeekOrigin::soBeginning);
    f.WriteBuffer("WORLD", 5);
    // Truncating to 8 cuts "hello WORLD" down to "hello WO".
    f.SetSize(8);
  }
  TMemoryStream m;
  m.LoadFromFile(path);
  EXPECT_EQ(std::string(m.Bytes().begin(), m.Bytes().end()), "hello WO");
  std::filesystem::remove(path);
}

TEST(FileStream, ErrorsNameTheFile) {
  // The missing subfolder makes both reading and creating fail.
  const std::string missing = TempPath("missing/none.bin");
  try {
    TFileStream f(missing, TFileMode::fmOpenRead);
    FAIL() << "no error";
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos);
  }
  EXPECT_THROW(TFileStream(missing, TFileMode::fmCreate), EFOpenError);
  // A directory cannot be opened as a file stream either.
  EXPECT_THROW(TFileStream(std::filesystem::temp_directory_path().string(), TFileMode::fmOpenRead), EFOpenError);
}

TEST(FileStream, WriteToReadOnlyStreamRaisesWriteError) {
  const std::string path = TempPath("ro.bin");
  { TFileStream f(path, TFileMode::fmCreate); }
  TFileStream f(path, TFileMode::fmOpenRead);
  try {
    f.WriteBuffer("x", 1);
    FAIL() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_STREQ(e.what(), "Stream write error");
  }
  std::filesystem::remove(path);
}

TEST(Stream, CopyFromWholeSourceAndPart) {
  TMemoryStream src(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
  src.SetPosition(3);
  TMemoryStream dst;
  // A count of 0 copies the whole source from its beginning, whatever its position (3 here), and
  // returns 5.
  EXPECT_EQ(dst.CopyFrom(src, 0), 5);
  EXPECT_EQ(dst.Bytes(), src.Bytes());
  src.SetPosition(1);
  TMemoryStream part;
  // A nonzero count copies from the current position: from index 1, two bytes give {2, 3}.
  part.CopyFrom(src, 2);
  EXPECT_EQ(part.Bytes(), (std::vector<std::uint8_t>{2, 3}));
  src.SetPosition(4);
  // From position 4 only one byte is left for a request of 2, so the copy throws.
  EXPECT_THROW(part.CopyFrom(src, 2), EReadError);
}

// --- Replacing a file in one step ------------------------------------------------------------------

namespace {
std::string ReadWhole(const std::string& Name) {
  TMemoryStream s;
  s.LoadFromFile(Name);
  return std::string(s.Bytes().begin(), s.Bytes().end());
}

std::size_t EntriesIn(const std::string& Folder) {
  std::size_t n = 0;
  // Counting the folder's entries shows that no temporary file is left next to the target.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Folder)) ++n;
  return n;
}
}  // namespace

TEST(AtomicSave, ReplacesTheFileKeepsItsModeAndLeavesNothingBehind) {
  const std::string folder = TempPath("atomic");
  std::filesystem::create_directories(folder);
  const std::string name = folder + "/game.jsw";
  SaveFileAtomically(name, "first", 5);
  EXPECT_EQ(ReadWhole(name), "first");
  EXPECT_EQ(std::filesystem::status(name).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0644));
  std::filesystem::permissions(name, std::filesystem::perms(0600));
  // The file was set to 0600 just before; replacing it must keep that mode instead of going back
  // to 0644.
  SaveFileAtomically(name, "second!", 7);
  EXPECT_EQ(ReadWhole(name), "second!");
  EXPECT_EQ(std::filesystem::status(name).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0600));
  EXPECT_EQ(EntriesIn(folder), 1u);

  // A folder that cannot be written: a clear error, and the old file as it was.
  std::filesystem::permissions(folder, std::filesystem::perms(0500));
  // The block runs only if the folder really refuses writes. A privileged user may still be able
  // to write, and then there is nothing to check.
  if (::access(folder.c_str(), W_OK) != 0) {
    try {
      SaveFileAtomically(name, "third", 5);
      ADD_FAILURE() << "no error";
    } catch (const EFOpenError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadWhole(name), "second!");
  }
  std::filesystem::permissions(folder, std::filesystem::perms(0700));
  // A missing subfolder fails too, and the folder still holds just the one file.
  EXPECT_THROW(SaveFileAtomically(folder + "/missing/x", "x", 1), EFOpenError);
  EXPECT_EQ(EntriesIn(folder), 1u);
  std::filesystem::remove_all(folder);
}

TEST(AtomicSave, AKillAtAnyMomentLeavesTheOldFileOrTheNew) {
  const std::string folder = TempPath("atomic_kill");
  std::filesystem::create_directories(folder);
  const std::string name = folder + "/scores.dat";
  // A 1 MiB and a 512 KiB text: a torn write would show up as another length or as mixed letters.
  const std::string a(1 << 20, 'a'), b(1 << 19, 'b');
  SaveFileAtomically(name, a.data(), a.size());
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child saves the two texts alternately without end, until the parent kills it.
    if (child == 0) {
      for (int i = 0;; ++i) {
        const std::string& text = i % 2 ? a : b;
        SaveFileAtomically(name, text.data(), text.size());
      }
    }
    ::usleep(static_cast<useconds_t>(2000 + round * 1700));
    ::kill(child, SIGKILL);
    // The delay grows from 2 ms by 1.7 ms each round, so the kill lands at different points of a
    // save. Reaping the child ensures it has stopped before the file is read.
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string now = ReadWhole(name);
    EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
  }
  std::filesystem::remove_all(folder);
}
