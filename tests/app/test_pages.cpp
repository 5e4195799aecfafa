// HTML pages in the main window, on the real web engine: links and buttons as commands, the
// placeholders, the window's size, missing pages, modal and modeless pages, the high-score entry
// page, and what a page's own scripts cannot do.
#include <filesystem>
#include <fstream>

#include <QHostAddress>
#include <QKeyEvent>
#include <QPointF>
#include <QScreen>
#include <QTcpServer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "MainTestSupport.h"
#include "app/ufrmHTML.h"
#include "core/Shell.h"
#include "data/THighScore.h"
#include "data/uScriptAction.h"
#include "data/uScriptCommands.h"

namespace tessellon::app::test {
namespace {

// Milliseconds that every WaitUntil in this file allows before the check fails, including the wait
// inside each Js call.
constexpr int kWait = 20000;  // the first page starts the web engine

// Each test runs with FShell installed as the process shell, so a page that hands an address to
// the system is recorded in FShell and nothing is opened; the static helpers drive a page through
// its web view as a user would.
class PagesTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // SetShell returns the shell it replaces, which TearDown puts back.
    FOldShell = SetShell(&FShell);
  }
  void TearDown() override {
    // The window is torn down before the old shell returns, so anything it asks of the shell while
    // closing still reaches FShell.
    MainWindowTest::TearDown();
    SetShell(FOldShell);
  }

  // A page file beside the project (the base folder of a game opened from a file).
  std::string WritePage(const std::string& Name, const std::string& Body, const std::string& Head = "") {
    // Relative page names in a show-page command resolve against FHomePath, so a page written here
    // can be named by its bare file name; an existing file of that name is overwritten.
    const std::string file = FHomePath + "/" + Name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller shows the page.
    std::ofstream(file) << "<!DOCTYPE html><html><head><meta charset=\"utf-8\">" << Head << "</head><body>" << Body
                        << "</body></html>";
    return file;
  }

  TfrmMain& OpenGame(int Pictures) {
    // The project is saved to a file and opened from it, which makes FHomePath the folder that
    // pages are looked up in.
    auto project = MakeProject(Pictures);
    return Open(SaveProject(*project));
  }

  void ShowPageCommand(const std::string& Text) {
    TScriptParameter p;
    // The whole text is one parameter; the command splits it itself, as "small.html,400,300" in
    // the size test shows.
    p.AddText(Text);
    // The null first argument means no script item issues the command.
    Window->ExecuteCommand(nullptr, cmd::kShowPage, &p);
  }

  static QWebEngineView* ViewOf(TfrmHTML& Page) {
    // Null when there is no view or its widget is not a web-engine view, so Js and BodyText then
    // answer with an empty value and run nothing.
    return Page.View() ? qobject_cast<QWebEngineView*>(Page.View()->Widget()) : nullptr;
  }

  // Runs JavaScript in the page's own world and waits for the answer.
  static QVariant Js(TfrmHTML& Page, const QString& Code) {
    QWebEngineView* view = ViewOf(Page);
    if (!view) return {};
    // runJavaScript answers asynchronously; the callback stores the answer, and WaitUntil keeps
    // events flowing until it has come or kWait has passed, leaving an invalid QVariant in that
    // case.
    bool done = false;
    QVariant result;
    view->page()->runJavaScript(Code, [&](const QVariant& R) {
      result = R;
      done = true;
    });
    WaitUntil([&] { return done; }, kWait);
    return result;
  }

  // Clicks the middle of the element with the given id with the mouse, as a person would.
  static void ClickElement(TfrmHTML& Page, const QString& Id) {
    // getBoundingClientRect is relative to the page's viewport, and its centre is used unchanged
    // as a widget position: a button at left 8 and 100 wide is clicked at x 58.
    const QVariantList r =
        Js(Page, "(function(){var b=document.getElementById('" + Id +
                     "').getBoundingClientRect();return [b.left+b.width/2,b.top+b.height/2];})()")
            .toList();
    // An unknown id makes the script throw, so no two-element list comes back and the assertion
    // names the id.
    ASSERT_EQ(r.size(), 2) << Id.toStdString();
    QWebEngineView* view = ViewOf(Page);
    // Mouse and key input reach a rendered page through the view's focus proxy, not through the
    // view itself.
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    // The coordinates are truncated, so 57.5 becomes 57, still inside the element.
    const QPoint at(static_cast<int>(r[0].toDouble()), static_cast<int>(r[1].toDouble()));
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    // Gives the engine time to deliver the click before the caller checks its effect.
    PumpEvents(50);
  }

  static void TypeInto(TfrmHTML& Page, const QString& Id, const QString& Text) {
    // The click puts keyboard focus in the field, so the key events below land there.
    ClickElement(Page, Id);
    QWebEngineView* view = ViewOf(Page);
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    // Key by key with the character's text, as a keyboard sends it (also for letters beyond ASCII).
    for (const QChar c : Text) {
      // For ASCII the key code is the upper-case character, which is what Qt's letter keys are;
      // any other character goes with key 0 and only its text, as the "ë" of "Zoë" does.
      const int key = c.unicode() < 0x80 ? QChar(c).toUpper().unicode() : 0;
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(target, &press);
      QCoreApplication::sendEvent(target, &release);
    }
    // Returns only once the field holds the whole text, so a button clicked next submits every
    // character.
    WaitUntil([&] { return Js(Page, "document.getElementById('" + Id + "').value").toString() == Text; }, kWait);
  }

  static QString BodyText(TfrmHTML& Page) { return Js(Page, "document.body.textContent").toString(); }

  TfrmHTML& ShownPage() {
    // Returns the main window's page window once it reports Prepared.
    EXPECT_TRUE(WaitUntil([&] { return Window->PageWindow() && Window->PageWindow()->Prepared(); }, kWait));
    return *Window->PageWindow();
  }

  THeadlessShell FShell;
  IShell* FOldShell = nullptr;
};

TEST_F(PagesTest, LinksAndButtonsBecomeCommands) {
  // A command is the href of a link or the name of a button. The "inside" link shows that a folder
  // before the command name still gives the command, and its bold text that a click on an element
  // nested in a link counts.
  WritePage("menu.html",
            "<p><a id='link' href='ACT_NEW_GAME'>New game</a></p>"
            "<p><button id='button' name='ACT_NEW_GAME'>New game</button></p>"
            "<p><a id='inside' href='sub/ACT_NEW_GAME'><span>text <b id='bold'>inside</b></span></a></p>"
            "<p><a id='play3' href='ACT_PLAY_3'>Fourth</a> <a id='playx' href='ACT_PLAY_x'>None</a></p>"
            "<p><a id='web' href='https://example.org/tessellon?a=1&amp;b=2'>Web</a></p>"
            "<p id='plain'>Plain text</p>");
  TfrmMain& w = OpenGame(5);
  ASSERT_FALSE(HasFatalFailure());
  ShowWindow();
  ShowPageCommand("menu.html");
  TfrmHTML& page = ShownPage();
  ASSERT_NE(page.View(), nullptr) << page.ModuleError().toStdString();
  EXPECT_TRUE(page.isVisible());
  // Noted before any click, to show at the end that the web link did not navigate the page.
  const QString address = Js(page, "location.href").toString();

  // A click on the link, the button, or text inside a link chooses a new picture.
  for (const char* id : {"link", "button", "bold"}) {
    SCOPED_TRACE(id);
    const int before = CountShown("TfrmChooseBitmap");
    // The next bitmap chooser is answered with Rejected, so each click opens exactly one chooser
    // and the count rises by one.
    Script("TfrmChooseBitmap", [](QDialog&) { return int(QDialog::Rejected); });
    ClickElement(page, id);
    EXPECT_TRUE(WaitUntil([&] { return CountShown("TfrmChooseBitmap") == before + 1; }, kWait));
  }
  // Plain text does nothing, not even the last command again.
  const std::size_t shown = Shown.size();
  ClickElement(page, "plain");
  PumpEvents(300);
  // Shown lists every dialog shown so far; an unchanged size means the plain click ran no command.
  EXPECT_EQ(Shown.size(), shown);

  // ACT_PLAY_3 plays the fourth picture; ACT_PLAY_x nothing.
  ClickElement(page, "play3");
  // The number after ACT_PLAY_ counts from 0, so 3 is the fourth of the five pictures.
  ASSERT_TRUE(WaitUntil([&] { return w.PictureIndex() == 3; }, kWait));
  EXPECT_FALSE(page.isVisible());  // a game started outside the start script hides the page
  // Shown again because starting the game hid the page.
  ShowPageCommand("menu.html");
  TfrmHTML& again = ShownPage();
  // A suffix that is not a number plays nothing: the picture stays at index 3 and the page stays
  // open.
  ClickElement(again, "playx");
  PumpEvents(300);
  EXPECT_EQ(w.PictureIndex(), 3);
  EXPECT_TRUE(again.isVisible());

  // A web address is not followed: it is handed whole to the system, hidden.
  FShell.ClearRequests();
  // Earlier requests were cleared, so the first one recorded belongs to this click.
  ClickElement(again, "web");
  ASSERT_TRUE(WaitUntil([&] { return !FShell.Requests().empty(); }, kWait));
  // The &amp; of the HTML reaches the shell as a plain &, and the query is kept whole.
  EXPECT_EQ(FShell.Requests()[0], (THeadlessShell::TRequest{"https://example.org/tessellon?a=1&b=2", TShowMode::smHidden}));
  PumpEvents(300);
  // The same address as before any click.
  EXPECT_EQ(Js(again, "location.href").toString(), address);
}

TEST_F(PagesTest, PlaceholdersAreFilledOnce) {
  std::string body = "<table>";
  // Ten rows, k from 0 to 9, each with a name and a time placeholder for the k-th high-score
  // entry.
  for (int k = 0; k < 10; ++k)
    body += "<tr><td id='n" + std::to_string(k) + "'>HIGHSCORE_NAME_" + std::to_string(k) + "</td><td id='t" +
            std::to_string(k) + "'>HIGHSCORE_TIME_" + std::to_string(k) + "</td></tr>";
  body += "</table><p id='pic'>CURRENT_BITMAP_NAME</p><p id='time'>CURRENT_TIME</p>";
  WritePage("scores.html", body, "<title>Best times</title>");
  auto project = MakeProject(1);
  // A picture name that itself holds a placeholder: substituted text is not searched again, so it
  // stays as written.
  project->Pictures[0]->Name = "Not CURRENT_BITMAP_NAME again";
  TfrmMain& w = Open(SaveProject(*project));
  ASSERT_FALSE(HasFatalFailure());
  // HighScore() gives a const pointer, so entries are added through a cast; the second value is
  // the time in seconds.
  const_cast<THighScore*>(w.HighScore())->Add({"Ann", 75, 0});
  const_cast<THighScore*>(w.HighScore())->Add({"Bob", 3725, 0});
  w.Application()->SetGameTime(61);
  ShowPageCommand("scores.html");
  TfrmHTML& page = ShownPage();
  auto text = [&](const std::string& Id) {
    return Js(page, QString::fromStdString("document.getElementById('" + Id + "').textContent")).toString();
  };
  EXPECT_EQ(text("n0"), "Ann");
  // 75 seconds show as 00:01:15, and Bob's 3725 seconds as 1 hour, 2 minutes and 5 seconds,
  // 01:02:05.
  EXPECT_EQ(text("t0"), "00:01:15");
  EXPECT_EQ(text("n1"), "Bob");
  EXPECT_EQ(text("t1"), "01:02:05");
  for (int k = 2; k < 10; ++k) {
    // Rows without an entry are filled with a single space, so no placeholder text stays visible.
    EXPECT_EQ(text("n" + std::to_string(k)), " ") << k;
    EXPECT_EQ(text("t" + std::to_string(k)), " ") << k;
  }
  EXPECT_EQ(text("pic"), "Not CURRENT_BITMAP_NAME again");
  // The game time of 61 seconds set above.
  EXPECT_EQ(text("time"), "00:01:01");
  // The window takes its title from the page's title element.
  EXPECT_EQ(page.windowTitle(), "Best times");
}

TEST_F(PagesTest, WindowSizeFollowsTheCommandAndTheContent) {
  WritePage("small.html", "<p>Small</p>");
  WritePage("wide.html", "<div style='width:6000px'>Wide</div>");
  OpenGame(1);
  ASSERT_FALSE(HasFatalFailure());
  // The two numbers after the file name are the window's width and height.
  ShowPageCommand("small.html,400,300");
  TfrmHTML& page = ShownPage();
  EXPECT_EQ(page.size(), QSize(400, 300));
  // The small page loses its scroll bars.
  EXPECT_EQ(Js(page, "getComputedStyle(document.body).overflowX").toString(), "hidden");

  ShowPageCommand("wide.html");
  TfrmHTML& wide = ShownPage();
  // Without numbers the window follows the content, and a 6000-pixel-wide page is made as wide as
  // the screen's available area.
  EXPECT_EQ(wide.width(), wide.screen()->availableGeometry().width());

  // Sizes that are no numbers are reported and no page is shown.
  ShowPageCommand("small.html,wide,300");
  // The message names the value that failed to parse.
  EXPECT_TRUE(MessageShown("'wide' is not a valid integer value"));
  // The page shown before is not visible afterwards either.
  EXPECT_FALSE(wide.isVisible());
}

TEST_F(PagesTest, MissingPageShowsTheErrorDocument) {
  OpenGame(1);
  ASSERT_FALSE(HasFatalFailure());
  // The quotes around the name are removed before it is looked up under FHomePath; its <, > and &
  // test that the error document escapes the address.
  ShowPageCommand("\"no<such>&page.html\"");
  TfrmHTML& page = ShownPage();
  EXPECT_EQ(page.windowTitle(), "Error Loading");
  const QString html = Js(page, "document.body.innerHTML").toString();
  // The address appears with &lt;, &gt; and &amp; in place of the raw characters, so the name
  // cannot add markup to the error page.
  EXPECT_TRUE(html.contains("URL:<b>" + QString::fromStdString(FHomePath) + "/no&lt;such&gt;&amp;page.html</b> cannot be found."))
      << html.toStdString();
}

TEST_F(PagesTest, StartScriptPageIsModalAndLaterOnesAreNot) {
  WritePage("menu.html", "<p>Menu</p><a id='new' href='ACT_NEW_GAME'>New</a>");
  auto project = MakeProject(1);
  // The start script's only step shows the page, so it comes up while the game opens.
  TScriptItem* show = project->StartScript().AddScript();
  show->SetID(cmd::kShowPage);
  show->Parameter().AddText("menu.html");
  bool modal = false, prepared = false;
  int result = -1;
  // The modal handler runs instead of the dialog's own loop: it notes whether the page was already
  // prepared and whether the main window was then inside its start script, and plays the player's
  // click.
  Script("TfrmHTML", [&](QDialog& D) {
    auto& page = static_cast<TfrmHTML&>(D);
    prepared = page.Prepared();
    modal = TfrmMain::Instance() && TfrmMain::Instance()->InStartScript();
    // The player picks a command: once it is done, the modal page ends.
    page.show();
    // The page had to be shown just above, since the handler runs in place of exec.
    ClickElement(page, "new");
    // Running a command from the modal page accepts the dialog, which is what ends it.
    WaitUntil([&] { return page.result() == QDialog::Accepted; }, kWait);
    result = page.result();
    return result;
  });
  TfrmMain& w = Open(SaveProject(*project));
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(CountShown("TfrmHTML"), 1);
  EXPECT_TRUE(modal);
  EXPECT_TRUE(prepared);
  EXPECT_EQ(result, QDialog::Accepted);
  // A command from the start-script page sets the window to close the page after a command.
  EXPECT_TRUE(w.ClosePageAfterCommand());

  ShowWindow();
  ShowPageCommand("menu.html");
  TfrmHTML& page = ShownPage();
  // Still 1: the second page is shown as a plain window and never reaches the modal handler.
  EXPECT_EQ(CountShown("TfrmHTML"), 1);  // not through the modal path again
  EXPECT_TRUE(page.isVisible());
  EXPECT_FALSE(page.isModal());
  // A command that starts no game leaves a page shown beside the game open.
  w.ExecuteCommand(nullptr, cmd::kHighScores, nullptr);
  // kHighScores starts no game, unlike ACT_PLAY_3 in the first test, so the page stays up.
  EXPECT_TRUE(page.isVisible());
}

TEST_F(PagesTest, HighScorePageReturnsTheTypedName) {
  WritePage("entry.html",
            "<p>Well done, CURRENT_NAME! Your time: CURRENT_TIME</p>"
            "<form action='ACT_NEW_HIGHSCORE_ENTRY'><input type='text' id='name' name='HIGHSCORE_ENTRY_NAME'>"
            "<input type='submit' id='ok' value='OK'></form><a id='close' href='ACT_CLOSE'>No thanks</a>");
  // Only the entry ends this page: closing it is the window's own affair.
  TfrmMain& w = OpenGame(1);
  ASSERT_FALSE(HasFatalFailure());
  w.Application()->SetGameTime(42);
  w.Application()->Pause();  // the clock stands while the page is filled
  // Each call installs a handler for the next page dialog and then opens the entry page; Name and
  // Button are copied into the handler, which runs while ShowHighScorePage waits.
  auto enter = [&](const QString& Name, const QString& Button) {
    Script("TfrmHTML", [&, Name, Button](QDialog& D) {
      auto& page = static_cast<TfrmHTML&>(D);
      page.show();
      EXPECT_TRUE(WaitUntil([&] { return page.Prepared(); }, kWait));
      // CURRENT_TIME is the 42 seconds set above, written as 00:00:42.
      EXPECT_TRUE(BodyText(page).contains("Your time: 00:00:42")) << BodyText(page).toStdString();
      if (!Name.isEmpty()) TypeInto(page, "name", Name);
      ClickElement(page, Button);
      // Only the form's submit to ACT_NEW_HIGHSCORE_ENTRY accepts the dialog; the ACT_CLOSE link
      // leaves it open, so the test closes it itself.
      if (Button == "ok") {
        EXPECT_TRUE(WaitUntil([&] { return page.result() == QDialog::Accepted; }, kWait));
      } else {
        PumpEvents(300);
        EXPECT_TRUE(page.isVisible());
        page.close();
      }
      return page.result();
    });
    // The page is given by full path and shown at 420 by 260; the answer is the entered name, or
    // nothing when the page ends without an entry.
    return w.ShowHighScorePage(FHomePath + "/entry.html", 420, 260);
  };
  // The name comes back in Windows-1252, so the typed "ë" is the single byte 0xEB.
  EXPECT_EQ(enter("Zoë", "ok"), std::optional<std::string>("Zo\xEB"));
  // Closed without submitting: no name.
  EXPECT_EQ(enter("Max", "close"), std::nullopt);
}

TEST_F(PagesTest, WinnerSignsTheBoardOnTheGamesEntryPage) {
  WritePage("entry.html",
            "<form action='ACT_NEW_HIGHSCORE_ENTRY'><input type='text' id='name' name='HIGHSCORE_ENTRY_NAME'>"
            "<input type='submit' value='OK'></form>");
  auto project = MakeProject(1);
  // The project's own entry page at 400 by 250, with the high-score list to follow once a name is
  // entered.
  project->HighScoreEntry.HighScorePageEnabled = 1;
  project->HighScoreEntry.ShowHighScoresAfterEntry = 1;
  project->HighScoreEntry.HighScorePage = "entry.html";
  project->HighScoreEntry.HighScorePageWidth = 400;
  project->HighScoreEntry.HighScorePageHeight = 250;
  TfrmMain& w = Open(SaveProject(*project));
  ASSERT_FALSE(HasFatalFailure());
  ShowWindow();
  // 80 seconds, the time the board must record.
  w.Application()->SetGameTime(80);
  QSize size;
  Script("TfrmHTML", [&](QDialog& D) {
    auto& page = static_cast<TfrmHTML&>(D);
    page.show();
    size = page.size();
    TypeInto(page, "name", "Ida");
    // Enter in the field enters the name.
    QWebEngineView* view = ViewOf(page);
    // Return in a form's text field submits the form, which sends ACT_NEW_HIGHSCORE_ENTRY.
    QTest::keyClick(view->focusProxy() ? view->focusProxy() : view, Qt::Key_Return);
    WaitUntil([&] { return page.result() == QDialog::Accepted; }, kWait);
    return page.result();
  });
  // With the handler in place, this shows the project's entry page modally and then the high-score
  // list.
  w.CheckHighScore();
  EXPECT_EQ(size, QSize(400, 250));
  // With a page enabled, the page takes the place of TfmBestTopTen, and TfmHighScore follows
  // because ShowHighScoresAfterEntry is set.
  EXPECT_EQ(CountShown("TfmBestTopTen"), 0);
  EXPECT_EQ(CountShown("TfmHighScore"), 1);
  EXPECT_EQ(w.PlayerName(), "Ida");
  // The only entry on an empty board is first, with the typed name and 80 seconds.
  EXPECT_EQ(w.HighScore()->Entry(w.Level(), 0).Name, "Ida");
  EXPECT_EQ(w.HighScore()->Entry(w.Level(), 0).Time, 80);
}

TEST_F(PagesTest, PageScriptsReachNothingOutsideTheirFolder) {
  QTcpServer server;
  // A local server that only counts connections, so any request the page sends to it is seen even
  // though it gets no answer.
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  int connections = 0;
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    ++connections;
    // Each connection is dropped at once; only the count matters.
    delete server.nextPendingConnection();
  });
  const QString port = QString::number(server.serverPort());
  // The page lives in pages/, with one file beside it that it may read and one in the folder
  // above.
  std::filesystem::create_directories(FHomePath + "/pages");
  std::ofstream(FHomePath + "/pages/beside.txt") << "beside";
  std::ofstream(FHomePath + "/secret.txt") << "secret";
  // The script tries seven ways out and writes one key per attempt into out, mirrored into the out
  // paragraph: a file beside the page, one in the parent folder, an absolute system file, a web
  // fetch, a web socket and an image from the local server, and a new window.
  const std::string script =
      "<script>"
      "var out = {};"
      "function note(k, v) { out[k] = v; document.getElementById('out').textContent = JSON.stringify(out); }"
      "function tryFetch(k, url) { fetch(url).then(function(r){return r.text();})"
      "  .then(function(t){note(k, 'read:' + t);}, function(){note(k, 'failed');}); }"
      "tryFetch('beside', 'beside.txt');"
      "tryFetch('outside', '../secret.txt');"
      "tryFetch('system', 'file:///etc/hostname');"
      "tryFetch('web', 'http://127.0.0.1:" +
      port.toStdString() +
      "/x');"
      "try { var ws = new WebSocket('ws://127.0.0.1:" +
      port.toStdString() +
      "/'); ws.onerror = function(){note('socket', 'failed');}; } catch (e) { note('socket', 'failed'); }"
      "var img = new Image(); img.onerror = function(){note('image', 'failed');}; img.onload = function(){note('image', 'loaded');};"
      "img.src = 'http://127.0.0.1:" +
      port.toStdString() +
      "/i.png';"
      "note('window', String(window.open('beside.txt')));"
      "document.getElementById('go').click();"  // no person clicked: no command
      "</script>";
  {
    std::ofstream(FHomePath + "/pages/probe.html")
        << "<html><body><a id='go' href='ACT_EXIT_APP_NO_CONFIRM'>x</a><p id='out'></p>" << script << "</body></html>";
  }
  OpenGame(1);
  ASSERT_FALSE(HasFatalFailure());
  ShowPageCommand("pages/probe.html");
  TfrmHTML& page = ShownPage();
  const auto result = [&] { return Js(page, "document.getElementById('out').textContent").toString(); };
  // All seven keys present means every attempt has finished one way or the other.
  ASSERT_TRUE(WaitUntil([&] { return Js(page, "Object.keys(out).length").toInt() == 7; }, kWait))
      << result().toStdString();
  const QString r = result();
  EXPECT_TRUE(r.contains("\"beside\":\"read:beside\"")) << r.toStdString();
  EXPECT_TRUE(r.contains("\"outside\":\"failed\"")) << r.toStdString();
  EXPECT_TRUE(r.contains("\"system\":\"failed\"")) << r.toStdString();
  EXPECT_TRUE(r.contains("\"web\":\"failed\"")) << r.toStdString();
  EXPECT_TRUE(r.contains("\"socket\":\"failed\"")) << r.toStdString();
  EXPECT_TRUE(r.contains("\"image\":\"failed\"")) << r.toStdString();
  EXPECT_TRUE(r.contains("\"window\":\"null\"")) << r.toStdString();
  PumpEvents(200);
  // No attempt reached the server, not even one that failed afterwards.
  EXPECT_EQ(connections, 0);
  // The scripted click on the ACT_EXIT_APP_NO_CONFIRM link ran no command, so nothing ended the
  // program.
  EXPECT_EQ(Terminations, 0);
  EXPECT_TRUE(Window->isVisible() || !Window->Terminated());
}

}  // namespace
}  // namespace tessellon::app::test
