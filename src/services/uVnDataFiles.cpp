/*
 * Works out where a named data file lives, from the running program's folder outward.
 * DataFileCandidates builds an ordered list: beside the program first, then one entry per
 * ':'-separated relative folder set at build time (each normalised against the program folder),
 * then the build-time install folder when one is set. FindDataFile walks that list and returns the
 * first regular file, or the first candidate when none exists.
 */
#include "services/uVnDataFiles.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>

// Set by the build for this file only: the data folder relative to the program folder (the
// tool's and the game's, separated by ':' when they differ), and as installed.
#ifndef TESSELLON_DATA_RELATIVE_DIR
#define TESSELLON_DATA_RELATIVE_DIR ""
#endif
#ifndef TESSELLON_DATA_INSTALL_DIR
#define TESSELLON_DATA_INSTALL_DIR ""
#endif

namespace tessellon {

// readlink does not NUL-terminate, so the length it returns builds the string; a failed read
// leaves it empty, which has no slash and yields ".". An executable at the root gives "/" rather
// than "".
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
  const std::string exe = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
  const auto slash = exe.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::vector<std::string> DataFileCandidates(const std::string& Name, const std::string& ProgramDir) {
  const std::string dir = ProgramDir.empty() ? ProgramFolder() : ProgramDir;
  const auto join = [&Name](const std::string& Folder) {
    return Folder.empty() || Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
  };
  std::vector<std::string> out{join(dir)};
  const std::string relative = TESSELLON_DATA_RELATIVE_DIR;
  // With a program folder of "/opt/t/bin" and a relative setting of "../share:../../share", this
  // adds "/opt/t/share/Name" and then "/opt/share/Name".
  for (std::size_t at = 0; at < relative.size();) {
    const std::size_t end = std::min(relative.find(':', at), relative.size());
    out.push_back(join((std::filesystem::path(dir) / relative.substr(at, end - at)).lexically_normal().string()));
    at = end + 1;
  }
  const std::string installed = TESSELLON_DATA_INSTALL_DIR;
  if (!installed.empty()) out.push_back(join(installed));
  return out;
}

std::string FindDataFile(const std::string& Name, const std::string& ProgramDir) {
  const std::vector<std::string> candidates = DataFileCandidates(Name, ProgramDir);
  for (const std::string& file : candidates) {
    std::error_code ec;
    // The error_code overload keeps an unreadable path from throwing; it simply counts as not
    // found.
    if (std::filesystem::is_regular_file(file, ec)) return file;
  }
  return candidates.front();
}

}  // namespace tessellon
