// Command 22: a new game executable that plays a picture the player picks.
#include <filesystem>
#include <string>

#include <QTemporaryDir>

#include "app/ModalHost.h"
#include "app/QtPlatform.h"
#include "app/ufrmMain.h"
#include "core/Blend.h"
#include "core/Dialogs.h"
#include "core/ImageCodecs.h"
#include "core/Streams.h"
#include "data/uExecTrailer.h"
#include "services/uVnConfig.h"

namespace tessellon::app {

std::string GamePictureFile(const std::string& File, const std::string& WorkFolder) {
  const std::string ext = StandardFunc().LowerText(std::filesystem::path(File).extension().string());
  if (ext != ".bmp" && ext != ".jpg" && ext != ".jpeg" && ext != ".png" && ext != ".gif") return {};
  if (ext == ".bmp") return File;
  TMemoryStream bytes;
  bytes.LoadFromFile(File);
  const std::uint8_t* data = bytes.Memory();
  const std::size_t size = bytes.Bytes().size();
  Bitmap32 picture;
  if (ext == ".jpg" || ext == ".jpeg") {
    const int orientation = ReadJpegOrientation(data, size);
    if (orientation == 1 && ext == ".jpg") return File;
    picture = ApplyOrientation(LoadJpeg(data, size), orientation);
  } else {
    picture = ext == ".png" ? LoadPng(data, size) : LoadGif(data, size);
    // A puzzle cannot show through its picture.
    if (HasTransparency(picture)) picture = FlattenOnto(picture, kPictureBackground);
  }
  const std::string out = WorkFolder + "/" + std::filesystem::path(File).stem().string() + ".jpg";
  TFileStream stream(out, TFileMode::fmCreate);
  SaveJpeg(picture, stream, 90);
  return out;
}

void TfrmMain::MakeExecutable() {
  if (!FProject) return;
  TFileDialogRequest open;
  open.Title = "Open Image";
  // The pictures of today's cameras and phones too (PNG, ".jpeg"); the first entry shows them all.
  open.Filter =
      "Pictures (*.jpg *.jpeg *.png *.bmp *.gif)|*.jpg;*.jpeg;*.png;*.bmp;*.gif|Windows Bitmap (*.bmp)|*.bmp|"
      "JPEG Image (*.jpg)|*.jpg;*.jpeg|GIF Image (*.gif)|*.gif|PNG Image (*.png)|*.png";
  open.Directory = DialogFolder(kPicturesFolderKey);
  const auto image = AskFileName(open);
  if (!image) return;
  RememberFolder(kPicturesFolderKey, image->FileName);
  // The builder takes ".bmp" and ".jpg" files as they are; any other picture, and a photo its
  // camera stored on its side, goes to it as an upright JPEG made here.
  QTemporaryDir work;
  std::string picture;
  try {
    picture = GamePictureFile(image->FileName.toStdString(), work.path().toStdString());
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }
  if (picture.empty()) {
    MessageDlg(ToCp1252(image->FileName) + " is not a picture a game can be made from (JPEG, PNG, BMP or GIF).",
               TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
    return;
  }
  const std::vector<std::string> images{picture};

  TFileDialogRequest save;
  save.Save = true;
  save.Title = "Save Executable Output As";
  save.Filter = "Windows Executable (*.exe)|*.exe";
  save.Directory = DialogFolder(kGamesFolderKey);
  const auto output = AskFileName(save);
  if (!output) return;
  RememberFolder(kGamesFolderKey, output->FileName);
  const std::string outputName = output->FileName.toStdString();

  // Errors reach the player with their own text.
  try {
    TMemoryStream project;
    FProject->SaveToStream(project);
    project.SetPosition(0);
    TJigsawProject2* p = FProject.get();
    BuildExecutable(
        project, [p] { return static_cast<std::uint32_t>(p->FreshPictureID(0)); }, images, outputName, FExePath,
        FProject->Icon);
    SetExecutableBits(outputName);
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }
  MessageDlg(ToCp1252(output->FileName) + " is created successfuly.", TMsgDlgType::mtInformation,
             TMsgDlgButtons::mbOK);
}

}  // namespace tessellon::app
