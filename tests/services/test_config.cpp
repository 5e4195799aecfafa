// The configuration store, its settings file, the program name and the standard functions.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ServicesTestSupport.h"
#include "services/uVnConfig.h"

using namespace tessellon;
using namespace tessellon::testing_support;

namespace {

// One configuration item copied out as plain values. The defaulted equality lets a whole list of
// items be checked, in order, with a single EXPECT_EQ.
struct TItem {
  std::string Name;
  std::string Value;
  int Kind;
  bool operator==(const TItem&) const = default;
};

// Googletest finds this overload through argument-dependent lookup and uses it in failure
// messages. PrintToString quotes and escapes the name and value, so bytes such as NUL, 0xFF or
// newlines stay readable.
void PrintTo(const TItem& Item, std::ostream* Out) {
  *Out << "{" << ::testing::PrintToString(Item.Name) << ", " << ::testing::PrintToString(Item.Value) << ", "
       << Item.Kind << "}";
}

// Copies the items in index order, so comparing two results checks the order of the items as well
// as their content.
std::vector<TItem> ItemsOf(const TVnCustomConfig& Config) {
  std::vector<TItem> items;
  for (int i = 0; i < Config.ItemCount(); ++i)
    items.push_back({Config.Items(i).Name, Config.Items(i).Value, Config.Items(i).Kind});
  return items;
}

// Appends an item directly instead of going through WriteString or WriteInteger. No
// case-insensitive replacement takes place, so tests can build duplicate names and items whose
// value does not fit their kind.
void AddRaw(TVnCustomConfig& Config, const std::string& Name, const std::string& Value, std::uint8_t Kind) {
  TVnConfigItem* item = Config.AddItem();
  item->Name = Name;
  item->Value = Value;
  item->Kind = Kind;
}

// ---- items ----

TEST(ConfigItemsTest, ReadStringReturnsOnlyPlainStrings) {
  // Find matches any kind, but ReadString gives its default for the integer "Count" and the expand
  // string "Path" even though both exist.
  TVnConfig config;
  config.WriteInteger("Count", 12);
  AddRaw(config, "Path", "%HOME%", kConfigExpandString);
  config.WriteString("Title", "Jigsaw");
  EXPECT_EQ(config.ReadString("Count", "dflt"), "dflt");
  EXPECT_EQ(config.ReadString("Path", "dflt"), "dflt");
  EXPECT_EQ(config.ReadString("Missing", "dflt"), "dflt");
  EXPECT_EQ(config.ReadString("title", "dflt"), "Jigsaw");
  ASSERT_NE(config.Find("COUNT"), nullptr);
  // Integers are kept as decimal text, with the kind telling them apart.
  EXPECT_EQ(config.Find("COUNT")->Value, "12");
  EXPECT_EQ(config.Find("COUNT")->Kind, kConfigInteger);
}

TEST(ConfigItemsTest, NamesMatchWithoutRegardToCase) {
  TVnConfig config;
  // A second write whose name differs only in case replaces the first item in place. The item
  // takes the newest spelling and kind, so the count stays at one.
  config.WriteString("KEY", "one");
  config.WriteString("Key", "two");
  ASSERT_EQ(config.ItemCount(), 1);
  EXPECT_EQ(ItemsOf(config), (std::vector<TItem>{{"Key", "two", kConfigString}}));
  config.WriteInteger("key", -5);
  EXPECT_EQ(ItemsOf(config), (std::vector<TItem>{{"key", "-5", kConfigInteger}}));
  config.WriteString("kEy", "back");
  EXPECT_EQ(ItemsOf(config), (std::vector<TItem>{{"kEy", "back", kConfigString}}));
}

TEST(ConfigItemsTest, FindAndReadStringTakeTheLastMatch) {
  TVnConfig config;
  // Three raw items all match "a" without regard to case; only the last has the integer kind.
  AddRaw(config, "a", "first", kConfigString);
  AddRaw(config, "A", "second", kConfigString);
  AddRaw(config, "a", "7", kConfigInteger);
  // Find returns the last match by index, here item 2, even though that item is an integer.
  EXPECT_EQ(config.Find("a"), &config.Items(2));
  // The last string, skipping the integer after it.
  EXPECT_EQ(config.ReadString("a", ""), "second");
  EXPECT_EQ(config.Find("b"), nullptr);
}

// ---- the settings file ----

class ConfigFileTest : public ::testing::Test {
protected:
  // Dir is declared before FConfigHome, so it already exists when its path is put into
  // XDG_CONFIG_HOME. Members are destroyed in reverse order, so the variable is restored before
  // the folder goes.
  ConfigFileTest() : FConfigHome("XDG_CONFIG_HOME", Dir.Path()) {}
  std::string FileOf(const std::string& Key) { return Dir.Path() + "/Software/" + Key + ".ini"; }

  TTempDir Dir;

private:
  TScopedEnv FConfigHome;
};

TEST_F(ConfigFileTest, KeysMapToFilesUnderSoftware) {
  // Backslashes in a key become folder separators below Software. An empty key, a lone backslash,
  // or any "." or ".." part gives no file name at all.
  EXPECT_EQ(TVnCustomConfig::RegistryFileName("Game"), FileOf("Game"));
  EXPECT_EQ(TVnCustomConfig::RegistryFileName("Vendor\\Game"), FileOf("Vendor/Game"));
  for (const char* bad : {"", "\\", "..", "a\\..\\b", "./x"})
    EXPECT_EQ(TVnCustomConfig::RegistryFileName(bad), "") << bad;
}

TEST(ConfigFolderTest, FallsBackToDotConfigInHome) {
  TTempDir home;
  TScopedEnv h("HOME", home.Path());
  // Covers XDG_CONFIG_HOME both unset and relative; in both cases HOME/.config is used instead.
  for (const std::optional<std::string>& xdg : {std::optional<std::string>(), std::optional<std::string>("relative/dir")}) {
    TScopedEnv x("XDG_CONFIG_HOME", xdg);
    EXPECT_EQ(TVnCustomConfig::RegistryFileName("Game"), home.Path() + "/.config/Software/Game.ini");
  }
}

TEST_F(ConfigFileTest, RoundTripOfAllKindsWithAwkwardText) {
  // The values cover line breaks, backslashes, high bytes, text that looks like a section header
  // or a comment, and a name full of "=", "[", ";" and "#". They also include both 32-bit integer
  // limits; every one must come back unchanged and in the same order.
  const std::vector<TItem> items = {
      {"Plain", "hello", kConfigString},
      {"Spaces", "  lead and trail  ", kConfigString},
      {"Equals", "a=b==c", kConfigString},
      {"Lines", "one\ntwo\r\nthree\n", kConfigString},
      {"Back\\slash", "C:\\Games\\x\\", kConfigString},
      {"Bytes", "caf\xE9 \x80\xFF\x01\x7F", kConfigString},
      {"Section", "[Software\\Other]", kConfigString},
      {"Comment", ";not a comment", kConfigString},
      {"Escapes", "\\n \\x41 \\", kConfigString},
      {"Empty", "", kConfigString},
      {"Name = with [odd] ;#chars ", "v", kConfigString},
      {"\xC4rger", "umlaut name", kConfigString},
      {"Expand", "%HOME%\\folder", kConfigExpandString},
      {"Zero", "0", kConfigInteger},
      {"Negative", "-17", kConfigInteger},
      {"Min", std::to_string(INT32_MIN), kConfigInteger},
      {"Max", std::to_string(INT32_MAX), kConfigInteger},
  };
  TVnConfig config;
  for (const TItem& item : items) AddRaw(config, item.Name, item.Value, static_cast<std::uint8_t>(item.Kind));
  config.SaveToRegistry("RoundTrip");
  ASSERT_TRUE(PathExists(FileOf("RoundTrip")));

  TVnConfig loaded;
  // A successful load replaces the whole list, so this item must be gone afterwards.
  loaded.WriteString("Stale", "removed by the load");
  loaded.LoadFromRegistry("RoundTrip");
  EXPECT_EQ(ItemsOf(loaded), items);
}

TEST_F(ConfigFileTest, LoadAndSaveUseTheAppName) {
  TVnConfig config;
  config.SetAppName("MyGame");
  config.WriteString("Player", "Ann");
  config.Save();
  ASSERT_TRUE(PathExists(FileOf("MyGame")));
  EXPECT_NE(ReadFile(FileOf("MyGame")).find("[Software\\MyGame]"), std::string::npos);

  TVnConfig other;
  other.SetAppName("MyGame");
  other.Load();
  // A lookup after loading still ignores case.
  EXPECT_EQ(other.ReadString("player", ""), "Ann");
}

TEST_F(ConfigFileTest, IniStoreNeitherReadsNorWrites) {
  WriteFile(FileOf("Quiet"), "[Software\\Quiet]\nFromFile=sz:x\n");
  TVnConfig config;
  config.SetAppName("Quiet");
  // With the vnIni store, Load leaves the items as they are although a matching file exists, and
  // Save writes nothing.
  config.SetStore(TVnConfigStore::vnIni);
  config.WriteString("Mine", "y");
  config.Load();
  EXPECT_EQ(ItemsOf(config), (std::vector<TItem>{{"Mine", "y", kConfigString}}));

  config.SetAppName("NotWritten");
  config.Save();
  EXPECT_FALSE(PathExists(FileOf("NotWritten")));
  EXPECT_FALSE(PathExists(Dir.Path() + "/Software/NotWritten.ini"));
}

TEST_F(ConfigFileTest, MissingOrUnreadableFileChangesNothing) {
  TVnConfig config;
  config.WriteString("Keep", "me");
  // A missing file, or a folder where the file should be, makes the load fail. On failure the
  // existing items are kept rather than cleared.
  config.LoadFromRegistry("Nothing");
  std::filesystem::create_directories(FileOf("IsAFolder"));
  config.LoadFromRegistry("IsAFolder");
  EXPECT_EQ(ItemsOf(config), (std::vector<TItem>{{"Keep", "me", kConfigString}}));
}

TEST_F(ConfigFileTest, SaveKeepsOtherValuesAndSections) {
  // The file mixes a hand-written comment, a foreign section with a clashing name, our own section
  // spelt in another case, and an item of an unknown kind.
  WriteFile(FileOf("Shared"),
            "; written by hand\n"
            "[Other]\nShared=sz:not ours\n"
            "[software\\shared]\nForeign=sz:keep me\nSHARED=sz:old\nOddKind=binary:00ff\n"
            "[Last]\nx=dword:1\n");
  TVnConfig config;
  config.WriteString("Shared", "new");
  config.WriteInteger("Added", 5);
  // Save rewrites only the matching section, found without regard to case. The comment, the other
  // sections and the unknown binary line survive, while the old SHARED value is replaced.
  config.SaveToRegistry("Shared");

  const std::string text = ReadFile(FileOf("Shared"));
  for (const char* kept : {"; written by hand", "[Other]\nShared=sz:not ours", "Foreign=sz:keep me",
                           "OddKind=binary:00ff", "[Last]\nx=dword:1"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
  EXPECT_EQ(text.find("sz:old"), std::string::npos) << text;

  TVnConfig loaded;
  loaded.LoadFromRegistry("Shared");
  // Items come back in file order: the kept Foreign line first, then the rewritten Shared, then
  // the new Added. OddKind is kept in the file but skipped on load.
  EXPECT_EQ(ItemsOf(loaded), (std::vector<TItem>{{"Foreign", "keep me", kConfigString},
                                                 {"Shared", "new", kConfigString},
                                                 {"Added", "5", kConfigInteger}}));
}

TEST_F(ConfigFileTest, SaveStopsAtAnIntegerThatIsNotOne) {
  TVnConfig config;
  config.WriteString("Before", "b");
  // This integer item holds text that is not a number. The save stops there, so Before is written
  // and Broken and After are lost.
  AddRaw(config, "Broken", "twelve", kConfigInteger);
  config.WriteString("After", "a");
  config.SaveToRegistry("Broken");
  TVnConfig loaded;
  loaded.LoadFromRegistry("Broken");
  EXPECT_EQ(ItemsOf(loaded), (std::vector<TItem>{{"Before", "b", kConfigString}}));
}

TEST_F(ConfigFileTest, SaveErrorsAreSwallowed) {
  // The configuration folder is a file, so nothing can be created below it.
  WriteFile(Dir / "blocker", "x");
  // XDG_CONFIG_HOME now names a regular file, so no folder can be created below it. This second
  // TScopedEnv is undone before the fixture's own one.
  TScopedEnv env("XDG_CONFIG_HOME", Dir / "blocker");
  TVnConfig config;
  config.WriteString("a", "b");
  EXPECT_NO_THROW(config.SaveToRegistry("Game"));
  EXPECT_EQ(ReadFile(Dir / "blocker"), "x");
}

TEST_F(ConfigFileTest, MalformedLinesAreSkipped) {
  // Valid lines sit among lines placed before any section, an unclosed header, lines without "="
  // or without a name, unknown or missing kinds, bad or cut escapes, and numbers that are
  // malformed or beyond 32 bits.
  std::string text =
      "no section yet=sz:ignored\n"
      "[Software\\Bad\n"
      "[Software\\Bad]\r\n"
      "Good=sz:yes\r\n"
      "no equals sign\n"
      "=sz:no name\n"
      "Unknown=binary:0102\n"
      "NoKind=plain\n"
      "BadEscape=sz:a\\qb\n"
      "CutEscape=sz:a\\x4\n"
      "TrailingBackslash=sz:a\\\n"
      "BadHex=sz:\\xZZ\n"
      "NotNumber=dword:12a\n"
      "TooBig=dword:4294967296\n"
      "Empty=dword:\n"
      "Unsigned=dword:4294967295\n"
      "Expanded=expand_sz:%X%\n"
      "\n"
      "# comment=sz:no\n";
  // The length of 11 is given explicitly so the embedded NUL is kept; the value must come back as
  // the three bytes a, NUL, b.
  text += std::string("Nul=sz:a\0b\n", 11);
  text += "Long=sz:" + std::string(100000, 'z') + "\n";
  text += "[Elsewhere]\nOutside=sz:no\n";
  // A later header for the same section in another case adds items too, and the last line is read
  // although no newline ends it.
  text += "[SOFTWARE\\BAD]\nAgain=dword:-3";  // no newline at the end
  WriteFile(FileOf("Bad"), text);

  TVnConfig config;
  config.LoadFromRegistry("Bad");
  // dword:4294967295 is taken as the 32-bit pattern and becomes -1. CRLF line ends and a
  // 100000-byte value are accepted.
  EXPECT_EQ(ItemsOf(config), (std::vector<TItem>{{"Good", "yes", kConfigString},
                                                 {"Unsigned", "-1", kConfigInteger},
                                                 {"Expanded", "%X%", kConfigExpandString},
                                                 {"Nul", std::string("a\0b", 3), kConfigString},
                                                 {"Long", std::string(100000, 'z'), kConfigString},
                                                 {"Again", "-3", kConfigInteger}}));
}

TEST_F(ConfigFileTest, RandomBytesNeverBreakTheReader) {
  // The fixed seed makes every round repeat exactly, so a failure can be reproduced.
  std::mt19937 random(1234);
  const std::string pieces[] = {"[Software\\Fuzz]\n", "=", "sz:", "dword:", "expand_sz:", "\\", "\\x", "\n", "\r",
                                "[", "]", "9", "-", "a", std::string(1, '\0'), "\xFF"};
  for (int round = 0; round < 300; ++round) {
    std::string text = "[Software\\Fuzz]\n";
    // Between 0 and 59 pieces follow the valid header. Roughly a third of them are single random
    // bytes and the rest are fragments of the syntax.
    const int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) {
      if (random() % 3 == 0)
        text += static_cast<char>(random() % 256);
      else
        text += pieces[random() % std::size(pieces)];
    }
    WriteFile(FileOf("Fuzz"), text);
    TVnConfig config;
    config.LoadFromRegistry("Fuzz");
    // Whatever was accepted must have a non-empty name and a kind within the known range.
    for (int i = 0; i < config.ItemCount(); ++i) {
      EXPECT_FALSE(config.Items(i).Name.empty());
      EXPECT_GE(config.Items(i).Kind, kConfigString);
      EXPECT_LE(config.Items(i).Kind, kConfigInteger);
    }
    // What was read is written back and read again the same.
    config.SaveToRegistry("Fuzz2");
    TVnConfig again;
    again.LoadFromRegistry("Fuzz2");
    EXPECT_EQ(ItemsOf(again), ItemsOf(config)) << "round " << round;
    // Save keeps foreign lines of its section, so a file left over from the previous round could
    // add items to this one. Removing it makes each save start from no file.
    std::filesystem::remove(FileOf("Fuzz2"));
  }
}

// ---- the program name ----

TEST(AppNameTest, DropsAThreeCharacterEnding) {
  // A folder part ending in "/" or "\" is dropped, then a dot with exactly three characters after
  // it. Nothing is dropped when the dot starts the name (".exe") or when the ending is two
  // characters ("game.so").
  const std::pair<const char*, const char*> cases[] = {
      {"tessellon", "tessellon"},
      {"game.exe", "game"},
      {"GAME.EXE", "GAME"},
      {"game.scr", "game"},
      {"a.b.exe", "a.b"},
      {"x.exe", "x"},
      {".exe", ".exe"},
      {"exe", "exe"},
      {"game.so", "game.so"},
      {"game.mp3", "game"},
      {"archive.tar.gz", "archive.tar.gz"},
      {"/opt/games/puzzle.exe", "puzzle"},
      {"C:\\Games\\puzzle.exe", "puzzle"},
      {"", ""},
  };
  for (const auto& [file, app] : cases) EXPECT_EQ(AppNameFromFileName(file), app) << file;
}

TEST(AppNameTest, ComesFromTheRunningProgram) {
  // Holds only while the test program is built as test_services; the configuration takes its
  // default application name from the running program.
  EXPECT_EQ(ExecutableFileName(), "test_services");
  TVnConfig config;
  EXPECT_EQ(config.AppName(), "test_services");
}

// ---- standard functions ----

TEST(StandardFuncTest, RandomIntIsRepeatableInRangeAndRecorded) {
  TVnStandardFunc f;
  // Seeding with the same value gives the same 200 draws. Drawn records every draw of both runs,
  // 400 in order, starting with the first sequence.
  f.Seed(42);
  std::vector<int> first;
  for (int i = 0; i < 200; ++i) first.push_back(f.RandomInt(7));
  f.Seed(42);
  std::vector<int> second;
  for (int i = 0; i < 200; ++i) second.push_back(f.RandomInt(7));
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::set<int>(first.begin(), first.end()), (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(f.Drawn().size(), 400u);
  EXPECT_EQ(std::vector<int>(f.Drawn().begin(), f.Drawn().begin() + 200), first);

  // For a range of 1 or less, zero and negatives included, the result is 0.
  EXPECT_EQ(f.RandomInt(1), 0);
  EXPECT_EQ(f.RandomInt(0), 0);
  EXPECT_EQ(f.RandomInt(-3), 0);
}

TEST(StandardFuncTest, TextToIntDefault0) {
  // The whole text must be an optional sign followed by digits and must fit in 32 bits. Anything
  // else gives 0, including leading or trailing spaces, 2147483648 and -2147483649.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"123", 123},          {"-5", -5},        {"+7", 7},           {"0", 0},
      {"", 0},               {"-", 0},          {"abc", 0},          {"12a", 0},
      {" 1", 0},             {"1 ", 0},         {"2147483647", INT32_MAX},
      {"2147483648", 0},     {"-2147483648", INT32_MIN},            {"-2147483649", 0},
      {"99999999999999999999", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(TVnStandardFunc::TextToIntDefault0(text), value) << text;
}

TEST(StandardFuncTest, TextHelpers) {
  EXPECT_EQ(TVnStandardFunc::IntToText(-42), "-42");
  EXPECT_EQ(TVnStandardFunc::IntToText(0), "0");
  // Only ASCII letters are lowered; the byte 0xC0 stays as it is.
  EXPECT_EQ(TVnStandardFunc::LowerText("AbC-Z\xC0z"), "abc-z\xC0z");
}

TEST(StandardFuncTest, MoveLongsHandlesOverlap) {
  std::vector<std::uint32_t> a = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The arguments are source, destination and a count of 32-bit words. Here a[0..4] is copied onto
  // a[2..6] although the two ranges overlap, giving 0,1,0,1,2,3,4.
  TVnStandardFunc::MoveLongs(a.data(), a.data() + 2, 5);
  EXPECT_EQ(a, (std::vector<std::uint32_t>{0, 1, 0, 1, 2, 3, 4, 7, 8, 9}));
  // Overlap in the other direction: a[3..6], which holds 1,2,3,4, is copied down to a[0..3].
  TVnStandardFunc::MoveLongs(a.data() + 3, a.data(), 4);
  EXPECT_EQ(a, (std::vector<std::uint32_t>{1, 2, 3, 4, 2, 3, 4, 7, 8, 9}));
  // A zero count with null pointers must do nothing.
  TVnStandardFunc::MoveLongs(nullptr, nullptr, 0);
}

TEST(StandardFuncTest, FreeIfAssignedClearsTheReference) {
  auto ref = std::make_unique<TComponent>();
  // The owned object is destroyed and the pointer reset; a second call on the empty pointer is
  // allowed.
  TVnStandardFunc::FreeIfAssigned(ref);
  EXPECT_EQ(ref, nullptr);
  TVnStandardFunc::FreeIfAssigned(ref);
  EXPECT_EQ(ref, nullptr);
}

TEST(StandardFuncTest, DocumentsFolderPrefersXdgThenDocumentsThenHome) {
  TTempDir home;
  TScopedEnv h("HOME", home.Path());
  // XDG_CONFIG_HOME is unset, so user-dirs.dirs is looked for under HOME/.config.
  TScopedEnv x("XDG_CONFIG_HOME", std::nullopt);
  TVnStandardFunc f;
  EXPECT_EQ(f.GetDocumentsFolder(), home.Path());

  std::filesystem::create_directories(home / "Documents");
  EXPECT_EQ(f.GetDocumentsFolder(), home.Path() + "/Documents");

  // Configured but missing: the fallback still applies.
  WriteFile(home / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/My Papers\"\n");
  // An XDG_DOCUMENTS_DIR entry is used only when its folder exists; until then the Documents
  // fallback stays.
  EXPECT_EQ(f.GetDocumentsFolder(), home.Path() + "/Documents");

  std::filesystem::create_directories(home / "My Papers");
  EXPECT_EQ(f.GetDocumentsFolder(), home.Path() + "/My Papers");

  const std::string absolute = home / "abs \"quoted\"";
  std::filesystem::create_directories(absolute);
  // $HOME in the entry is expanded. The entry may also be an absolute path with backslash-escaped
  // quotes and a trailing slash, which is removed. Comment lines, other keys and broken lines are
  // ignored.
  WriteFile(home / ".config/user-dirs.dirs",
            "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"" + home.Path() +
                "/abs \\\"quoted\\\"/\"\nbroken line\n");
  EXPECT_EQ(f.GetDocumentsFolder(), absolute);
}

TEST(StandardFuncTest, TrimWorkingSetIsHarmless) {
  std::vector<std::vector<char>> blocks;
  // About 4 MiB is allocated and freed first, so there is memory to give back; only the absence of
  // an exception is checked.
  for (int i = 0; i < 64; ++i) blocks.emplace_back(64 * 1024, 'x');
  blocks.clear();
  TVnStandardFunc f;
  EXPECT_NO_THROW(f.TrimWorkingSet());
}

// ---- program-wide objects ----

class FixedRandom : public TVnStandardFunc {
public:
  // RandomInt is virtual, so a replacement installed globally changes what every caller of
  // StandardFunc() gets.
  int RandomInt(int) override { return 3; }
};

TEST(GlobalsTest, StandardFuncCanBeReplaced) {
  FixedRandom fixed;
  // SetStandardFunc returns the object it replaces. It must be put back before fixed goes out of
  // scope, or the global would point at a destroyed object.
  TVnStandardFunc* before = SetStandardFunc(&fixed);
  EXPECT_EQ(&StandardFunc(), &fixed);
  EXPECT_EQ(StandardFunc().RandomInt(100), 3);
  EXPECT_EQ(SetStandardFunc(before), &fixed);
  EXPECT_NE(&StandardFunc(), &fixed);
}

TEST(GlobalsTest, AppConfigLoadsOnFirstUseAndSavesWhenFinalised) {
  TTempDir dir;
  TScopedEnv env("XDG_CONFIG_HOME", dir.Path());
  const std::string file = dir.Path() + "/Software/test_services.ini";
  WriteFile(file, "[Software\\test_services]\nGreeting=sz:hello\n");

  // The first use of AppConfig loads the file named after the running program; FinalizeAppConfig
  // saves it.
  EXPECT_EQ(AppConfig().ReadString("greeting", ""), "hello");
  AppConfig().WriteInteger("Runs", 1);
  FinalizeAppConfig();
  EXPECT_NE(ReadFile(file).find("Runs=dword:1"), std::string::npos);

  // A replacement is used as it is: not loaded, not saved.
  TVnConfig mine;
  SetAppConfig(&mine);
  EXPECT_EQ(&AppConfig(), &mine);
  EXPECT_EQ(AppConfig().ReadString("greeting", "none"), "none");
  // Passing nullptr returns to the program's own configuration and gives back the one it replaces.
  EXPECT_EQ(SetAppConfig(nullptr), &mine);

  // Used again after finalising: loaded afresh, and given up again here.
  EXPECT_EQ(AppConfig().ReadString("greeting", ""), "hello");
  // This saves into the temporary folder while XDG_CONFIG_HOME still points there, so the global
  // never writes into the user's real settings.
  FinalizeAppConfig();
}

}  // namespace
