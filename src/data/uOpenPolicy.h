#pragma once
// What the two open commands (11 and 17) may hand to the desktop. A project comes from anywhere
// and its scripts run without asking: they may open web addresses and documents, never a program,
// a script or a desktop launcher, and no local file outside the game's and the documents folders.
#include <string>
#include <vector>

namespace tessellon {

struct TOpenDecision {
  bool Allowed = false;
  // What to hand to the desktop: the address as given, or the file's real path.
  std::string Target;
  // Why it was refused (for the line on stderr).
  std::string Reason;
};

// Decides Target. Relative file names are taken from the first folder of Folders (the game's);
// a file, given as a path or a "file:" address, must lie (symbolic links followed) inside one of
// Folders, be a plain file or a folder, have no executable bit and be neither a launcher nor a
// script. Addresses other than http, https, mailto and file are refused.
TOpenDecision DecideOpen(const std::string& Target, const std::vector<std::string>& Folders);

}  // namespace tessellon
