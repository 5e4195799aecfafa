// The game program as a process: what a run leaves behind.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "MainTestSupport.h"
#include "data/TJigsawFile.h"
#include "data/uAutosave.h"
#include "data/uScriptCommands.h"
#include "services/uVnConfig.h"

namespace tessellon::app::test {
namespace {

class ProgramTest : public MainWindowTest {
protected:
  // The real program on File in this test's home, with its start-up timings on standard error.
  void Start(QProcess& Program, const std::string& File) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(FHomePath));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(FHomePath + "/.config"));
    env.insert("XDG_DATA_HOME", QString::fromStdString(FHomePath + "/.local/share"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TESSELLON_STATS", "1");
    for (const QString& name : FExtraEnvironment.keys()) env.insert(name, FExtraEnvironment.value(name));
    Program.setProcessEnvironment(env);
    Program.start(TESSELLON_BINARY_DIR "/tessellon-bare", {QString::fromStdString(File)});
  }
  // Waits (at most a minute) until the program has printed Line; what it printed goes to Printed.
  void WaitForLine(QProcess& Program, const char* Line, QByteArray* Printed = nullptr) {
    QByteArray errors;
    ASSERT_TRUE(WaitUntil(
        [&] {
          Program.waitForReadyRead(10);
          errors += Program.readAllStandardError();
          const qsizetype at = errors.indexOf(Line);
          return at >= 0 && errors.indexOf('\n', at) >= 0;
        },
        60000))
        << errors.toStdString();
    if (Printed) *Printed = errors;
  }
  // Where the program keeps the game in progress of the project File, in this test's home.
  std::string AutosaveOf(const std::string& File) const {
    TMemoryStream bytes;
    bytes.LoadFromFile(File);
    return FHomePath + "/.local/share/tessellon/" +
           AutosaveFileName(Fnv1a64(bytes.Memory(), static_cast<std::size_t>(bytes.Size())));
  }
  // Set for the next Start.
  QProcessEnvironment FExtraEnvironment;
};

TEST_F(ProgramTest, EveryRunReadsAndWritesBackItsSettings) {
  auto project = MakeProject(1);
  project->StartScript().AddScript()->SetID(cmd::kExitNoConfirm);
  const std::string file = SaveProject(*project);
  const std::string config = FHomePath + "/.config";
  const std::string settings = config + "/Software/tessellon-bare.ini";

  auto run = [&] {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(FHomePath));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(TESSELLON_BINARY_DIR "/tessellon-bare", {QString::fromStdString(file)});
    ASSERT_TRUE(program.waitForFinished(60000)) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  };
  run();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(std::filesystem::exists(settings));

  // What was there is read at the start and written back at the end.
  TVnConfig before;
  before.SetAppName("tessellon-bare");
  before.WriteString("LastFolder", "/home/someone/Pictures");
  before.WriteInteger("Runs", 7);
  before.Save();
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  std::filesystem::last_write_time(settings, old);
  run();
  EXPECT_GT(std::filesystem::last_write_time(settings), old);
  TVnConfig after;
  after.SetAppName("tessellon-bare");
  after.Load();
  EXPECT_EQ(after.ReadString("LastFolder", ""), "/home/someone/Pictures");
  ASSERT_NE(after.Find("Runs"), nullptr);
  EXPECT_EQ(after.Find("Runs")->Value, "7");
}

// A logout (SIGHUP) or `kill` (SIGTERM) ends the program through its normal end, and the game in
// progress is kept for the next start.
TEST_F(ProgramTest, TermAndHangUpKeepTheGameAndEndNormally) {
  auto project = MakeProject(1);
  const std::string file = SaveProject(*project);
  const std::string autosave = AutosaveOf(file);
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    std::filesystem::remove(autosave);
    QProcess program;
    Start(program, file);
    WaitForLine(program, "first-frame ");
    ASSERT_FALSE(HasFatalFailure());
    ::kill(static_cast<pid_t>(program.processId()), signal);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    ASSERT_TRUE(std::filesystem::exists(autosave));
    TJigsawFile saved;
    saved.LoadFromFile(autosave);
    EXPECT_EQ(saved.Columns * saved.Rows, 9);
  }
}

// A signal while the start still waits in the picture chooser ends the program too: the chooser
// runs its own loop, before the program's.
TEST_F(ProgramTest, TermWhileTheChooserIsOpenEndsTheProgram) {
  auto project = MakeProject(2);
  const std::string file = SaveProject(*project);
  QProcess program;
  Start(program, file);
  WaitForLine(program, "first-dialog ");
  ASSERT_FALSE(HasFatalFailure());
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  const bool ended = program.waitForFinished(30000);
  if (!ended) program.kill();
  ASSERT_TRUE(ended);
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

// On a 200% screen the game is the same, shown from a buffer with the screen's own pixels.
TEST_F(ProgramTest, ScaledScreenShowsTheSameGameFromABufferOfItsPixels) {
  auto project = MakeProject(1);
  const std::string file = SaveProject(*project);
  const std::string autosave = AutosaveOf(file);
  std::vector<std::pair<int, int>> grids;
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    std::filesystem::remove(autosave);
    FExtraEnvironment.clear();
    FExtraEnvironment.insert("QT_SCALE_FACTOR", QString::number(scale));
    QProcess program;
    Start(program, file);
    QByteArray printed;
    WaitForLine(program, "first-frame-surface ", &printed);
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray line = printed.mid(printed.indexOf("first-frame-surface "));
    int w = 0, h = 0, bw = 0, bh = 0;
    ASSERT_EQ(std::sscanf(line.constData(), "first-frame-surface %dx%d buffer %dx%d", &w, &h, &bw, &bh), 4) << line.constData();
    EXPECT_GT(w, 0);
    EXPECT_EQ(bw, scale * w);
    EXPECT_EQ(bh, scale * h);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(30000));
    ASSERT_TRUE(std::filesystem::exists(autosave));
    TJigsawFile saved;
    saved.LoadFromFile(autosave);
    grids.emplace_back(saved.Columns, saved.Rows);
  }
  EXPECT_EQ(grids[0], grids[1]);
}

}  // namespace
}  // namespace tessellon::app::test
