/*
 * Registers the piece code with the layers below it: a library reducer and a layout maker, both
 * reading the template library file again on every call, and the function that turns pieces into
 * saved records.
 */
#include "jigsaw/uVnPieceServices.h"

#include "core/ImageCodecs.h"
#include "data/TJigsawFile.h"
#include "data/uExecData.h"
#include "jigsaw/uVnJigsawCreator.h"
#include "jigsaw/uVnJigsawSprites.h"
#include "jigsaw/uVnJigsawTypes.h"
#include "services/uVnConfig.h"
#include "services/uVnDataFiles.h"

namespace tessellon {

std::string DefaultTemplateLibraryFile() { return FindDataFile("all.vnpz"); }

namespace {

// A layout as the standalone creator makes it for the project writer.
void MakeLayout(const std::string& LibraryFile, const TBMPData& Picture, TPreparedGame& Layout) {
  // The picture's bytes are decoded as JPEG, and the creator runs with its defaults: band 0, no
  // target piece count, rotation allowed.
  TJigsawSpriteCreator creator(LoadJpeg(Picture.Data.Memory(), static_cast<std::size_t>(Picture.Data.Size())));
  creator.LoadLibraryFromFile(LibraryFile);
  creator.Execute();
  Layout.Columns = creator.Columns();
  Layout.Rows = creator.Rows();
  // Cleared first so only this layout's records remain, then rewound below so a reader starts at
  // the first record.
  Layout.Pieces.Clear();
  creator.WriteRecords(Layout.Pieces);
  Layout.Pieces.SetPosition(0);
}

}  // namespace

void InstallPieceServices(const std::string& LibraryFile) {
  const std::string file = LibraryFile.empty() ? DefaultTemplateLibraryFile() : LibraryFile;
  TProjectSaveServices services;
  // The path is captured by value, so the services outlive LibraryFile; the full library is loaded
  // anew on each call.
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
