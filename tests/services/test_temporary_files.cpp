// Temporary files: names, creation, the lists kept in the configuration and clean-up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ServicesTestSupport.h"
#include "core/Dialogs.h"
#include "core/Errors.h"
#include "services/uVnConfig.h"
#include "services/uVnTemporaryFile.h"

using namespace tessellon;
using namespace tessellon::testing_support;

namespace {

// Also true when End is empty.
bool EndsWith(const std::string& S, const std::string& End) {
  return S.size() >= End.size() && S.compare(S.size() - End.size(), End.size(), End) == 0;
}

// Records every call and always answers OK. Tests can then check the text, kind and buttons of
// each message without any window.
class TRecordingMessageBox : public IMessageBox {
public:
  struct TCall {
    std::string Text;
    TMsgDlgType Kind;
    TMsgDlgButtons Buttons;
  };
  TModalResult Show(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons) override {
    Calls.push_back({Text, Kind, Buttons});
    return TModalResult::mrOk;
  }
  std::vector<TCall> Calls;
};

class TemporaryFilesTest : public ::testing::Test {
protected:
  // TMPDIR is pointed at the test's own folder so temporary files land there. Dir is declared
  // before FTmp and so exists first, and the message box that was installed before is put back by
  // the destructor.
  TemporaryFilesTest() : FTmp("TMPDIR", Dir.Path()) { FPreviousBox = SetMessageBox(&Messages); }
  ~TemporaryFilesTest() override { SetMessageBox(FPreviousBox); }

  // A file that exists and that unlink refuses: inside a folder without write permission,
  // or, where permissions do not bind (root), a file of the kernel's read-only tree.
  std::string UndeletableFile() {
    // When not running as root, a file in a folder with mode 0555 cannot be unlinked. Root ignores
    // those permissions, so a file of /proc is used instead; an empty result makes callers skip.
    if (::geteuid() != 0) {
      const std::string folder = Dir / "locked";
      std::filesystem::create_directories(folder);
      WriteFile(folder + "/stuck.tmp", "x");
      ::chmod(folder.c_str(), 0555);
      return folder + "/stuck.tmp";
    }
    struct stat info {};
    if (::stat("/proc/version", &info) == 0) return "/proc/version";
    return {};
  }

  TTempDir Dir;
  TRecordingMessageBox Messages;

private:
  TScopedEnv FTmp;
  IMessageBox* FPreviousBox = nullptr;
};

TEST_F(TemporaryFilesTest, NamesAreFreshAndEndInTheExtension) {
  TVnTemporaryFiles temp;
  const std::pair<const char*, const char*> cases[] = {
      {".wav", ".wav"}, {"wav", ".wav"}, {"..wav", ".wav"}, {"mid", ".mid"}, {"", "."}};
  for (const auto& [extension, ending] : cases) {
    const std::string name = temp.MakeTempName(extension);
    EXPECT_TRUE(EndsWith(name, ending)) << extension << " -> " << name;
    EXPECT_FALSE(EndsWith(name, std::string(".") + ending)) << extension << " -> " << name;
    // Names have the form <TMPDIR>/tessellon-<uid>/<pid>_<digits><ending>.
    const std::string prefix = Dir.Path() + "/tessellon-" + std::to_string(::getuid()) + "/" + std::to_string(::getpid()) + "_";
    ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
    const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - std::strlen(ending));
    ASSERT_FALSE(number.empty()) << name;
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << name;
    // MakeTempName only makes a name; no file is created.
    EXPECT_FALSE(PathExists(name));
  }
}

TEST_F(TemporaryFilesTest, TemporaryFolderComesFromTheEnvironmentOrTheConfiguration) {
  {
    // TMPDIR counts only when it is absolute and not too long; a relative or 301-character value,
    // like an unset one, gives /tmp. These nested scopes are undone in reverse, so afterwards
    // TMPDIR is the fixture's folder again.
    TScopedEnv relative("TMPDIR", "relative/tmp");
    EXPECT_EQ(TVnTemporaryFiles::SystemTempFolder(), "/tmp");
    TScopedEnv tooLong("TMPDIR", "/" + std::string(300, 'd'));
    EXPECT_EQ(TVnTemporaryFiles::SystemTempFolder(), "/tmp");
    TScopedEnv unset("TMPDIR", std::nullopt);
    EXPECT_EQ(TVnTemporaryFiles::SystemTempFolder(), "/tmp");
  }
  EXPECT_EQ(TVnTemporaryFiles::SystemTempFolder(), Dir.Path());

  TVnConfig config;
  config.SetStore(TVnConfigStore::vnIni);
  std::filesystem::create_directories(Dir / "mine");
  // A TemporaryFolder item overrides the environment, and its trailing slash does not lead to a
  // doubled separator.
  config.WriteString("TemporaryFolder", Dir / "mine/");
  TVnTemporaryFiles temp(&config);
  const std::string name = temp.MakeTempName("tmp");
  EXPECT_EQ(name.rfind(Dir.Path() + "/mine/tessellon-" + std::to_string(::getuid()) + "/", 0), 0u) << name;
}

TEST_F(TemporaryFilesTest, CreateTempFileWritesTheBytesAndListsTheName) {
  TVnTemporaryFiles temp;
  // The length is given explicitly, so the NUL and 0xFF bytes are written exactly.
  const std::string bytes("RIFF\0\x01\x02\xFF", 8);
  const std::string name = temp.CreateTempFile("wav", bytes.data(), bytes.size());
  ASSERT_FALSE(name.empty());
  EXPECT_TRUE(EndsWith(name, ".wav"));
  EXPECT_EQ(ReadFile(name), bytes);
  // A null buffer with a length of zero gives an existing, empty file.
  const std::string empty = temp.CreateTempFile(".mid", nullptr, 0);
  ASSERT_FALSE(empty.empty());
  EXPECT_EQ(ReadFile(empty), "");
  // Each created file joins DeleteList in the order of creation.
  EXPECT_EQ(temp.DeleteList(), (std::vector<std::string>{name, empty}));
  EXPECT_TRUE(Messages.Calls.empty());
}

TEST_F(TemporaryFilesTest, FailureShowsTheMessageAndGivesNoName) {
  TVnConfig config;
  // The configured folder does not exist. Creation fails with no name, one error box with an OK
  // button and nothing listed, and no folders are made along the way.
  config.WriteString("TemporaryFolder", Dir / "does/not/exist");
  TVnTemporaryFiles temp(&config);
  const char bytes[] = "abc";
  EXPECT_EQ(temp.CreateTempFile("wav", bytes, 3), "");
  ASSERT_EQ(Messages.Calls.size(), 1u);
  EXPECT_EQ(Messages.Calls[0].Text, "Error creating temporary file");
  EXPECT_EQ(Messages.Calls[0].Kind, TMsgDlgType::mtError);
  EXPECT_EQ(Messages.Calls[0].Buttons, TMsgDlgButtons::mbOK);
  EXPECT_TRUE(temp.DeleteList().empty());
  EXPECT_FALSE(PathExists(Dir / "does"));
}

TEST_F(TemporaryFilesTest, CleanUpRemovesWhatItCanAndKeepsWhatItCannot) {
  const std::string stuck = UndeletableFile();
  if (stuck.empty()) GTEST_SKIP() << "no file here can be made undeletable";
  // Checks that the setup really blocks unlink before the test relies on it.
  ASSERT_NE(::unlink(stuck.c_str()), 0) << "the file meant to be undeletable was deleted";

  TVnTemporaryFiles temp;
  const std::string a = temp.CreateTempFile("tmp", "a", 1);
  const std::string b = temp.CreateTempFile("tmp", "b", 1);
  std::filesystem::create_directories(Dir / "empty");
  std::filesystem::create_directories(Dir / "full");
  WriteFile(Dir / "full/file", "x");
  std::filesystem::create_directories(Dir / "dir-as-file");

  // Both lists are returned by reference and can be filled directly.
  temp.DeleteList() = {a, Dir / "never-existed", stuck, b, Dir / "dir-as-file"};
  temp.FolderList() = {Dir / "full", Dir / "empty", Dir / "missing"};
  temp.CleanUp();

  // Deleted files and paths that never existed leave the list. The folder listed as a file leaves
  // it too, and only the file that unlink refused stays.
  EXPECT_EQ(temp.DeleteList(), (std::vector<std::string>{stuck}));
  // An empty folder is removed and a missing one dropped from the list; a folder that still holds
  // a file is left, and stays listed.
  EXPECT_EQ(temp.FolderList(), (std::vector<std::string>{Dir / "full"}));
  EXPECT_FALSE(PathExists(a));
  EXPECT_FALSE(PathExists(b));
  EXPECT_FALSE(PathExists(Dir / "empty"));
  EXPECT_TRUE(PathExists(Dir / "full/file"));
  EXPECT_TRUE(PathExists(stuck));
}

TEST_F(TemporaryFilesTest, DestructionCleansUp) {
  std::string name;
  {
    TVnTemporaryFiles temp;
    name = temp.CreateTempFile("tmp", "z", 1);
    ASSERT_TRUE(PathExists(name));
  }
  // The destructor runs the same clean-up.
  EXPECT_FALSE(PathExists(name));
}

TEST_F(TemporaryFilesTest, ListsLiveInTheConfigurationAcrossRuns) {
  TVnConfig config;
  config.SetStore(TVnConfigStore::vnIni);
  // A folder with a space makes the names need quoting in the list.
  std::filesystem::create_directories(Dir / "with space");
  // The space makes ToCommaText quote the name, so this also tests quoting inside the stored list.
  config.WriteString("TemporaryFolder", Dir / "with space");

  TVnTemporaryFiles first(&config);
  const std::string name = first.CreateTempFile("wav", "w", 1);
  ASSERT_FALSE(name.empty());
  // With a configuration attached, every creation writes the current list into the DeleteList item
  // as comma text.
  EXPECT_EQ(config.ReadString("DeleteList", ""), TVnTemporaryFiles::ToCommaText({name}));
  EXPECT_EQ(TVnTemporaryFiles::FromCommaText(config.ReadString("deletelist", "")), (std::vector<std::string>{name}));

  // Another run that finds the leftovers in the settings deletes them when it starts.
  std::filesystem::create_directories(Dir / "old folder");
  // The lowercase name replaces nothing here; it only shows that the constructor finds the item
  // without regard to case.
  config.WriteString("deletefolder", TVnTemporaryFiles::ToCommaText({Dir / "old folder"}));
  TVnTemporaryFiles second(&config);
  // A new object built on the same configuration deletes the files and folders listed there at
  // construction, then empties both lists and both items.
  EXPECT_FALSE(PathExists(name));
  EXPECT_FALSE(PathExists(Dir / "old folder"));
  EXPECT_TRUE(second.DeleteList().empty());
  EXPECT_TRUE(second.FolderList().empty());
  EXPECT_EQ(config.ReadString("DeleteList", "?"), "");
  EXPECT_EQ(config.ReadString("DeleteFolder", "?"), "");
}

TEST_F(TemporaryFilesTest, UndeletableLeftoversStayListedForTheNextRun) {
  const std::string stuck = UndeletableFile();
  if (stuck.empty()) GTEST_SKIP() << "no file here can be made undeletable";
  TVnConfig config;
  config.WriteString("DeleteList", TVnTemporaryFiles::ToCommaText({stuck, Dir / "gone"}));
  {
    TVnTemporaryFiles temp(&config);
    // At construction the missing "gone" entry is dropped and only the file that could not be
    // deleted stays listed.
    EXPECT_EQ(temp.DeleteList(), (std::vector<std::string>{stuck}));
  }
  // After destruction the configuration still names the stuck file, so a later run tries again.
  EXPECT_EQ(TVnTemporaryFiles::FromCommaText(config.ReadString("DeleteList", "")), (std::vector<std::string>{stuck}));
}

TEST_F(TemporaryFilesTest, FilesArePrivateAndNeverReachThroughALink) {
  TVnTemporaryFiles temp;
  const std::string name = temp.CreateTempFile("wav", "RIFF", 4);
  ASSERT_FALSE(name.empty());
  const std::string folder = std::filesystem::path(name).parent_path().string();
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // The per-user folder is created with mode 0700 and each file with mode 0600.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(name.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A folder of ours left open to others is closed again.
  ::chmod(folder.c_str(), 0777);
  // PrivateFolder returns the existing folder for the same base and narrows its mode back to 0700.
  EXPECT_EQ(TVnTemporaryFiles::PrivateFolder(Dir.Path()), folder);
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A link planted where the folder belongs is not followed.
  TTempDir other;
  std::filesystem::create_directories(other / "target");
  // The symbolic link takes the exact name PrivateFolder would use. PrivateFolder must throw
  // EVnError and create nothing in the link's target.
  std::filesystem::create_directory_symlink(other / "target", other / ("tessellon-" + std::to_string(::getuid())));
  EXPECT_THROW(TVnTemporaryFiles::PrivateFolder(other.Path()), EVnError);
  EXPECT_TRUE(std::filesystem::is_empty(other / "target"));
}

TEST_F(TemporaryFilesTest, LeftoversOfEndedRunsGoAtTheNextStart) {
  const std::string folder = Dir.Path() + "/tessellon-" + std::to_string(::getuid());
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0700);
  // A process that has ended: a child that is reaped.
  const pid_t gone = ::fork();
  // The child leaves at once through _exit, so no googletest or exit handlers run in it.
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  int status = 0;
  ::waitpid(gone, &status, 0);
  const std::string stale = folder + "/" + std::to_string(gone) + "_123.wav";
  // The parent of the test process is still running, so its file must survive.
  const std::string running = folder + "/" + std::to_string(::getppid()) + "_456.wav";
  const std::string foreign = folder + "/notes.txt";
  for (const std::string& f : {stale, running, foreign}) WriteFile(f, "x");

  TVnTemporaryFiles temp;
  // Creating the first file sweeps the per-user folder. Only files named after a process id that
  // no longer runs are removed; files of live processes and files not in the pid_ form stay.
  ASSERT_FALSE(temp.CreateTempFile("wav", "w", 1).empty());
  EXPECT_FALSE(PathExists(stale));
  EXPECT_TRUE(PathExists(running));
  EXPECT_TRUE(PathExists(foreign));
}

TEST(CommaTextTest, WritesAndReadsLists) {
  // Every list must survive a round trip, empty entries, commas, quotes, tabs and high bytes
  // included.
  const std::vector<std::vector<std::string>> lists = {
      {},
      {""},
      {"a"},
      {"a", "b"},
      {"/tmp/with space/0_1.wav", "x,y", "say \"hi\"", "", "tab\there", "caf\xE9"},
  };
  for (const auto& list : lists)
    EXPECT_EQ(TVnTemporaryFiles::FromCommaText(TVnTemporaryFiles::ToCommaText(list)), list)
        << TVnTemporaryFiles::ToCommaText(list);

  // Entries holding a space or quote are wrapped in quotes, with inner quotes doubled.
  EXPECT_EQ(TVnTemporaryFiles::ToCommaText({"a b", "c", "d\"e"}), "\"a b\",c,\"d\"\"e\"");
  // A lone empty entry is written as "" because empty text reads back as an empty list. An empty
  // entry followed by others is written as nothing before its comma.
  EXPECT_EQ(TVnTemporaryFiles::ToCommaText({""}), "\"\"");
  EXPECT_EQ(TVnTemporaryFiles::ToCommaText({"", "a"}), ",a");

  // Outside quotes, spaces as well as commas separate entries and surrounding blanks are dropped.
  // A trailing comma adds an empty entry, an unclosed quote takes the rest of the text, and text
  // right after a closing quote starts a new entry.
  const std::pair<const char*, std::vector<std::string>> parsed[] = {
      {"", {}},
      {"   ", {}},
      {"a b", {"a", "b"}},
      {" a , b ,\"c d\",", {"a", "b", "c d", ""}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"\"unclosed", {"unclosed"}},
      {",,", {"", "", ""}},
      {"\"x\"y", {"x", "y"}},
  };
  for (const auto& [text, list] : parsed) EXPECT_EQ(TVnTemporaryFiles::FromCommaText(text), list) << text;
}

TEST(HeadlessMessageBoxTest, AnswersTheHarmlessButton) {
  THeadlessMessageBox box;
  ::testing::internal::CaptureStderr();
  // Without a window the message goes to stderr. An OK-only box is answered OK, and a Yes/No
  // question is answered No.
  EXPECT_EQ(box.Show("Saved.", TMsgDlgType::mtInformation, TMsgDlgButtons::mbOK), TModalResult::mrOk);
  EXPECT_EQ(box.Show("Quit?", TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo), TModalResult::mrNo);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Saved."), std::string::npos);
  EXPECT_NE(err.find("Quit?"), std::string::npos);
}

}  // namespace
