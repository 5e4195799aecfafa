#pragma once
// Where the program's own data files (the template library, the help page) are found: beside the
// program first, so a build tree and a game written anywhere with its files work as they are, then
// in the data folder of the install tree the program lies in (an install moved or unpacked
// elsewhere), then in the data folder the program was installed to.
#include <string>
#include <vector>

namespace tessellon {

// The folder of the running program (/proc/self/exe), "." when it cannot be read.
std::string ProgramFolder();

// The places Name is looked for, in order. ProgramDir empty means ProgramFolder().
std::vector<std::string> DataFileCandidates(const std::string& Name, const std::string& ProgramDir = "");

// The first candidate that exists; when none does, the one beside the program (so an error names
// the place a build puts it).
std::string FindDataFile(const std::string& Name, const std::string& ProgramDir = "");

}  // namespace tessellon
