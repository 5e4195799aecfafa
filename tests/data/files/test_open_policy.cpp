// What the open commands of a project's scripts may hand to the desktop.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "data/uOpenPolicy.h"
#include "FilesTestSupport.h"

using namespace tessellon;

namespace {

class OpenPolicy : public ::testing::Test {
protected:
  OpenPolicy() {
    std::filesystem::create_directories(Game);
    std::filesystem::create_directories(Docs);
    std::filesystem::create_directories(Elsewhere);
    Write(Game + "/help.html", "<p>help</p>");
    Write(Game + "/my notes.txt", "notes");
    Write(Docs + "/manual.pdf", "%PDF-1.4");
    Write(Elsewhere + "/secret.txt", "secret");
    Write(Game + "/run.desktop", "[Desktop Entry]\nExec=xterm\n");
    Write(Game + "/tool.sh", "echo hi\n");
    Write(Game + "/script.txt", "#!/bin/sh\necho hi\n");
    Write(Game + "/program.dat", std::string("\x7f" "ELF\x02\x01", 6));
    Write(Game + "/runnable.txt", "just text");
    ::chmod((Game + "/runnable.txt").c_str(), 0755);
    std::filesystem::create_symlink(Elsewhere + "/secret.txt", Game + "/link.txt");
    std::filesystem::create_symlink(Game + "/run.desktop", Game + "/launcher.html");
  }

  static void Write(const std::string& Name, const std::string& Text) {
    testsupport::WriteBytes(Name, filestest::Bytes(Text.begin(), Text.end()));
  }

  TOpenDecision Decide(const std::string& Target) const { return DecideOpen(Target, {Game, Docs}); }

  testsupport::TTempDir Dir;
  std::string Game = Dir / "game";
  std::string Docs = Dir / "Documents";
  std::string Elsewhere = Dir / "elsewhere";
};

TEST_F(OpenPolicy, WebAddressesAndDocumentsOpenProgramsAndOutsideFilesDoNot) {
  const struct {
    std::string Target;
    bool Allowed;
  } cases[] = {
      {"https://example.org/a?b=1", true},
      {"HTTP://example.org", true},
      {"mailto:someone@example.org", true},
      {"help.html", true},
      {Game + "/help.html", true},
      {"file://" + Game + "/help.html", true},
      {"file://localhost" + Game + "/my%20notes.txt", true},
      {"file://" + Docs + "/manual.pdf", true},
      {Docs, true},
      {"file:///etc/passwd", false},
      {"/etc/passwd", false},
      {"../elsewhere/secret.txt", false},
      {"file://otherhost" + Game + "/help.html", false},
      {"link.txt", false},
      {"run.desktop", false},
      {"launcher.html", false},
      {"tool.sh", false},
      {"script.txt", false},
      {"program.dat", false},
      {"runnable.txt", false},
      {"missing.html", false},
      {"ftp://example.org/file", false},
      {"javascript:alert(1)", false},
      {"smb://server/share", false},
      {"https://example.org/\nx", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const TOpenDecision d = Decide(c.Target);
    EXPECT_EQ(d.Allowed, c.Allowed) << c.Target << ": " << d.Reason;
    if (!d.Allowed) {
      EXPECT_FALSE(d.Reason.empty()) << c.Target;
    }
  }
  // A file is handed on by its real path; an address as it was given.
  EXPECT_EQ(Decide("help.html").Target, std::filesystem::canonical(Game + "/help.html").string());
  EXPECT_EQ(Decide("https://example.org/a?b=1").Target, "https://example.org/a?b=1");
}

}  // namespace
