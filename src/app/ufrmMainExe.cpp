// Command 22: a new game executable that plays a picture the player picks.
#include "app/ModalHost.h"
#include "app/QtPlatform.h"
#include "app/ufrmMain.h"
#include "core/Dialogs.h"
#include "core/Streams.h"
#include "data/uExecTrailer.h"

namespace tessellon::app {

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
  const std::vector<std::string> images{image->FileName.toStdString()};
  if (!IsExtraImageFile(images[0])) {
    MessageDlg(ToCp1252(image->FileName) + " is not a picture a game can be made from (JPEG, PNG, BMP or GIF).",
               TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
    return;
  }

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
