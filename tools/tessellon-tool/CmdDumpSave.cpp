// dump-save FILE.jsw: the fields of a saved game as JSON.
#include <iostream>

#include "Commands.h"
#include "Json.h"
#include "data/TJigsawFile.h"

namespace tessellon::tool {
namespace {

// Writes one record as a JSON object with its keys in a fixed order. The four sides, both
// rotations, Joined and Reserved pass through int() first, so each of them uses the int overload
// of Field whatever type it is stored as.
void WriteRecord(JsonWriter& json, const TJigsawArrayData& r) {
  json.BeginObject()
      .Field("LeftSide", int(r.LeftSide))
      .Field("TopSide", int(r.TopSide))
      .Field("RightSide", int(r.RightSide))
      .Field("BottomSide", int(r.BottomSide))
      .Field("X", r.X)
      .Field("Y", r.Y)
      .Field("HomeX", r.HomeX)
      .Field("HomeY", r.HomeY)
      .Field("StartX", r.StartX)
      .Field("StartY", r.StartY)
      .Field("Width", r.Width)
      .Field("Height", r.Height)
      .Field("Rotation", int(r.Rotation))
      .Field("StartRotation", int(r.StartRotation))
      .Field("Joined", int(r.Joined))
      .Field("Reserved", int(r.Reserved))
      .EndObject();
}

// Needs exactly one argument. The file is loaded before the JsonWriter is made, so no output comes
// ahead of the load.
int DumpSave(const std::vector<std::string>& Args) {
  if (Args.size() != 1) throw UsageError{"dump-save takes one file name"};
  TJigsawFile file;
  file.LoadFromFile(Args[0]);

  JsonWriter json(std::cout);
  // VersionStamp is converted to double before it is written. The object opened here stays open
  // until the EndObject at the end.
  json.BeginObject()
      .Field("Columns", file.Columns)
      .Field("Rows", file.Rows)
      .Field("VersionStamp", double(file.VersionStamp))
      .Field("GameTime", file.GameTime)
      .TextField("ExeName", file.ExeName)
      .Field("Version", file.Version)
      .Field("PictureID", file.PictureID)
      .Field("Difficulty", int(file.Difficulty))
      .Field("CheatCount", int(file.CheatCount));
  // An empty Picture is written as null. Otherwise only its width and height are written, never
  // its pixels.
  json.Key("Picture");
  if (file.Picture.Empty())
    json.Null();
  else
    json.BeginObject().Field("Width", file.Picture.Width()).Field("Height", file.Picture.Height()).EndObject();
  // Records keep the order of file.Records, one object each from WriteRecord. The EndArray and
  // EndObject below close this array and the top-level object.
  json.Key("Records").BeginArray();
  for (const TJigsawArrayData& r : file.Records) WriteRecord(json, r);
  json.EndArray().EndObject();
  return 0;
}

// Registers the command under its name, with its usage text and handler.
const RegisterCommand kDumpSave{{"dump-save", "FILE.jsw", DumpSave}};

}  // namespace
}  // namespace tessellon::tool
