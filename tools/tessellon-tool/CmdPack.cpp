// pack DIR -o GAME.prj: builds a project from a game folder (DIR/project.json).
// The project is written under a temporary name beside the output and renamed at the end, so a
// failed pack never leaves a file behind.
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "Commands.h"
#include "Json.h"
#include "PackManifest.h"
#include "data/TBanners.h"
#include "data/uExecData.h"
#include "jigsaw/uVnPieceServices.h"
#include "services/uVnConfig.h"

namespace tessellon::tool {
namespace {

// Removes the temporary file unless it was renamed.
struct TTempFile {
  std::string Name;
  bool Kept = false;
  ~TTempFile() {
    if (!Name.empty() && !Kept) ::unlink(Name.c_str());
  }
};

void WriteAtomically(const std::vector<std::uint8_t>& Bytes, const std::string& Output) {
  TTempFile temp;
  std::string pattern = Output + ".tmp-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw EPackError(Output + ": cannot create a file beside it: " + std::strerror(errno));
  temp.Name = pattern;
  std::size_t done = 0;
  while (done < Bytes.size()) {
    const ssize_t n = ::write(fd, Bytes.data() + done, Bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      throw EPackError(Output + ": cannot write: " + std::strerror(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  ::fchmod(fd, 0644);
  if (::close(fd) != 0) throw EPackError(Output + ": cannot write: " + std::strerror(errno));
  if (::rename(temp.Name.c_str(), Output.c_str()) != 0)
    throw EPackError(Output + ": cannot write: " + std::strerror(errno));
  temp.Kept = true;
}

int RunPack(const std::vector<std::string>& Args) {
  std::string folder, output, library;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    if (a == "-o" || a == "--library") {
      if (i + 1 >= Args.size()) throw UsageError{a + " needs a value"};
      (a == "-o" ? output : library) = Args[++i];
    } else if (!a.empty() && a[0] == '-') {
      throw UsageError{"unknown option " + a};
    } else if (folder.empty()) {
      folder = a;
    } else {
      throw UsageError{"more than one game folder given"};
    }
  }
  if (folder.empty()) throw UsageError{"no game folder given"};
  if (output.empty()) throw UsageError{"no output file given (-o)"};
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();

  if (library.empty()) library = DefaultTemplateLibraryFile();
  struct stat st{};
  if (::stat(library.c_str(), &st) != 0)
    throw EPackError(library + ": the piece-template library is missing (make it with `tessellon-tool templates`, or give --library FILE)");

  // Fresh identifiers depend on the manifest only, so packing the same folder twice gives the same file.
  {
    std::ifstream in(folder + "/project.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    StandardFunc().Seed(static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()))));
  }
  TJigsawProject2 project;
  std::vector<std::string> warnings;
  BuildProjectFromFolder(folder, project, &warnings);
  for (const std::string& w : warnings) std::cerr << "tessellon-tool pack: warning: " << w << '\n';

  InstallPieceServices(library);
  TMemoryStream first;
  project.SaveToStream(first);
  // What we write must load; a project the game refuses is no use to its author. Loading also
  // runs the fix-ups (edge lists, ...); writing the loaded project again, without remaking the
  // piece data, gives the bytes every later load-and-save (embed, the game's builder) keeps.
  TJigsawProject2 check;
  first.SetPosition(0);
  check.LoadFromStream(&first);
  SetProjectSaveServices({});
  TMemoryStream saved;
  check.SaveToStream(saved);
  WriteAtomically(saved.Bytes(), output);

  JsonWriter json(std::cout);
  json.BeginObject().Key("Output").Utf8(output).Field("Size", saved.Size());
  json.Field("Pictures", check.PuzzlePictureCount()).Field("Wallpapers", check.WallpaperCount());
  json.Field("Sounds", static_cast<std::int64_t>(check.Sounds.size()));
  json.Field("Skins", static_cast<std::int64_t>(check.Skins.size()));
  json.Field("Banners", check.Banners().Count());
  json.Field("Warnings", static_cast<std::int64_t>(warnings.size()));
  json.EndObject();
  return 0;
}

const RegisterCommand kPack{{"pack", "DIR -o GAME.prj [--library all.vnpz]", RunPack}};

}  // namespace
}  // namespace tessellon::tool
