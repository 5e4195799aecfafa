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
  open.Filter = "Windows Bitmap (*.bmp)|*.bmp|JPEG Image (*.jpg)|*.jpg|GIF Image (*.gif)|*.gif";
  const auto image = AskFileName(open);
  if (!image) return;
  const std::vector<std::string> images{image->FileName.toStdString()};

  TFileDialogRequest save;
  save.Save = true;
  save.Title = "Save Executable Output As";
  save.Filter = "Windows Executable (*.exe)|*.exe";
  const auto output = AskFileName(save);
  if (!output) return;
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
