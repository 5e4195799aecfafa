/*
 * Creates private temporary files and keeps lists of files and folders to delete, mirrored into an
 * optional configuration. The next run reads those lists on SetConfig and deletes what is still
 * there. Names are "<pid>_<random>.<ext>" inside a per-user folder, which must be owned by this
 * user with mode 0700. The first use of that folder in a process also sweeps it for files left by
 * dead processes. CreateTempFile creates each file exclusively and lists it only once all its
 * bytes are written. CleanUp runs again from the destructor.
 */
#include "services/uVnTemporaryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "core/Dialogs.h"
#include "core/Errors.h"
#include "core/Streams.h"

namespace tessellon {

namespace {

// A name is drawn from 65535; when that many tries find nothing free, something else is wrong.
constexpr int kMaxNameTries = 1 << 20;

bool Exists(const std::string& Path) {
  struct stat info {};
  return ::lstat(Path.c_str(), &info) == 0;
}

// lstat makes a symbolic link count as a file, so CleanUp unlinks the link itself and never its
// target.
bool FileExists(const std::string& Path) {
  struct stat info {};
  return ::lstat(Path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool FolderExists(const std::string& Path) {
  struct stat info {};
  return ::stat(Path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

TVnTemporaryFiles::TVnTemporaryFiles(TVnCustomConfig* Config) {
  std::random_device device;
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  // Mixing device randomness, the clock and the pid makes two processes started at the same moment
  // draw different names.
  FRandom.seed(device() ^ static_cast<std::uint32_t>(now) ^ static_cast<std::uint32_t>(::getpid()));
  SetConfig(Config);
}

TVnTemporaryFiles::~TVnTemporaryFiles() {
  try {
    CleanUp();
  } catch (...) {
    // Nothing may escape a destructor; what is left stays on disk.
  }
}

void TVnTemporaryFiles::SetConfig(TVnCustomConfig* Config) {
  FConfig = Config;
  LoadLists();
  // Loading before cleaning lets a new instance delete what an earlier run listed but could not
  // remove.
  CleanUp();
}

void TVnTemporaryFiles::LoadLists() {
  if (!FConfig) return;
  FDeleteList = FromCommaText(FConfig->ReadString("deletelist", ""));
  FFolderList = FromCommaText(FConfig->ReadString("deletefolder", ""));
}

void TVnTemporaryFiles::SaveLists() {
  if (!FConfig) return;
  FConfig->WriteString("DeleteList", ToCommaText(FDeleteList));
  FConfig->WriteString("DeleteFolder", ToCommaText(FFolderList));
}

std::string TVnTemporaryFiles::SystemTempFolder() {
  const char* env = std::getenv("TMPDIR");
  if (env && env[0] == '/') {
    const std::string folder(env);
    if (folder.size() <= 255) return folder;
  }
  return "/tmp";
}

std::string TVnTemporaryFiles::BaseFolder() const {
  if (FConfig) {
    const std::string configured = FConfig->ReadString("TemporaryFolder", "");
    if (!configured.empty()) return configured;
  }
  return SystemTempFolder();
}

std::string TVnTemporaryFiles::PrivateFolder(const std::string& Base) {
  // Trailing slashes are dropped, but a lone "/" is kept: "/tmp/" becomes "/tmp/tessellon-<uid>".
  std::string folder = Base;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  folder += "/tessellon-" + std::to_string(::getuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw EVnError("Cannot create the folder " + folder + ": " + std::strerror(errno));
  // Someone else's folder, or a link planted in its place, is not ours to write into.
  struct stat info {};
  // lstat does not follow a link, so a link in the folder's place fails S_ISDIR; an EEXIST from
  // mkdir is accepted only when this check passes.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
    throw EVnError("The folder " + folder + " is not this user's own");
  // Group or other permission bits left on an existing folder are cleared before anything is
  // written into it.
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
    throw EVnError("Cannot make the folder " + folder + " private");
  RemoveStaleFiles(folder);
  return folder;
}

void TVnTemporaryFiles::RemoveStaleFiles(const std::string& Folder) {
  static std::mutex mutex;
  static std::set<std::string> done;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The folder is marked done before it is scanned, so concurrent callers do not sweep it twice,
    // and even a folder that cannot be opened is not retried.
    if (!done.insert(Folder).second) return;
  }
  DIR* dir = ::opendir(Folder.c_str());
  if (!dir) return;
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(dir)) {
    // Ours are "<pid>_<number>.<ext>": only those of a process that has gone are removed.
    const std::string name = entry->d_name;
    const std::size_t cut = name.find('_');
    // A cut over 10 rules out a prefix too long for a pid; a cut of 0 rules out a name starting
    // with '_'.
    if (cut == std::string::npos || cut == 0 || cut > 10) continue;
    // The first non-digit must be the '_' itself, so "123_4.wav" passes and "12a_4.wav" is
    // skipped.
    if (name.find_first_not_of("0123456789") != cut) continue;
    const long pid = std::strtol(name.c_str(), nullptr, 10);
    if (pid <= 0 || pid == self) continue;
    // EPERM means the process exists under another user, so only ESRCH, meaning no such process,
    // lets the file go.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

std::string TVnTemporaryFiles::MakeTempName(const std::string& Extension) {
  std::string extension = Extension;
  // One leading dot is removed, so ".wav" and "wav" both end in ".wav", and an empty extension
  // gives a bare ".".
  if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
  const std::string ending = (!extension.empty() && extension[0] == '.') ? extension : "." + extension;
  const std::string folder = PrivateFolder(BaseFolder()) + "/" + std::to_string(::getpid()) + "_";
  for (int tries = 0; tries < kMaxNameTries; ++tries) {
    const std::uint32_t number = FRandom();
    std::string name = folder + std::to_string(number) + ending;
    // Exists only narrows the choice; another process can still take the name, and
    // CreateTempFile's O_EXCL open catches that.
    if (!Exists(name)) return name;
  }
  throw EVnError("No free temporary file name");
}

std::string TVnTemporaryFiles::CreateTempFile(const std::string& Extension, const void* Bytes, std::size_t Count) {
  std::string name;
  int fd = -1;
  try {
    // O_EXCL and O_NOFOLLOW: the name is ours only if this call made the file.
    for (int tries = 0; fd < 0; ++tries) {
      name = MakeTempName(Extension);
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      // EEXIST means another process took the name first, so a fresh name is drawn; after about a
      // hundred such losses, or on any other error, creation gives up.
      if (fd < 0 && (errno != EEXIST || tries > 100)) throw EVnError(std::strerror(errno));
    }
    const auto* p = static_cast<const std::uint8_t*>(Bytes);
    std::size_t done = 0;
    while (done < Count) {
      const ssize_t put = ::write(fd, p + done, Count - done);
      if (put < 0 && errno == EINTR) continue;
      // A zero-byte write would loop for ever, so it is treated as a failure like any error other
      // than EINTR.
      if (put <= 0) throw EVnError(std::strerror(errno));
      done += static_cast<std::size_t>(put);
    }
    if (::close(fd) != 0) {
      // The descriptor is released even when close fails, so the catch must not close it again; in
      // that case the file is left on disk.
      fd = -1;
      throw EVnError(std::strerror(errno));
    }
    fd = -1;
  } catch (const std::exception&) {
    if (fd >= 0) {
      ::close(fd);
      ::unlink(name.c_str());  // half a file is of no use to anyone
    }
    MessageDlg("Error creating temporary file", TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
    return "";
  }
  // Only a fully written file is listed, and it is saved straight away so a crashed run's file is
  // still found next time.
  FDeleteList.push_back(name);
  SaveLists();
  return name;
}

void TVnTemporaryFiles::CleanUp() {
  // One pass does what restarting after every removal would: a kept entry is one that exists
  // and could not be deleted.
  std::vector<std::string> keptFiles;
  for (const std::string& name : FDeleteList)
    if (FileExists(name) && ::unlink(name.c_str()) != 0) keptFiles.push_back(name);
  FDeleteList.swap(keptFiles);

  std::vector<std::string> keptFolders;
  for (const std::string& name : FFolderList)
    if (FolderExists(name) && ::rmdir(name.c_str()) != 0) keptFolders.push_back(name);
  FFolderList.swap(keptFolders);

  SaveLists();
}

std::string TVnTemporaryFiles::ToCommaText(const std::vector<std::string>& Items) {
  // A single empty item is written as "" so it reads back as one empty item; an empty string would
  // read back as no items.
  if (Items.size() == 1 && Items[0].empty()) return "\"\"";
  std::string out;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    const std::string& item = Items[i];
    bool quote = false;
    for (char c : item)
      if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',') {
        quote = true;
        break;
      }
    if (i > 0) out += ',';
    if (!quote) {
      out += item;
      continue;
    }
    out += '"';
    for (char c : item) {
      // Inner quotes are doubled: say "hi" is written as "say ""hi""".
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

std::vector<std::string> TVnTemporaryFiles::FromCommaText(const std::string& Text) {
  // Commas and unquoted blanks both separate; a trailing comma adds an empty item.
  std::vector<std::string> items;
  const std::size_t n = Text.size();
  auto blank = [&](std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(Text[i]);
    return c >= 1 && c <= ' ';
  };
  std::size_t p = 0;
  while (p < n && blank(p)) ++p;
  // Tracing a, "b c", gives the items "a", "b c" and "": the trailing comma adds the empty one.
  while (p < n && Text[p] != '\0') {
    std::string item;
    if (Text[p] == '"') {
      ++p;
      while (p < n) {
        if (Text[p] == '"') {
          if (p + 1 < n && Text[p + 1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += Text[p++];
      }
    } else {
      while (p < n && static_cast<unsigned char>(Text[p]) > ' ' && Text[p] != ',') item += Text[p++];
    }
    items.push_back(std::move(item));
    while (p < n && blank(p)) ++p;
    if (p < n && Text[p] == ',') {
      // Only a comma in the very last position adds the empty item; a comma followed by blanks at
      // the end does not.
      if (p + 1 >= n) items.emplace_back();
      do {
        ++p;
      } while (p < n && blank(p));
    }
  }
  return items;
}

}  // namespace tessellon
