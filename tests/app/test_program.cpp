// The game program as a process: what a run leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "MainTestSupport.h"
#include "data/uScriptCommands.h"
#include "services/uVnConfig.h"

namespace tessellon::app::test {
namespace {

class ProgramTest : public MainWindowTest {};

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

}  // namespace
}  // namespace tessellon::app::test
