#pragma once
// A fixture for tests of the main window: a temporary home (documents and settings land there),
// the Qt platform pieces, an own graphic engine, small projects written by the test, and modal
// dialogs and file dialogs answered by scripted handlers.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "QtTestSupport.h"
#include "app/ModalHost.h"
#include "app/QtPlatform.h"
#include "app/ufrmDialogs.h"
#include "app/ufrmMain.h"
#include "core/ImageCodecs.h"
#include "core/Streams.h"
#include "data/uExecData.h"
#include "gui/uVnBufferGraphicEngine.h"
#include "jigsaw/uTemplateGenerator.h"
#include "jigsaw/uVnPieceServices.h"
#include "services/uVnConfig.h"

namespace tessellon::app::test {

// The template library every test project carries (made once).
inline const std::vector<std::uint8_t>& TestLibraryBlock() {
  static const std::vector<std::uint8_t> block = TemplateLibraryBlock(kDefaultTemplateSeed);
  return block;
}

// A picture that fits a 3 x 3 grid of 70-pixel cells in the lowest band.
inline Bitmap32 TestPicture(std::uint8_t Tint, int Width = 210, int Height = 210) {
  Bitmap32 picture(Width, Height);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      picture.SetPixel(x, y, Color32(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), Tint));
  return picture;
}

// What a dialog looked like when it was shown.
struct TShownDialog {
  std::string Class;  // "TfrmWin", "QMessageBox", ...
  QString Title;
  QString Text;       // the message box's text, or the big label of the win dialog
};

class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FHome.isValid());
    FHomePath = FHome.path().toStdString();
    std::filesystem::create_directories(FHomePath + "/Documents");
    std::filesystem::create_directories(FHomePath + "/.config");
    FOldHome = qgetenv("HOME");
    FOldConfig = qgetenv("XDG_CONFIG_HOME");
    FOldData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", FHome.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (FHome.path() + "/.config").toUtf8());
    // Autosaves land in the temporary home too.
    qputenv("XDG_DATA_HOME", (FHome.path() + "/.local/share").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (FHome.path() + "/Documents").toUtf8());
    FPlatform = std::make_unique<TQtPlatform>();
    FPreviousEngine = SetGraphicEngine(&FEngine);
    StandardFunc().Seed(5);
    FOldTerminate = TfrmMain::SetDefaultTerminateHook([this](TfrmMain& W) {
      ++Terminations;
      W.hide();
    });
    FOldModal = SetModalHandler([this](QDialog& Dialog) { return Answer(Dialog); });
    FOldFile = SetFileDialogHandler([this](const TFileDialogRequest& Request) -> std::optional<TFileDialogAnswer> {
      FileRequests.push_back(Request);
      if (FileAnswers.empty()) return std::nullopt;
      auto answer = FileAnswers.front();
      FileAnswers.erase(FileAnswers.begin());
      return answer;
    });
    // The full template library beside the "program", as the game keeps it.
    const std::string library = FHomePath + "/all.vnpz";
    TMemoryStream(TestLibraryBlock()).SaveToFile(library);
    FOldServices = ProjectSaveServices();
    InstallPieceServices(library);
    // A stand-in for the program file: the builder only strips and appends bytes.
    FakeExe = FHomePath + "/fake-game";
    std::ofstream(FakeExe, std::ios::binary) << std::string("\x7f" "ELF fake program image for the tests", 38);
  }

  void TearDown() override {
    Window.reset();
    PumpEvents(20);
    SetFileDialogHandler(std::move(FOldFile));
    SetModalHandler(std::move(FOldModal));
    TfrmMain::SetDefaultTerminateHook(std::move(FOldTerminate));
    SetGraphicEngine(FPreviousEngine);
    SetProjectSaveServices(FOldServices);
    FPlatform.reset();
    qputenv("HOME", FOldHome);
    qputenv("XDG_CONFIG_HOME", FOldConfig);
    if (FOldData.isNull()) qunsetenv("XDG_DATA_HOME");
    else qputenv("XDG_DATA_HOME", FOldData);
    qunsetenv("XDG_DOCUMENTS_DIR");
  }

  // A project of the given pictures, 3 x 3 pieces each, no preview window (it would cover pieces).
  std::unique_ptr<TJigsawProject2> MakeProject(int Pictures) {
    auto project = std::make_unique<TJigsawProject2>();
    const auto& block = TestLibraryBlock();
    project->TemplateLibrary.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
    project->Options.Exclude(TProjectOption::PreviewVisible);
    project->NoRotation = 1;
    project->PiecesMin = 0;
    project->PiecesMax = 24;
    project->Title = "Test Puzzle";
    project->SoundEnabled = 0;
    for (int i = 0; i < Pictures; ++i) {
      TBMPData& picture = project->AddPicture(0);
      picture.Name = "Picture " + std::to_string(i + 1);
      SaveJpeg(TestPicture(static_cast<std::uint8_t>(40 + 80 * i)), picture.Data, 90);
    }
    return project;
  }

  std::string SaveProject(TJigsawProject2& Project, const std::string& Name = "game.prj") {
    const std::string file = FHomePath + "/" + Name;
    TMemoryStream stream;
    Project.SaveToStream(stream);
    stream.SaveToFile(file);
    return file;
  }

  // Opens the main window on a project file, as `tessellon FILE` does.
  TfrmMain& Open(const std::string& ProjectFile) {
    TStartOptions options;
    options.ExePath = FakeExe;
    options.Args = {ProjectFile};
    Window = std::make_unique<TfrmMain>(options);
    return *Window;
  }

  // Shows the window and waits until it is on screen.
  void ShowWindow() {
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  }

  QWidget* PaintBoxWidget() { return dynamic_cast<QWidget*>(FEngine.ClientControl()); }

  // Answers a dialog: the scripted answer for its class when there is one (used once), else OK.
  int Answer(QDialog& Dialog) {
    TShownDialog shown;
    shown.Title = Dialog.windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(&Dialog)) {
      shown.Class = "QMessageBox";
      shown.Text = box->text();
    } else if (auto* win = qobject_cast<TfrmWin*>(&Dialog)) {
      shown.Class = "TfrmWin";
      shown.Text = win->lblYouWin->text();
    } else {
      shown.Class = Dialog.metaObject()->className();
      const QString full = shown.Class.c_str();
      shown.Class = full.section("::", -1).toStdString();
    }
    Shown.push_back(shown);
    for (std::size_t i = 0; i < Scripted.size(); ++i) {
      if (Scripted[i].first != shown.Class) continue;
      auto fn = Scripted[i].second;
      Scripted.erase(Scripted.begin() + static_cast<std::ptrdiff_t>(i));
      return fn(Dialog);
    }
    if (shown.Class == "QMessageBox") return QMessageBox::Ok;
    return QDialog::Accepted;
  }

  // The next dialog of this class is answered by Fn.
  void Script(const std::string& Class, std::function<int(QDialog&)> Fn) { Scripted.emplace_back(Class, std::move(Fn)); }
  void AnswerFile(const QString& Name, int Filter = 1) { FileAnswers.push_back(TFileDialogAnswer{Name, Filter}); }

  int CountShown(const std::string& Class) const {
    int n = 0;
    for (const auto& s : Shown) n += s.Class == Class;
    return n;
  }
  bool MessageShown(const QString& Text) const {
    for (const auto& s : Shown)
      if (s.Class == "QMessageBox" && s.Text == Text) return true;
    return false;
  }

  QTemporaryDir FHome;
  std::string FHomePath;
  std::string FakeExe;
  TVnBufferGraphicEngine FEngine;
  std::unique_ptr<TfrmMain> Window;
  std::vector<TShownDialog> Shown;
  std::vector<std::pair<std::string, std::function<int(QDialog&)>>> Scripted;
  std::vector<TFileDialogRequest> FileRequests;
  std::vector<TFileDialogAnswer> FileAnswers;
  int Terminations = 0;

private:
  std::unique_ptr<TQtPlatform> FPlatform;
  TVnCustomGraphicEngine* FPreviousEngine = nullptr;
  QByteArray FOldHome, FOldConfig, FOldData;
  TfrmMain::TTerminateHook FOldTerminate;
  TModalHandler FOldModal;
  TFileDialogHandler FOldFile;
  TProjectSaveServices FOldServices;
};

}  // namespace tessellon::app::test
