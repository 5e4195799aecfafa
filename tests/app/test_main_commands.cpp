// The main window's menus, quit confirmation, executable builder command, printing and themes.
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "support/CodecTestUtil.h"
#include "MainTestSupport.h"
#include "services/uVnConfig.h"
#include "core/ImageCodecs.h"
#include "core/Blend.h"
#include "data/uExecTrailer.h"
#include "data/uExtImgs.h"
#include "data/uScriptAction.h"
#include "gui/uVnGUIForm.h"
#include "gui/uVnGUILabel.h"

namespace tessellon::app::test {
namespace {

// Drives a TfrmMain opened on a saved test project through its menus, quit confirmation,
// executable builder, file dialogs, printing and themes, then checks the widgets, dialogs, files
// and application state each command leaves behind. Each test builds a project with MakeProject,
// saves it and opens it with Open from the MainWindowTest fixture. It then triggers actions or
// calls ExecuteCommand and pumps events before checking. File dialogs take queued AnswerFile
// answers in order, a request with no answer left is cancelled, and every request is recorded in
// FileRequests; scripted dialogs are answered through Script and recorded in Shown. Tests that
// open several windows reset Window between them.
class MainCommandsTest : public MainWindowTest {};

// Visible texts of a menu's items; separators as "-".
QStringList Texts(const QList<QAction*>& Actions) {
  QStringList texts;
  for (QAction* a : Actions) texts << (a->isSeparator() ? QString("-") : a->text());
  return texts;
}

TEST_F(MainCommandsTest, MenusAreBuiltFromTheMenuRecords) {
  auto project = MakeProject(1);
  // The default menus are cleared so that only the records added below build the bar and the
  // context menu.
  project->Menus.clear();
  TMenuList& menus = project->Menus;
  // The number right after the list chooses the menu: 0 puts a record on the bar, and 1 puts it in
  // the context menu, as mnuMark shows. A command of -1 gives an item with no data, and the last
  // flag is visibility, as mnuHidden shows.
  TMenuExRec& game = project->NewMenuEntry("mnuGame", "&Game", menus, 0, -1, 0, true);
  project->NewMenuEntry("mnuNew", "&New Game", game.Children, 0, cmd::kNewGame, game.ID, true);
  project->NewMenuEntry("mnuSep", "-", game.Children, 0, cmd::kExit, game.ID, true);
  // An empty caption falls back to the record's name, which is why mnuPause is expected as its
  // text, and the pause command makes the item checkable.
  project->NewMenuEntry("mnuPause", "", game.Children, 0, cmd::kPause, game.ID, true);
  project->NewMenuEntry("mnuHidden", "Hidden", game.Children, 0, cmd::kSound, game.ID, false);
  project->NewMenuEntry("mnuNothing", "Nothing", game.Children, 0, -1, game.ID, true);
  project->NewMenuEntry("mnuMark", "Mark &All", menus, 1, cmd::kMarkAll, 0, true);
  TfrmMain& w = Open(SaveProject(*project));

  const QList<QAction*> bar = w.MenuBar()->actions();
  ASSERT_EQ(bar.size(), 1);
  EXPECT_EQ(bar[0]->text(), "&Game");
  QMenu* sub = bar[0]->menu();
  ASSERT_NE(sub, nullptr);
  const QList<QAction*> items = sub->actions();
  // The hidden record still appears in the list; it is only made invisible, so the item indexes
  // below count it.
  EXPECT_EQ(Texts(items), QStringList({"&New Game", "-", "mnuPause", "Hidden", "Nothing"}));
  // The new-game item gets Ctrl+N.
  EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
  EXPECT_TRUE(items[2]->isCheckable());
  EXPECT_FALSE(items[3]->isVisible());
  // An item's data is the command it runs; none for the item without an action.
  EXPECT_EQ(items[0]->data().toInt(), cmd::kNewGame);
  // items[4] is "Nothing", whose record has command -1.
  EXPECT_FALSE(items[4]->data().isValid());

  // The context menu: its record, then the about item.
  EXPECT_EQ(Texts(w.ContextMenu()->actions()), QStringList({"Mark &All", "-", "About Tessellon"}));
  // A context record gives the engine a popup menu; the next test shows it stays null when there
  // is none.
  EXPECT_NE(FEngine.PopupMenu(), nullptr);

  // The pause item pauses and carries the check mark; again resumes.
  items[2]->trigger();
  // Events are pumped so any queued handling of the trigger has run before the state is read.
  PumpEvents(20);
  EXPECT_EQ(w.Application()->State(), kGamePaused);
  EXPECT_TRUE(items[2]->isChecked());
  items[2]->trigger();
  PumpEvents(20);
  EXPECT_EQ(w.Application()->State(), kGameRunning);
  EXPECT_FALSE(items[2]->isChecked());

  // Mark all from the context menu.
  w.ContextMenu()->actions()[0]->trigger();
  PumpEvents(20);
  // MakeProject(1) gives a 3 by 3 board, the size the game tests assert, so marking every piece
  // counts 9.
  int marked = 0;
  for (auto& row : w.Application()->Board()->Pieces)
    for (auto& p : row) marked += p->Marked;
  EXPECT_EQ(marked, 9);
}

TEST_F(MainCommandsTest, WithoutContextRecordsThePlayAreaHasNoMenu) {
  auto project = MakeProject(1);
  project->Menus.clear();
  project->NewMenuEntry("mnuNew", "&New", project->Menus, 0, cmd::kNewGame, 0, true);
  TfrmMain& w = Open(SaveProject(*project));
  // When only a bar record exists, no popup is set on the engine.
  EXPECT_EQ(FEngine.PopupMenu(), nullptr);
  // The about item is still added, once per set-up.
  EXPECT_EQ(Texts(w.ContextMenu()->actions()), QStringList({"-", "About Tessellon"}));
  // StartNewGame runs the set-up again; an unchanged list shows the about item is not added a
  // second time.
  w.StartNewGame();
  EXPECT_EQ(Texts(w.ContextMenu()->actions()), QStringList({"-", "About Tessellon"}));
}

TEST_F(MainCommandsTest, QuitConfirmationOnlyWhileAGameRunsAndItsTextFromTheLanguageList) {
  struct TCase {
    std::vector<std::string> Language;
    std::string Expected;  // empty: the window closes without asking
  };
  // With no language list the default text is built from the project title. The quit key matches
  // whatever its case, the last of two matching lines wins, and an empty value means the window
  // closes without asking.
  const std::vector<TCase> cases = {
      {{}, "Quit Test Puzzle ?"},
      {{"QUIT=Really leave?", "other=1"}, "Really leave?"},
      {{"quit=first", "Quit=Second One"}, "Second One"},
      {{"quit="}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    auto project = MakeProject(1);
    project->Language = c.Language;
    TfrmMain& w = Open(SaveProject(*project));
    // The window is shown first, so a false isVisible after close proves it really closed.
    ShowWindow();
    ASSERT_EQ(w.Application()->State(), kGameRunning);
    // While a game runs, close keeps the window open and shows the confirm form instead.
    w.close();
    PumpEvents(20);
    if (c.Expected.empty()) {
      EXPECT_FALSE(w.isVisible());
      // Window is reset before the next case opens a new one.
      Window.reset();
      continue;
    }
    EXPECT_TRUE(w.isVisible());
    TVnGUIForm* box = w.Application()->ConfirmForm();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->Visible());
    EXPECT_EQ(box->Caption(), "Confirm");
    // The text is the caption of the last label child, since each label found overwrites the one
    // before.
    std::string text;
    for (int i = 0; i < box->ChildCount(); ++i)
      if (auto* label = dynamic_cast<TVnGUILabel*>(box->GetChild(i))) text = label->Caption();
    EXPECT_EQ(text, c.Expected);
    EXPECT_EQ(w.Application()->State(), kGameRunning);
    // OK of the box closes the window.
    w.ConfirmedQuit();
    PumpEvents(20);
    EXPECT_FALSE(w.isVisible());
    Window.reset();
  }

  // Paused: no question.
  auto project = MakeProject(1);
  TfrmMain& w = Open(SaveProject(*project));
  ShowWindow();
  // Once the game is paused, close asks nothing and no confirm form is ever created.
  w.Application()->Pause();
  w.close();
  PumpEvents(20);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.Application()->ConfirmForm(), nullptr);
}

TEST_F(MainCommandsTest, ExitInTheStartScriptEndsTheProgramOnceTheScriptIsDone) {
  // The window is cleaned up after the script has returned, or already inside it when a later
  // command of the script runs the event loop: either way the program is told to end, once.
  for (const bool cleanedUpInside : {false, true}) {
    SCOPED_TRACE(cleanedUpInside);
    auto project = MakeProject(1);
    // The start script's first command exits without confirming; it runs inside Open.
    project->StartScript().AddScript()->SetID(cmd::kExitNoConfirm);
    if (cleanedUpInside) {
      // A second command shows the high-score dialog, whose handler pumps events while it is open,
      // so clean-up can run inside the script.
      project->StartScript().AddScript()->SetID(cmd::kHighScores);
      Script("TfmHighScore", [](QDialog&) {
        PumpEvents(20);
        return int(QDialog::Accepted);
      });
    }
    // Terminations counts the requests to end the program, so it is compared with its value before
    // Open rather than with zero.
    const int before = Terminations;
    TfrmMain& w = Open(SaveProject(*project));
    EXPECT_EQ(CountShown("TfmHighScore"), cleanedUpInside ? 1 : 0);
    EXPECT_EQ(Terminations, before + 1);
    EXPECT_TRUE(w.Terminated());
    // Right after Open the phase is Terminated while clean-up still waits for the event loop, and
    // Finished when clean-up already ran inside the script.
    EXPECT_EQ(w.LifePhase(), cleanedUpInside ? TfrmMain::TLifePhase::Finished : TfrmMain::TLifePhase::Terminated);
    // After pumping, both paths reach Finished and no second termination is requested.
    PumpEvents(20);
    EXPECT_EQ(w.LifePhase(), TfrmMain::TLifePhase::Finished);
    EXPECT_TRUE(w.Terminated());
    EXPECT_EQ(Terminations, before + 1);
    EXPECT_FALSE(w.isVisible());
    Window.reset();
  }
}

TEST_F(MainCommandsTest, MakeExecutableWritesOneProjectAndOnePictureThatReplacesThePictures) {
  auto project = MakeProject(2);
  // A 24-bit BMP 210 pixels wide; its low colour byte near 200 is checked once it is played.
  const std::string bmp = FHomePath + "/mine.bmp";
  {
    TFileStream file(bmp, TFileMode::fmCreate);
    SaveBmp(TestPicture(200, 210, 210), file, TBmpFormat::bf24);
  }
  const std::string out = FHomePath + "/mygame";
  // Built twice: the second output starts from a program that carries a game already.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Round 0 opens the saved project, and round 1 uses the window started from the carrier copy
    // made at the end of round 0.
    TfrmMain& w = round == 0 ? Open(SaveProject(*project)) : *Window;
    // The answers are taken in order: the picture goes to the open dialog and the output path to
    // the save dialog.
    AnswerFile(QString::fromStdString(bmp));
    AnswerFile(QString::fromStdString(out));
    w.ExecuteCommand(nullptr, cmd::kMakeExecutable, nullptr);
    // Requests add up over both rounds, so the last two belong to this round.
    ASSERT_GE(FileRequests.size(), 2u);
    EXPECT_EQ(FileRequests[FileRequests.size() - 2].Title, "Open Image");
    EXPECT_EQ(FileRequests.back().Title, "Save Executable Output As");
    EXPECT_TRUE(MessageShown(QString::fromStdString(out) + " is created successfuly."));

    std::ifstream in(out, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ifstream fake(FakeExe, std::ios::binary);
    const std::vector<std::uint8_t> program((std::istreambuf_iterator<char>(fake)), std::istreambuf_iterator<char>());
    // The output starts with FakeExe unchanged: ProgramImageSize reports where the program ends,
    // and the bytes up to there match, even in round 1, whose source program already carried a
    // game.
    EXPECT_EQ(ProgramImageSize(bytes.data(), static_cast<std::int64_t>(bytes.size())),
              static_cast<std::int64_t>(program.size()));
    EXPECT_TRUE(std::equal(program.begin(), program.end(), bytes.begin()));
    TMemoryStream projectData, extra;
    TAppendedDataInfo info;
    ASSERT_TRUE(ReadAppendedData(out, projectData, extra, &info));
    // The project starts right after the program, so nothing of the carrier's earlier game is kept
    // before it.
    EXPECT_EQ(info.ProjectOffset, static_cast<std::int64_t>(program.size()));
    ASSERT_TRUE(info.HasExtraImages);
    // Exactly one project and one block: they end the file.
    EXPECT_EQ(info.ExtraImagesOffset + info.ExtraImagesSize + 8, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(info.ProjectOffset + info.ProjectSize + 12, info.ExtraImagesOffset);
    TExtJigsawImages images;
    // The block holds the chosen picture alone, stored as BMP.
    images.LoadFromStream(extra);
    ASSERT_EQ(images.Count(), 1);
    EXPECT_EQ(images.Items(0).ImgFormat, TExtJigsawImage::TImageFormat::ifBMP);

    // The new game plays its own picture instead of the project's two.
    Window.reset();
    TStartOptions options;
    options.ExePath = out;
    // A window started with the output as ExePath loads its appended project. It reports Embedded
    // and plays only the added picture, not the project's two.
    Window = std::make_unique<TfrmMain>(options);
    ASSERT_NE(Window->Project(), nullptr);
    EXPECT_TRUE(Window->Embedded());
    ASSERT_EQ(Window->Playable().size(), 1u);
    EXPECT_EQ(Window->Picture().Width(), 210);
    EXPECT_NEAR(static_cast<int>(Window->Picture().Pixel(100, 100) & 0xFF), 200, 4);
    EXPECT_EQ(Window->Application()->State(), kGameRunning);
    if (round == 0) {
      // The made game makes the next one from its own file.
      std::filesystem::copy_file(out, FHomePath + "/carrier", std::filesystem::copy_options::overwrite_existing);
      Window.reset();
      TStartOptions carrier;
      carrier.ExePath = FHomePath + "/carrier";
      Window = std::make_unique<TfrmMain>(carrier);
    }
  }
}

TEST_F(MainCommandsTest, MakeGameTakesTodaysPictureFilesAndRefusesOthers) {
  auto project = MakeProject(2);
  TfrmMain& w = Open(SaveProject(*project));
  ASSERT_FALSE(HasFatalFailure());
  // A picture with a transparent left half: it must not become black pieces.
  Bitmap32 picture = TestPicture(200, 120, 90);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 60; ++x) picture.SetPixel(x, y, 0);
  struct TCase {
    std::string Name;
    std::vector<std::uint8_t> Bytes;
    bool Made;
  };
  // Each case is named with the extension under test, upper case included. The GIF's bytes are
  // built below, and scan.tif's bytes must be refused.
  const std::vector<TCase> cases = {
      {"photo.jpeg", EncodeJpeg(TestPicture(200, 120, 90), 90), true},
      {"SHOT.PNG", EncodePng(picture), true},
      {"anim.gif", {}, true},
      {"phone.jpg", codectest::CameraJpeg(TestPicture(200, 90, 120), 6), true},  // stored on its side
      {"scan.tif", {'I', 'I', '*', 0}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = FHomePath + "/" + c.Name;
    if (c.Name == "anim.gif") {
      // Two colours, the first transparent, in the same halves as the PNG.
      codectest::GifFrameSpec frame{0, 0, 120, 90};
      frame.Transparent = 0;
      for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) frame.Pixels.push_back(x < 60 ? 0 : 1);
      const codectest::Bytes gif = codectest::WriteGif({120, 90, {0xFF000000, 0xFF3366CC}, -1, {frame}});
      std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(gif.data()),
                                                  static_cast<std::streamsize>(gif.size()));
    } else {
      std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(c.Bytes.data()),
                                                  static_cast<std::streamsize>(c.Bytes.size()));
    }
    const std::string out = FHomePath + "/made-" + c.Name + ".game";
    AnswerFile(QString::fromStdString(file));
    AnswerFile(QString::fromStdString(out));
    w.ExecuteCommand(nullptr, cmd::kMakeExecutable, nullptr);
    // A refused file means only the picture dialog was asked, so it is the last request; a made
    // game adds the save dialog after it. Either way the picture filter offers PNG.
    EXPECT_TRUE(FileRequests[FileRequests.size() - (c.Made ? 2 : 1)].Filter.contains("*.png"));
    if (!c.Made) {
      // A refused picture writes no output file.
      EXPECT_FALSE(std::filesystem::exists(out));
      EXPECT_TRUE(MessageShown(QString::fromStdString(file) +
                               " is not a picture a game can be made from (JPEG, PNG, BMP or GIF)."));
      continue;
    }
    TMemoryStream projectData, extra;
    ASSERT_TRUE(ReadAppendedData(out, projectData, extra, nullptr));
    TExtJigsawImages images;
    images.LoadFromStream(extra);
    ASSERT_EQ(images.Count(), 1);
    // The picture is stored as JPEG whatever format it came in.
    EXPECT_EQ(images.Items(0).ImgFormat, TExtJigsawImage::TImageFormat::ifJPEG);
    const Bitmap32 stored = LoadJpeg(images.Items(0).Stream().Memory(), images.Items(0).Stream().Bytes().size());
    // Every made case comes out 120 wide, including phone.jpg, which is encoded 90 wide and stored
    // on its side.
    EXPECT_EQ(stored.Width(), 120);
    if (c.Name == "SHOT.PNG" || c.Name == "anim.gif") {
      // The point (20,40) lies in the transparent left half.
      const TColor32 p = stored.Pixel(20, 40);
      EXPECT_NEAR(static_cast<int>(p & 0xFF), 0xC0, 6);  // grey, not black
    }
  }
}

TEST_F(MainCommandsTest, FileDialogsOpenInTheDocumentsOrWhereThePlayerWasLast) {
  auto project = MakeProject(1);
  TfrmMain& w = Open(SaveProject(*project));
  ASSERT_FALSE(HasFatalFailure());
  ShowWindow();
  const QString documents = QString::fromStdString(FHomePath + "/Documents");
  const QString elsewhere = QString::fromStdString(FHomePath + "/games/saved");
  std::filesystem::create_directories(elsewhere.toStdString());
  w.ExecuteCommand(nullptr, cmd::kSave, nullptr);  // cancelled
  ASSERT_EQ(FileRequests.size(), 1u);
  // With nothing remembered yet, the first dialog opens in Documents under the home path.
  EXPECT_EQ(FileRequests[0].Directory, documents);
  // The answered save remembers its folder, and the next open dialog starts there.
  AnswerFile(elsewhere + "/evening.jsw");
  w.ExecuteCommand(nullptr, cmd::kSave, nullptr);
  w.ExecuteCommand(nullptr, cmd::kOpenSaved, nullptr);  // cancelled
  ASSERT_EQ(FileRequests.size(), 3u);
  EXPECT_EQ(FileRequests[2].Directory, elsewhere);
  // Make game remembers its own folders; its first picture dialog starts in the documents.
  w.ExecuteCommand(nullptr, cmd::kMakeExecutable, nullptr);
  ASSERT_EQ(FileRequests.size(), 4u);
  EXPECT_EQ(FileRequests[3].Directory, documents);
  // The saved-games folder is kept in the app config under kSavedGamesFolderKey.
  EXPECT_EQ(AppConfig().ReadString(TfrmMain::kSavedGamesFolderKey, ""), elsewhere.toStdString());
}

TEST_F(MainCommandsTest, PrintToPdfFitsThePictureToThePage) {
  auto project = MakeProject(1);
  TfrmMain& w = Open(SaveProject(*project));
  const std::string pdf = FHomePath + "/picture.pdf";
  // SetPrintToFile makes PrintPicture write a PDF to this path, and no dialog is recorded.
  w.SetPrintToFile(QString::fromStdString(pdf));
  w.PrintPicture();
  std::error_code ec;
  const auto size = std::filesystem::file_size(pdf, ec);
  ASSERT_FALSE(ec);
  // Only a size over 1000 bytes and the %PDF head are checked of the file.
  EXPECT_GT(size, 1000u);
  std::ifstream in(pdf, std::ios::binary);
  std::string head(4, '\0');
  in.read(head.data(), 4);
  EXPECT_EQ(head, "%PDF");
  EXPECT_TRUE(Shown.empty());
}

// The expected rectangles are left, top, right, bottom. For example, a 10 by 5 page with a 3 by 2
// picture scales by 2.5 to 7.5 wide, which rounds to 8; left is (10-8)/2 = 1 and right is 9. A
// width of 2.5 rounds to 2, so halves go to even. In the 999 case the spare 799 pixels split into
// 399 on the left and 400 on the right.
TEST(FitPictureToPage, KeepsProportionsCentredWithTiesToEven) {
  struct TCase {
    int PageW, PageH, W, H;
    TRect Expected;
  };
  const TCase cases[] = {
      {1000, 500, 100, 100, {250, 0, 750, 500}},    // wide page: full height, centred across
      {500, 1000, 100, 100, {0, 250, 500, 750}},    // tall page: full width, centred down
      {999, 100, 4, 2, {399, 0, 599, 100}},         // the spare pixel goes right (div truncates)
      {10, 5, 3, 2, {1, 0, 9, 5}},                  // 7.5 -> 8
      {4, 5, 1, 2, {1, 0, 3, 5}},                   // 2.5 -> 2
      {5, 10, 2, 3, {0, 1, 5, 9}},                  // 7.5 -> 8, down the page
      {100, 100, 0, 10, {0, 0, 0, 0}},              // empty picture
  };
  for (const TCase& c : cases) {
    const TRect r = FitPictureToPage(c.PageW, c.PageH, c.W, c.H);
    EXPECT_EQ(r, c.Expected) << c.PageW << "x" << c.PageH << " " << c.W << "x" << c.H;
  }
}

TEST_F(MainCommandsTest, ThemesFollowTheWindowStyleAndLookDifferent) {
  // The three known names give distinct sheets that are not empty, and any other name gives an
  // empty one.
  const QString a = TfrmMain::ThemeStyleSheet("Default");
  const QString b = TfrmMain::ThemeStyleSheet("Sentimox");
  const QString c = TfrmMain::ThemeStyleSheet("Stripes");
  EXPECT_FALSE(a.isEmpty());
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_NE(a, c);
  EXPECT_TRUE(TfrmMain::ThemeStyleSheet("Other").isEmpty());
  // Each WindowStyle value is paired with the theme the window must choose; both 20 and 0 give
  // Sentimox.
  const std::pair<std::int16_t, QString> styles[] = {{15, "Default"}, {21, "Stripes"}, {20, "Sentimox"}, {0, "Sentimox"}};
  for (const auto& [style, theme] : styles) {
    auto project = MakeProject(1);
    project->WindowStyle = style;
    TfrmMain& w = Open(SaveProject(*project));
    EXPECT_EQ(w.ThemeName(), theme) << style;
    EXPECT_EQ(w.styleSheet(), TfrmMain::ThemeStyleSheet(theme));
    // The banner panel stays hidden under every theme.
    EXPECT_FALSE(w.BannerPanel()->isVisible());
    Window.reset();
  }
}

}  // namespace
}  // namespace tessellon::app::test
