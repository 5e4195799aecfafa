#pragma once
// Wires piece generation into the layers below it: the project writer's reduced template library
// and prepared layouts, and saved games made from the running game's pieces.
#include <string>

namespace tessellon {

// The full template library: beside the running executable, else where the program is installed
// (services/uVnDataFiles.h).
std::string DefaultTemplateLibraryFile();

// Installs the services; LibraryFile empty means DefaultTemplateLibraryFile(). The file is read
// at each save (a missing file fails the save with the file-open error).
void InstallPieceServices(const std::string& LibraryFile = "");

}  // namespace tessellon
