// Page meaning without the web engine: action words, placeholders, the page command's text, paths,
// the error document and the window fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/THighScore.h"
#include "data/uScriptAction.h"
#include "data/uScriptCommands.h"
#include "present/uHTML.h"

using namespace tessellon;
using namespace tessellon::html;

namespace {

struct TActionCase {
  const char* Text;
  std::int32_t ID;
  std::vector<TScriptParam> Params;  // expected parameters afterwards
};

// A text parameter holding the characters of T.
TScriptParam Text(std::string_view T) { return {kScriptParamText, {T.begin(), T.end()}}; }
// An integer parameter, taken from what AddInteger returns on a temporary list.
TScriptParam Int(std::int32_t V) {
  TScriptParameter p;
  return p.AddInteger(V);
}

// Copies each parameter of the script item in order, for comparison with a whole list.
std::vector<TScriptParam> ParamsOf(const TScriptItem& S) {
  std::vector<TScriptParam> out;
  for (std::int32_t i = 0; i < S.Parameter().Count(); ++i) out.push_back(S.Parameter().Items(i));
  return out;
}

TEST(HtmlActions, WordsTurnIntoCommands) {
  // The script item starts with a leftover parameter: words that leave it unchanged keep it.
  const TScriptParam old = Text("old");
  // ACT_PLAY_ takes the digits that follow as an integer parameter, even after a leading x; no
  // digits, other characters or a minus sign give ID 0 with the old parameter kept, and
  // ACT_EXECUTE_APP replaces it with the second argument to HandleAction.
  const std::vector<TActionCase> cases = {
      {"file:///games/ACT_NEW_GAME", cmd::kNewGame, {old}},
      {"ACT_NEW_GAME", cmd::kNewGame, {old}},
      {"ACT_CLOSE", kActionClosePage, {old}},
      {"ACT_NONE", 0, {old}},
      {"ACT_EXIT_APP", cmd::kExit, {old}},
      {"ACT_EXIT_APP_NO_CONFIRM", cmd::kExitNoConfirm, {old}},
      {"ACT_ABOUT_DLG", cmd::kAbout, {old}},
      {"ACT_LOAD_GAME", cmd::kOpenSaved, {old}},
      {"pages/ACT_PLAY_3", cmd::kPlayPicture, {Int(3)}},
      {"xACT_PLAY_12", cmd::kPlayPicture, {Int(12)}},
      {"ACT_PLAY_x", 0, {old}},
      {"ACT_PLAY_", 0, {old}},
      {"ACT_PLAY_-1", 0, {old}},
      {"ACT_EXECUTE_APP", cmd::kOpenNormal, {Text("notes.txt")}},
      // Case matters, and only the part after the last "/" is a word; anything else is opened
      // whole and hidden.
      {"act_new_game", cmd::kOpenHidden, {Text("act_new_game")}},
      {"https://example.org/ACT_NEW_GAME/", cmd::kOpenHidden, {Text("https://example.org/ACT_NEW_GAME/")}},
      {"https://example.org/help.html", cmd::kOpenHidden, {Text("https://example.org/help.html")}},
  };
  for (const TActionCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TScriptItem script;
    script.SetID(99);
    script.Parameter().AddText("old");
    // HandleAction returns true for every case in the table, including links it only opens.
    EXPECT_TRUE(HandleAction(c.Text, "notes.txt", script));
    EXPECT_EQ(script.ID(), c.ID);
    EXPECT_EQ(ParamsOf(script), c.Params);
  }
}

TEST(HtmlActions, ClicksOfEachKind) {
  TScriptItem script;
  // An anchor is read like an action word, using only the part after its last slash.
  ApplyClick(TClickKind::Anchor, "file:///g/ACT_ABOUT_DLG", "", false, script);
  EXPECT_EQ(script.ID(), cmd::kAbout);
  // A click on something that is no link keeps what the last click made.
  ApplyClick(TClickKind::Other, "", "", true, script);
  EXPECT_EQ(script.ID(), cmd::kAbout);
  // An input button counts as the high-score entry only on a page with the entry form.
  ApplyClick(TClickKind::InputButton, "", "", false, script);
  EXPECT_EQ(script.ID(), cmd::kAbout);
  ApplyClick(TClickKind::InputButton, "", "", true, script);
  EXPECT_EQ(script.ID(), kActionHighScoreEntry);
  ApplyClick(TClickKind::Button, "ACT_NEW_GAME", "", false, script);
  EXPECT_EQ(script.ID(), cmd::kNewGame);
}

TEST(HtmlPlaceholders, EmptySlotsReadAsOneSpace) {
  THighScore scores;
  scores.Add({"Ann", 75, 1});
  scores.Add({"", 3725, 1});
  scores.Add({"Bob", 90, 2});
  // Ten slots of a name and a time each give 20 placeholders; Bob's score has 2 as its last value
  // rather than the 1 asked for and does not appear; 75 seconds read 00:01:15 and 3725 read
  // 01:02:05.
  const std::vector<TPlaceholder> p = HighScorePlaceholders(scores, 1);
  ASSERT_EQ(p.size(), 20u);
  EXPECT_EQ(p[0].Name, "HIGHSCORE_NAME_0");
  EXPECT_EQ(p[0].Value, "Ann");
  EXPECT_EQ(p[1].Name, "HIGHSCORE_TIME_0");
  EXPECT_EQ(p[1].Value, "00:01:15");
  EXPECT_EQ(p[2].Value, " ");  // a score without a name
  EXPECT_EQ(p[3].Value, "01:02:05");
  for (std::size_t i = 4; i < p.size(); ++i) EXPECT_EQ(p[i].Value, " ") << p[i].Name;
  EXPECT_EQ(p[19].Name, "HIGHSCORE_TIME_9");

  const std::vector<TPlaceholder> c = CurrentPlaceholders(100000, "Mandala", "Eve");
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].Name, "CURRENT_TIME");
  // 100000 seconds are 27 hours, 46 minutes and 40 seconds; the hours do not wrap at 24.
  EXPECT_EQ(c[0].Value, "27:46:40");
  EXPECT_EQ(c[1].Value, "Mandala");
  EXPECT_EQ(c[2].Name, "CURRENT_NAME");
}

TEST(HtmlPlaceholders, InsertedValueIsNotSearchedAgain) {
  // Searching resumes after each inserted value, so a value that contains the search text is never
  // replaced again; an empty search text leaves the input unchanged.
  EXPECT_EQ(ReplaceText("Hi CURRENT_NAME and CURRENT_NAME!", "CURRENT_NAME", "xCURRENT_NAMEx"),
            "Hi xCURRENT_NAMEx and xCURRENT_NAMEx!");
  EXPECT_EQ(ReplaceText("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(ReplaceText("none here", "CURRENT_TIME", "1"), "none here");
  EXPECT_EQ(ReplaceText("x", "", "y"), "x");
}

TEST(HtmlPageRequest, CommaListAndSizes) {
  const std::vector<std::pair<const char*, std::vector<std::string>>> lists = {
      {"page.html", {"page.html"}},
      {"page.html,400,300", {"page.html", "400", "300"}},
      {"  page.html , 400 300 ", {"page.html", "400", "300"}},
      {"\"my page.html\",1,2", {"my page.html", "1", "2"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"\"open", {"open"}},
      {"", {}},
  };
  // Commas and spaces both separate items, quotes group text, a doubled quote inside quotes is one
  // quote, an unclosed quote runs to the end, and empty input gives no items.
  for (const auto& [text, items] : lists) EXPECT_EQ(SplitCommaList(text), items) << text;

  TPageRequest r = ParsePageRequest("menu.html,400,300");
  EXPECT_EQ(r.Name, "menu.html");
  EXPECT_EQ(r.Width, 400);
  EXPECT_EQ(r.Height, 300);
  // Only a name followed by exactly two sizes sets Width and Height; two items or four leave them
  // empty.
  r = ParsePageRequest("menu.html,400");  // sizes only come in pairs
  EXPECT_FALSE(r.Width.has_value());
  r = ParsePageRequest("menu.html,400,300,7");
  EXPECT_FALSE(r.Width.has_value());
  EXPECT_THROW(ParsePageRequest("menu.html,wide,300"), EConvertError);
  // A size that is not a number, or is too large for an integer, throws EConvertError instead of
  // being skipped.
  EXPECT_THROW(ParsePageRequest("menu.html,400,99999999999"), EConvertError);
}

TEST(HtmlPaths, ResolveAndErrorDocument) {
  // A relative name is appended to the base folder; a name starting with / or a drive letter is
  // kept as it is.
  EXPECT_EQ(ResolvePath("menu.html", "/games/x/"), "/games/x/menu.html");
  EXPECT_EQ(ResolvePath("/srv/menu.html", "/games/x/"), "/srv/menu.html");
  EXPECT_EQ(ResolvePath("C:\\menu.html", "/games/x/"), "C:\\menu.html");
  // The name is HTML-escaped before it goes into the page, so <, >, & and " cannot open markup.
  EXPECT_EQ(ErrorLoadingDocument("a<b>&\"c\""),
            "<html><head><title>Error Loading</title></head><body>URL:<b>a&lt;b&gt;&amp;&quot;c&quot;</b> cannot "
            "be found.</body></html>");
}

TEST(HtmlFit, WindowFollowsContent) {
  struct TCase {
    int SW, SH, WW, WH;
    TPageFit Fit;
  };
  const int screenW = 1280, screenH = 1024;
  // Fields are width, height, hide horizontal overflow, hide vertical overflow; for example a
  // 100x5000 page in a 600x400 window keeps width 600, gets the 1024 screen height, and keeps its
  // vertical scroll bar.
  const std::vector<TCase> cases = {
      {2000, 300, 600, 400, {1280, 400, false, true}},  // wider than the screen: exactly its width
      {1280, 300, 600, 400, {1280, 400, false, true}},
      {300, 200, 600, 400, {600, 400, true, true}},     // narrow page keeps the window, loses the bars
      {900, 700, 600, 400, {900, 700, false, false}},   // wider and taller: the window grows
      {600, 400, 600, 400, {600, 400, false, false}},
      {100, 5000, 600, 400, {600, 1024, true, false}},
  };
  for (const TCase& c : cases) {
    const TPageFit f = FitPageWindow(c.SW, c.SH, c.WW, c.WH, screenW, screenH);
    EXPECT_EQ(f.Width, c.Fit.Width) << c.SW;
    EXPECT_EQ(f.Height, c.Fit.Height) << c.SH;
    EXPECT_EQ(f.HideOverflowX, c.Fit.HideOverflowX) << c.SW;
    EXPECT_EQ(f.HideOverflowY, c.Fit.HideOverflowY) << c.SH;
  }
}

}  // namespace
