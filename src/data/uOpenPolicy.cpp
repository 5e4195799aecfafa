/*
 * Decides whether a target may be handed to the desktop, returning either the target to open or
 * the reason for refusing it. DecideOpen classifies the target with SchemeOf: http, https and
 * mailto addresses pass after a control-character check, file addresses are decoded to a path by
 * PathOfFileAddress, and any other scheme is refused. A path is resolved against the first folder
 * when relative, made canonical, and must lie inside one of the canonical folders as judged by
 * Inside. It then passes file-type, permission, extension and header checks in that order, and the
 * first failing check gives the reason.
 */
#include "data/uOpenPolicy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>

namespace tessellon {

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string S) {
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// The scheme of an address ("http" of "http://..."); empty for a plain path. One letter is a
// drive ("C:\..."), not a scheme.
std::string SchemeOf(const std::string& Target) {
  // A colon at index 0 or 1 gives no scheme: "C:\x" has its colon at 1 and stays a plain path,
  // while "mailto:a" gives "mailto".
  const std::size_t colon = Target.find(':');
  if (colon == std::string::npos || colon < 2) return {};
  for (std::size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(Target[i]);
    // Only letters, digits, '+', '-' and '.' may come before the colon, with a letter first, so "a
    // b:c" counts as a plain path.
    if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.') || (i == 0 && !std::isalpha(c))) return {};
  }
  return Lower(Target.substr(0, colon));
}

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// The path of a file: address ("file:///a%20b", "file://localhost/a", "file:/a"); empty when it
// names another host or cannot be a path.
std::string PathOfFileAddress(const std::string& Address) {
  // Skips the five characters of "file:"; only reached after SchemeOf returned "file".
  std::string rest = Address.substr(5);
  if (rest.rfind("//", 0) == 0) {
    rest = rest.substr(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos) return {};
    const std::string host = Lower(rest.substr(0, slash));
    if (!host.empty() && host != "localhost") return {};
    rest = rest.substr(slash);
  }
  // Query and fragment are cut before decoding, so an encoded "%3F" stays part of the path.
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // Example: "/a%20b" decodes to "/a b"; a '%' not followed by two hex digits is kept as it is.
    if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  // A decoded "%00" would put a NUL into the path, so such addresses are refused like relative
  // ones.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return {};
  return path;
}

bool Inside(const fs::path& File, const fs::path& Folder) {
  auto f = File.begin();
  // Compares whole path components, so "/g/ab" is not inside "/g/a" although its string starts
  // with it.
  for (auto d = Folder.begin(); d != Folder.end(); ++d, ++f) {
    if (d->empty() && std::next(d) == Folder.end()) break;  // a trailing separator
    if (f == File.end() || *f != *d) return false;
  }
  return true;
}

// Extensions the desktop runs rather than shows, whatever their bits say.
bool RunnableExtension(const std::string& Ext) {
  static const char* const kRunnable[] = {
      ".desktop", ".sh",  ".bash", ".zsh", ".csh", ".ksh", ".fish", ".py",  ".pyc", ".pl",  ".rb",   ".php",
      ".lua",     ".tcl", ".jar",  ".exe", ".com", ".bat", ".cmd",  ".msi", ".ps1", ".vbs", ".run",  ".bin",
      ".appimage", ".deb", ".rpm", ".flatpakref", ".snap", ".elf", ".so", ".out", ".command", ".js", ".wsf", ".scr"};
  return std::any_of(std::begin(kRunnable), std::end(kRunnable), [&](const char* e) { return Ext == e; });
}

// A file that starts like a program: an ELF image or a "#!" script.
bool StartsLikeProgram(const std::string& File) {
  std::FILE* f = std::fopen(File.c_str(), "rb");
  // A file that cannot be opened is treated as a program, so it is refused.
  if (!f) return true;
  unsigned char head[4] = {};
  const std::size_t n = std::fread(head, 1, 4, f);
  std::fclose(f);
  if (n >= 2 && head[0] == '#' && head[1] == '!') return true;
  return n == 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0;
}

TOpenDecision Refuse(const std::string& Target, std::string Why) { return {false, Target, std::move(Why)}; }

}  // namespace

TOpenDecision DecideOpen(const std::string& Target, const std::vector<std::string>& Folders) {
  if (Target.empty() || Target.find('\0') != std::string::npos) return Refuse(Target, "an empty or broken name");
  const std::string scheme = SchemeOf(Target);
  if (scheme == "http" || scheme == "https" || scheme == "mailto") {
    // Bytes below 0x20 and DEL refuse the whole address.
    for (const char c : Target)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return Refuse(Target, "a control character in the address");
    return {true, Target, {}};
  }
  std::string path;
  if (scheme == "file") {
    path = PathOfFileAddress(Target);
    if (path.empty()) return Refuse(Target, "not a local file address");
  } else if (!scheme.empty()) {
    return Refuse(Target, "only http, https, mailto and file addresses are opened");
  } else {
    path = Target;
  }

  std::error_code ec;
  fs::path file(path);
  if (file.is_relative()) {
    if (Folders.empty()) return Refuse(Target, "no folder to look in");
    // Relative names are joined only with the first folder, even when more folders are given.
    file = fs::path(Folders.front()) / file;
  }
  // canonical follows symbolic links and fails on a missing file, so a link is judged by where it
  // leads.
  const fs::path real = fs::canonical(file, ec);
  if (ec) return Refuse(Target, "no such file");
  bool inside = false;
  for (const std::string& folder : Folders) {
    if (folder.empty()) continue;
    // A folder that cannot be made canonical is skipped rather than refusing the target.
    const fs::path base = fs::canonical(folder, ec);
    if (!ec && Inside(real, base)) inside = true;
  }
  if (!inside) return Refuse(Target, "outside the game's folder and the documents folder");

  struct stat st {};
  if (::stat(real.c_str(), &st) != 0) return Refuse(Target, "no such file");
  // A folder is allowed here, before the plain-file, executable-bit and extension checks.
  if (S_ISDIR(st.st_mode)) return {true, real.string(), {}};
  if (!S_ISREG(st.st_mode)) return Refuse(Target, "not a plain file");
  if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return Refuse(Target, "an executable file");
  // Both the real file's and the given name's extensions are checked, so a link named "x.sh" to a
  // text file is refused, as is "notes.txt" linking to "run.sh".
  if (RunnableExtension(Lower(real.extension().string())) || RunnableExtension(Lower(fs::path(path).extension().string())))
    return Refuse(Target, "a program, script or launcher");
  if (StartsLikeProgram(real.string())) return Refuse(Target, "a program or script");
  return {true, real.string(), {}};
}

}  // namespace tessellon
