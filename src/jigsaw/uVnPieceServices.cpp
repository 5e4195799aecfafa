#include "jigsaw/uVnPieceServices.h"

#include <unistd.h>

#include <climits>

#include "core/ImageCodecs.h"
#include "data/TJigsawFile.h"
#include "data/uExecData.h"
#include "jigsaw/uVnJigsawCreator.h"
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

// A layout as the standalone creator makes it: the pieces of band 0 with random quarter turns,
// placed at their home positions.
void MakeLayout(const std::string& LibraryFile, const TBMPData& Picture, TPreparedGame& Layout) {
  TVnJigsawPieceCollection collection;
  collection.LoadFromFile(LibraryFile);
  collection.Picture = LoadJpeg(Picture.Data.Memory(), static_cast<std::size_t>(Picture.Data.Size()));
  collection.SetDifficulty(0);
  collection.FitPicture();
  collection.BuildPieces();
  Layout.Columns = collection.Columns();
  Layout.Rows = collection.Rows();
  Layout.Pieces.Clear();
  std::uint8_t bytes[TJigsawArrayData::kSize];
  for (const TVnPuzzlePieceItem& item : collection.PieceItems) {
    TPiece piece;
    piece.LeftSide = static_cast<std::uint8_t>(item.LeftTemplate + 1);
    piece.TopSide = static_cast<std::uint8_t>(item.TopTemplate + 1);
    piece.RightSide = static_cast<std::uint8_t>(item.RightTemplate + 1);
    piece.BottomSide = static_cast<std::uint8_t>(item.BottomTemplate + 1);
    piece.HomeX = item.HomeX;
    piece.HomeY = item.HomeY;
    piece.Width = item.Image.Width();
    piece.Height = item.Image.Height();
    piece.X = piece.StartX = item.HomeX;
    piece.Y = piece.StartY = item.HomeY;
    piece.Rotation = piece.StartRotation = static_cast<std::uint8_t>(StandardFunc().RandomInt(4));
    TJigsawArrayData record;
    piece.ToRecord(record);
    record.WriteTo(bytes);
    Layout.Pieces.WriteBuffer(bytes, TJigsawArrayData::kSize);
  }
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

  TJigsawFile::SetPiecesToRecords([](const TPieces& Pieces, std::int32_t Columns, std::int32_t Rows) {
    std::vector<TJigsawArrayData> records;
    records.reserve(static_cast<std::size_t>(Columns) * static_cast<std::size_t>(Rows));
    for (std::int32_t r = 0; r < Rows; ++r) {
      for (std::int32_t c = 0; c < Columns; ++c) {
        TJigsawArrayData record;
        const bool present = r < static_cast<std::int32_t>(Pieces.size()) &&
                             c < static_cast<std::int32_t>(Pieces[static_cast<std::size_t>(r)].size()) &&
                             Pieces[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        if (present) Pieces[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]->ToRecord(record);
        records.push_back(record);
      }
    }
    return records;
  });
}

}  // namespace tessellon
