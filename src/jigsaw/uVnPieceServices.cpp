#include "jigsaw/uVnPieceServices.h"

#include <unistd.h>

#include <climits>

#include "core/ImageCodecs.h"
#include "data/TJigsawFile.h"
#include "data/uExecData.h"
#include "jigsaw/uVnJigsawCreator.h"
#include "jigsaw/uVnJigsawSprites.h"
#include "jigsaw/uVnJigsawTypes.h"
#include "services/uVnConfig.h"

namespace tessellon {

std::string DefaultTemplateLibraryFile() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
  std::string exe = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
  const auto slash = exe.find_last_of('/');
  return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/all.vnpz";
}

namespace {

// A layout as the standalone creator makes it for the project writer.
void MakeLayout(const std::string& LibraryFile, const TBMPData& Picture, TPreparedGame& Layout) {
  TJigsawSpriteCreator creator(LoadJpeg(Picture.Data.Memory(), static_cast<std::size_t>(Picture.Data.Size())));
  creator.LoadLibraryFromFile(LibraryFile);
  creator.Execute();
  Layout.Columns = creator.Columns();
  Layout.Rows = creator.Rows();
  Layout.Pieces.Clear();
  creator.WriteRecords(Layout.Pieces);
  Layout.Pieces.SetPosition(0);
}

}  // namespace

void InstallPieceServices(const std::string& LibraryFile) {
  const std::string file = LibraryFile.empty() ? DefaultTemplateLibraryFile() : LibraryFile;
  TProjectSaveServices services;
  services.ReduceLibrary = [file](const std::vector<std::pair<int, int>>& Sizes) {
    TVnJigsawPieceCollection full;
    full.LoadFromFile(file);
    return ReduceTemplateLibrary(full, Sizes);
  };
  services.MakeLayout = [file](const TBMPData& Picture, TPreparedGame& Layout) { MakeLayout(file, Picture, Layout); };
  SetProjectSaveServices(std::move(services));

  TJigsawFile::SetPiecesToRecords(PiecesToRecords);
}

}  // namespace tessellon
