// The Qt platform pieces: paint box, main-thread hand-over, text, message box, clipboard, shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QEnterEvent>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/ModalHost.h"
#include "app/QtPlatform.h"
#include "QtTestSupport.h"
#include "core/Clipboard.h"
#include "core/Dialogs.h"
#include "core/MainThread.h"
#include "core/Shell.h"
#include "core/TextRasteriser.h"

using namespace tessellon;
using namespace tessellon::app;
using tessellon::app::test::PumpEvents;
using tessellon::app::test::WaitUntil;

namespace {

// Every event of a paint box as one line of text, in order.
struct TEventLog {
  // Each line starts with the event's kind, followed where the event has them by the button, the
  // shift state as a number and the position.
  std::vector<std::string> Lines;
  std::uint16_t SwallowKey = 0;  // a key-down of this code is set to 0

  // Only the key events (the pointer may enter a window as it is shown).
  std::vector<std::string> Keys() const {
    // rfind from position 0 matches only at the start, so this keeps the lines beginning with
    // "key".
    std::vector<std::string> keys;
    for (const auto& line : Lines)
      if (line.rfind("key", 0) == 0) keys.push_back(line);
    return keys;
  }

  static std::string Button(TMouseButton B) {
    // Any button other than left and right is written as "M".
    return B == TMouseButton::mbLeft ? "L" : B == TMouseButton::mbRight ? "R" : "M";
  }

  // Replaces all eight handlers of the box; they capture this log, so the log must outlive the
  // events sent to the box.
  void Attach(IPaintBox& Box) {
    Box.OnMouseDown = [this](TObject*, TMouseButton B, TShiftState S, int X, int Y) {
      Lines.push_back("down " + Button(B) + " " + std::to_string(S) + " " + std::to_string(X) + "," + std::to_string(Y));
    };
    Box.OnMouseUp = [this](TObject*, TMouseButton B, TShiftState S, int X, int Y) {
      Lines.push_back("up " + Button(B) + " " + std::to_string(S) + " " + std::to_string(X) + "," + std::to_string(Y));
    };
    Box.OnMouseMove = [this](TObject*, TShiftState S, int X, int Y) {
      Lines.push_back("move " + std::to_string(S) + " " + std::to_string(X) + "," + std::to_string(Y));
    };
    Box.OnMouseEnter = [this](TObject*) { Lines.push_back("enter"); };
    Box.OnMouseLeave = [this](TObject*) { Lines.push_back("leave"); };
    // Key is passed by reference: a handler that sets it to 0 tells the box the key-down was
    // taken, and SwallowKey does that for one chosen code.
    Box.OnKeyDown = [this](TObject*, std::uint16_t& Key, TShiftState S) {
      Lines.push_back("keydown " + std::to_string(Key) + " " + std::to_string(S));
      if (Key == SwallowKey) Key = 0;
    };
    Box.OnKeyUp = [this](TObject*, std::uint16_t& Key, TShiftState S) {
      Lines.push_back("keyup " + std::to_string(Key) + " " + std::to_string(S));
    };
    Box.OnKeyPress = [this](TObject*, char& Key) {
      // Read as unsigned, so a Windows-1252 byte above 127 is logged as 128 to 255, the euro sign
      // as 128.
      Lines.push_back("keypress " + std::to_string(static_cast<unsigned char>(Key)));
    };
  }
};

// A parent that notes the keys that reach it.
class TKeyParent : public QWidget {
public:
  // Keys the paint box does not take go on to its parent widget and are recorded here.
  std::vector<int> Keys;

protected:
  // The base handler is not called, so the keys stop here.
  void keyPressEvent(QKeyEvent* Event) override { Keys.push_back(Event->key()); }
};

class TRecordingMenu : public IPopupMenu {
public:
  std::vector<TPoint> Shown;
  // Records the screen point it was asked for and opens nothing.
  void Popup(int X, int Y) override { Shown.push_back({X, Y}); }
};

bool ShowAndWait(QWidget& Widget) {
  Widget.show();
  // False when the window is not exposed within 5 seconds; the tests assert on it, so grabs and
  // input go only to a window that is on screen.
  return QTest::qWaitForWindowExposed(&Widget, 5000);
}

}  // namespace

// --- Paint box: showing the buffer -----------------------------------------------------------------

TEST(QtPaintBox, ShowsTheBufferItselfWithTheWindowColourAround) {
  TQtPaintBox box(nullptr);
  // The control is 40 by 30 and the buffer 20 by 10, so the strip right of and below the buffer
  // shows the window colour.
  box.SetWidth(40);
  box.SetHeight(30);
  Bitmap32& buffer = box.Buffer();
  buffer.SetSize(20, 10);
  buffer.Clear(Color32(200, 0, 0));
  ASSERT_TRUE(ShowAndWait(box));

  const QImage& view = box.BufferImage();
  // The image wraps the buffer's own memory rather than a copy.
  EXPECT_EQ(view.constBits(), reinterpret_cast<const uchar*>(buffer.Bits()));
  EXPECT_EQ(view.format(), QImage::Format_ARGB32);
  // 20 pixels of 4 bytes each, with no padding at the end of a row.
  EXPECT_EQ(view.bytesPerLine(), 20 * 4);

  QImage shot = box.grab().toImage();
  EXPECT_EQ(shot.pixel(5, 5), qRgb(200, 0, 0));
  const QColor window = box.palette().color(QPalette::Window);
  // (30,20) lies right of and below the buffer, (5,15) below its 10 rows.
  EXPECT_EQ(shot.pixel(30, 20), window.rgb());
  EXPECT_EQ(shot.pixel(5, 15), window.rgb());

  // A change in the buffer shows on the next repaint: there is no copy to bring up to date.
  buffer.SetPixel(3, 4, Color32(0, 0, 255));
  const int before = box.RepaintCount();
  // Invalidate only schedules a repaint; the count rising shows it has happened.
  box.Invalidate();
  ASSERT_TRUE(WaitUntil([&] { return box.RepaintCount() > before; }));
  shot = box.grab().toImage();
  EXPECT_EQ(shot.pixel(3, 4), qRgb(0, 0, 255));
  EXPECT_EQ(box.BufferImage().constBits(), reinterpret_cast<const uchar*>(buffer.Bits()));

  // A resized buffer gets a new view; an empty one shows just the window colour.
  buffer.SetSize(60, 5);
  // 60 by 5 is wider than the 40-pixel control, so the picture is cut at its right edge, column 39
  // being the last shown.
  buffer.Clear(Color32(0, 100, 0));
  // A new size means new memory, and the view follows it at once, without a repaint.
  EXPECT_EQ(box.BufferImage().constBits(), reinterpret_cast<const uchar*>(buffer.Bits()));
  EXPECT_EQ(box.BufferImage().width(), 60);
  shot = box.grab().toImage();
  EXPECT_EQ(shot.pixel(39, 4), qRgb(0, 100, 0));
  buffer.SetSize(0, 0);
  // An empty buffer gives a null image instead of one of size 0.
  EXPECT_TRUE(box.BufferImage().isNull());
  shot = box.grab().toImage();
  EXPECT_EQ(shot.pixel(1, 1), window.rgb());
}

TEST(QtPaintBox, TransparentPixelsShowTheWindowColour) {
  TQtPaintBox box(nullptr);
  box.SetWidth(10);
  box.SetHeight(10);
  box.Buffer().SetSize(10, 10);
  // After the clear, every pixel but (2,2) is left transparent and shows the window colour; (2,2)
  // is opaque black and covers it fully.
  box.Buffer().Clear(0);
  box.Buffer().SetPixel(2, 2, Color32(0, 0, 0, 255));
  const QImage shot = box.grab().toImage();
  EXPECT_EQ(shot.pixel(5, 5), box.palette().color(QPalette::Window).rgb());
  EXPECT_EQ(shot.pixel(2, 2), qRgb(0, 0, 0));
}

// --- Paint box: placement ----------------------------------------------------------------------------

TEST(QtPaintBox, GeometryAndAlignmentFollowTheParent) {
  QWidget parent;
  parent.resize(200, 100);
  auto* box = new TQtPaintBox(&parent);  // owned by the parent
  box->SetLeft(5);
  box->SetTop(6);
  box->SetWidth(50);
  box->SetHeight(20);
  // Left, top, width and height go straight to the widget's geometry while the alignment is none.
  EXPECT_EQ(box->geometry(), QRect(5, 6, 50, 20));
  EXPECT_EQ(box->ClientWidth(), 50);
  EXPECT_EQ(box->ClientHeight(), 20);
  ASSERT_TRUE(ShowAndWait(parent));

  box->SetAlign(TAlign::alClient);
  // alClient fills the parent, and keeps filling it after the parent is resized once its events
  // have run.
  EXPECT_EQ(box->geometry(), QRect(0, 0, 200, 100));
  parent.resize(300, 150);
  PumpEvents(0);
  EXPECT_EQ(box->geometry(), QRect(0, 0, 300, 150));
  // The engine sizing the control to its buffer does not pull it off the parent's size.
  box->SetWidth(40);
  // Under alClient the width the engine sets is ignored.
  EXPECT_EQ(box->geometry(), QRect(0, 0, 300, 150));

  box->SetAlign(TAlign::alTop);
  box->SetHeight(20);
  // alTop keeps the box's own height of 20 and takes the parent's full width.
  EXPECT_EQ(box->geometry(), QRect(0, 0, 300, 20));
  box->SetAlign(TAlign::alBottom);
  // alBottom puts it at y = 150 - 20 = 130; once the parent grows to 160, at 140.
  EXPECT_EQ(box->geometry(), QRect(0, 130, 300, 20));
  parent.resize(320, 160);
  PumpEvents(0);
  EXPECT_EQ(box->geometry(), QRect(0, 140, 320, 20));
  box->SetAlign(TAlign::alRight);
  box->SetWidth(30);
  // alRight puts the 30-pixel-wide box at x = 320 - 30 = 290, with the parent's full height.
  EXPECT_EQ(box->geometry(), QRect(290, 0, 30, 160));
  box->SetAlign(TAlign::alLeft);
  EXPECT_EQ(box->geometry(), QRect(0, 0, 30, 160));

  box->SetAlign(TAlign::alNone);
  parent.resize(100, 50);
  PumpEvents(0);
  // With alNone the last geometry stays, however the parent changes.
  EXPECT_EQ(box->geometry(), QRect(0, 0, 30, 160));
  EXPECT_EQ(box->Align(), TAlign::alNone);
}

TEST(QtPaintBox, ScreenPointsAndPopupMenu) {
  QWidget parent;
  parent.resize(200, 100);
  auto* box = new TQtPaintBox(&parent);
  box->SetLeft(10);
  box->SetTop(20);
  box->SetWidth(100);
  box->SetHeight(50);
  ASSERT_TRUE(ShowAndWait(parent));
  // The box is at (10,20) in the parent, so its point (1,2) is the parent's (11,22), then mapped
  // to the screen.
  const QPoint expected = parent.mapToGlobal(QPoint(11, 22));
  EXPECT_EQ(box->ClientToScreen({1, 2}), (TPoint{expected.x(), expected.y()}));

  // Without a menu nothing is shown and the call reports false.
  EXPECT_FALSE(box->ShowPopupMenu(1, 2));
  TRecordingMenu menu;
  box->SetPopupMenu(&menu);
  EXPECT_EQ(box->PopupMenu(), &menu);
  EXPECT_TRUE(box->ShowPopupMenu(1, 2));
  ASSERT_EQ(menu.Shown.size(), 1u);
  // The menu gets screen coordinates, not the box's own.
  EXPECT_EQ(menu.Shown[0], (TPoint{expected.x(), expected.y()}));

  // A real menu opens without blocking.
  QMenu qmenu;
  qmenu.addAction("Solve");
  TQtPopupMenu popup(&qmenu);
  box->SetPopupMenu(&popup);
  // TQtPopupMenu wraps the QMenu; ShowPopupMenu returns before the menu closes, so the test waits
  // for it to appear and closes it.
  EXPECT_TRUE(box->ShowPopupMenu(3, 4));
  EXPECT_TRUE(WaitUntil([&] { return qmenu.isVisible(); }));
  qmenu.close();
  box->SetPopupMenu(nullptr);

  // The context-menu event is taken without opening anything of the parent's: the game opens its
  // menu from the right-button press itself.
  int parentRequests = 0;
  parent.setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(&parent, &QWidget::customContextMenuRequested, [&] { ++parentRequests; });
  // Sent straight to the box, as a right click would produce it.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(box, &event);
  EXPECT_TRUE(event.isAccepted());
  EXPECT_EQ(parentRequests, 0);
  // Still one entry: the event does not open the game's menu a second time.
  EXPECT_EQ(menu.Shown.size(), 1u);
}

TEST(QtPaintBox, CursorsMapToQtShapes) {
  QWidget parent;
  TQtPaintBox& box = *new TQtPaintBox(&parent);
  // crDrag and crMultiDrag both map to the closed hand.
  const struct {
    TCursor Cursor;
    Qt::CursorShape Shape;
  } cases[] = {{crHandPoint, Qt::PointingHandCursor}, {crDrag, Qt::ClosedHandCursor},
               {crMultiDrag, Qt::ClosedHandCursor},   {crSizeAll, Qt::SizeAllCursor},
               {crNone, Qt::BlankCursor},             {crArrow, Qt::ArrowCursor},
               {crIBeam, Qt::IBeamCursor},            {crHourGlass, Qt::WaitCursor},
               {crSizeWE, Qt::SizeHorCursor},         {crNo, Qt::ForbiddenCursor}};
  for (const auto& c : cases) {
    box.SetCursor(c.Cursor);
    EXPECT_EQ(box.Cursor(), c.Cursor);
    EXPECT_EQ(box.cursor().shape(), c.Shape) << c.Cursor;
  }
  box.SetCursor(crDefault);
  // crDefault clears the widget's own cursor, so WA_SetCursor is off and the parent's cursor shows
  // through.
  EXPECT_FALSE(box.testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(box.Cursor(), crDefault);
}

// --- Paint box: input --------------------------------------------------------------------------------

TEST(QtPaintBox, MouseEventsCarryButtonShiftAndPosition) {
  TQtPaintBox box(nullptr);
  box.resize(100, 80);
  TEventLog log;
  log.Attach(box);
  ASSERT_TRUE(ShowAndWait(box));
  // The numbers for a left button held and for Shift alone.
  const std::string L = std::to_string(ssLeft), S = std::to_string(ssShift);

  QTest::mousePress(&box, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 6));
  QTest::mouseMove(&box, QPoint(7, 9));
  QTest::mouseRelease(&box, Qt::LeftButton, Qt::ShiftModifier, QPoint(8, 9));
  // Ctrl and Alt with the right button give ssCtrl | ssAlt | ssRight; on release the button is no
  // longer held, leaving only the modifiers, 0 here and ssShift in the left release above.
  QTest::mousePress(&box, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, QPoint(20, 30));
  QTest::mouseRelease(&box, Qt::RightButton, Qt::NoModifier, QPoint(20, 30));
  QTest::mousePress(&box, Qt::MiddleButton, Qt::NoModifier, QPoint(1, 2));
  QTest::mouseRelease(&box, Qt::MiddleButton, Qt::NoModifier, QPoint(1, 2));
  // No button held: the moves still come (two, as a move to where the pointer is gets dropped).
  QTest::mouseMove(&box, QPoint(49, 59));
  QTest::mouseMove(&box, QPoint(50, 60));

  const std::vector<std::string> expected{
      "down L " + std::to_string(ssShift | ssLeft) + " 5,6",
      "move " + std::to_string(ssLeft) + " 7,9",
      "up L " + S + " 8,9",
      "down R " + std::to_string(ssCtrl | ssAlt | ssRight) + " 20,30",
      "up R 0 20,30",
      "down M " + std::to_string(ssMiddle) + " 1,2",
      "up M 0 1,2",
      "move 0 50,60",
  };
  // Qt may add moves (to the press positions) and enters of its own; the rest is exact.
  std::vector<std::string> seen;
  for (const auto& line : log.Lines) {
    if (line == "enter") continue;
    // Moves are kept only when they are the two expected ones, so moves Qt inserts at press
    // positions do not disturb the comparison.
    if (line.rfind("move ", 0) == 0 && line != expected[1] && line != expected[7]) continue;
    seen.push_back(line);
  }
  EXPECT_EQ(seen, expected);
  // A press gives the box keyboard focus.
  EXPECT_TRUE(box.hasFocus() || QApplication::focusWidget() == &box);

  log.Lines.clear();
  QTest::mouseDClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
  // The second press of a double click carries ssDouble along with the button.
  const std::string doubled = "down L " + std::to_string(ssLeft | ssDouble) + " 4,4";
  EXPECT_NE(std::find(log.Lines.begin(), log.Lines.end(), doubled), log.Lines.end()) << ::testing::PrintToString(log.Lines);

  PumpEvents(0);
  log.Lines.clear();
  // Enter and leave are sent directly, after pending events have run and the log is cleared, so
  // only these two lines are seen.
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(box.mapToGlobal(QPoint(1, 1))));
  QApplication::sendEvent(&box, &enter);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&box, &leave);
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"enter", "leave"}));
}

TEST(QtPaintBox, KeysBecomeVirtualKeyCodesAndWindows1252Characters) {
  TQtPaintBox box(nullptr);
  box.resize(50, 50);
  TEventLog log;
  log.Attach(box);
  ASSERT_TRUE(ShowAndWait(box));
  box.setFocus();
  const std::string Sh = std::to_string(ssShift), Ct = std::to_string(ssCtrl);

  // Each case is one press and one release. Shift and Ctrl bring a key-down of their own before
  // the key and a key-up after it, and the state on that last key-up is 0. Keys with no text, such
  // as Ctrl+D or the arrows, give no keypress. The keypad 7 is code 103 as a key but the character
  // 55 as a keypress. Characters without a key give only a keypress in Windows-1252, é as 233 and
  // € as 128, and one outside that code page gives nothing.
  const struct {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    QString Text;
    std::vector<std::string> Expected;
  } cases[] = {
      {Qt::Key_A, Qt::NoModifier, "a", {"keydown 65 0", "keypress 97", "keyup 65 0"}},
      // The modifier keys come as keys of their own too.
      {Qt::Key_A, Qt::ShiftModifier, "A", {"keydown 16 " + Sh, "keydown 65 " + Sh, "keypress 65", "keyup 65 " + Sh, "keyup 16 0"}},
      {Qt::Key_D, Qt::ControlModifier, "", {"keydown 17 " + Ct, "keydown 68 " + Ct, "keyup 68 " + Ct, "keyup 17 0"}},
      {Qt::Key_Escape, Qt::NoModifier, "\x1b", {"keydown 27 0", "keypress 27", "keyup 27 0"}},
      {Qt::Key_Return, Qt::NoModifier, "\r", {"keydown 13 0", "keypress 13", "keyup 13 0"}},
      {Qt::Key_Left, Qt::ShiftModifier, "", {"keydown 16 " + Sh, "keydown 37 " + Sh, "keyup 37 " + Sh, "keyup 16 0"}},
      {Qt::Key_Down, Qt::NoModifier, "", {"keydown 40 0", "keyup 40 0"}},
      {Qt::Key_F5, Qt::NoModifier, "", {"keydown 116 0", "keyup 116 0"}},
      {Qt::Key_7, Qt::NoModifier, "7", {"keydown 55 0", "keypress 55", "keyup 55 0"}},
      {Qt::Key_7, Qt::KeypadModifier, "7", {"keydown 103 0", "keypress 55", "keyup 103 0"}},
      {Qt::Key_Delete, Qt::NoModifier, "", {"keydown 46 0", "keyup 46 0"}},
      {Qt::Key_Tab, Qt::NoModifier, "\t", {"keydown 9 0", "keypress 9", "keyup 9 0"}},
      {Qt::Key_Space, Qt::NoModifier, " ", {"keydown 32 0", "keypress 32", "keyup 32 0"}},
      // Characters without a key of their own: the character alone, in Windows-1252.
      {Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\u00e9"), {"keypress 233"}},
      {Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\u20ac"), {"keypress 128"}},
      {Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\u0436"), {}},
  };
  for (const auto& c : cases) {
    log.Lines.clear();
    // Press and release are sent separately, with the same text and modifiers on both.
    QTest::sendKeyEvent(QTest::Press, &box, c.Key, c.Text, c.Modifiers);
    QTest::sendKeyEvent(QTest::Release, &box, c.Key, c.Text, c.Modifiers);
    EXPECT_EQ(log.Keys(), c.Expected) << c.Key << " " << c.Text.toStdString();
  }

  // Lower and upper case give the same code; a held key repeats as key-downs only.
  log.Lines.clear();
  QTest::keyClick(&box, 'z');
  // The last argument marks this release as an auto-repeat; it adds no key-up, so the one "keyup
  // 90 0" comes from keyClick. 'z' and 'Z' share code 90.
  QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, "z", true);
  QApplication::sendEvent(&box, &repeatUp);
  EXPECT_EQ(log.Keys(), (std::vector<std::string>{"keydown 90 0", "keypress 122", "keyup 90 0"}));
}

TEST(QtPaintBox, VirtualKeyTable) {
  const struct {
    int Key;
    std::uint16_t Code;
  } cases[] = {{Qt::Key_A, 65},      {Qt::Key_Z, 90},        {Qt::Key_0, 48},     {Qt::Key_9, 57},
               {Qt::Key_Escape, 27}, {Qt::Key_Enter, 13},    {Qt::Key_Backspace, 8}, {Qt::Key_Up, 38},
               {Qt::Key_Right, 39},  {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},
               {Qt::Key_Home, 36},   {Qt::Key_Insert, 45},   {Qt::Key_F1, 112},   {Qt::Key_F12, 123},
               {Qt::Key_Shift, 16},  {Qt::Key_Control, 17},  {Qt::Key_Alt, 18},   {Qt::Key_VolumeUp, 0}};
  // Key_VolumeUp has no code and gives 0.
  for (const auto& c : cases) EXPECT_EQ(TQtPaintBox::VirtualKeyFromQt(c.Key), c.Code) << c.Key;
  // With the keypad modifier the digits become 96 to 105, while the keypad's arrow keys keep their
  // usual codes, Left staying 37.
  EXPECT_EQ(TQtPaintBox::VirtualKeyFromQt(Qt::Key_0, Qt::KeypadModifier), 96);
  EXPECT_EQ(TQtPaintBox::VirtualKeyFromQt(Qt::Key_9, Qt::KeypadModifier), 105);
  EXPECT_EQ(TQtPaintBox::VirtualKeyFromQt(Qt::Key_Left, Qt::KeypadModifier), 37);
}

TEST(QtPaintBox, SwallowedAndUnknownKeys) {
  TKeyParent parent;
  parent.resize(60, 60);
  auto* box = new TQtPaintBox(&parent);
  box->resize(50, 50);
  TEventLog log;
  log.Attach(*box);
  ASSERT_TRUE(ShowAndWait(parent));
  box->setFocus();

  // Set to 0 by the handler: taken; the character still follows, as on Windows.
  log.SwallowKey = 'Q';
  // 'Q' is code 81.
  QTest::keyClick(box, Qt::Key_Q);
  // The key-down was taken, so the parent saw nothing, yet the character 'q', 113, still came.
  EXPECT_EQ(log.Keys(), (std::vector<std::string>{"keydown 81 0", "keypress 113", "keyup 81 0"}));
  EXPECT_TRUE(parent.Keys.empty());
  // A key the game leaves alone, or has no code for, goes on to the window.
  log.Lines.clear();
  QTest::keyClick(box, Qt::Key_W);
  // W is left alone, and VolumeUp has no code and logs nothing; both reach the parent.
  QTest::keyClick(box, Qt::Key_VolumeUp);
  EXPECT_EQ(log.Keys(), (std::vector<std::string>{"keydown 87 0", "keypress 119", "keyup 87 0"}));
  EXPECT_EQ(parent.Keys, (std::vector<int>{Qt::Key_W, Qt::Key_VolumeUp}));

  // A handler that swallows the character.
  box->OnKeyPress = [](TObject*, char& Key) { Key = 0; };
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, "x");
  QApplication::sendEvent(box, &press);
  // Setting the character to 0 takes it: the event is accepted and the parent still holds only its
  // two keys.
  EXPECT_TRUE(press.isAccepted());
  EXPECT_EQ(parent.Keys.size(), 2u);
}

TEST(QtPaintBox, AHandlerMayDestroyTheBox) {
  auto* box = new TQtPaintBox(nullptr);
  box->resize(20, 20);
  ASSERT_TRUE(ShowAndWait(*box));
  bool pressed = false;
  // The key-down handler deletes the box while the box is still handling the event.
  box->OnKeyDown = [&](TObject*, std::uint16_t&, TShiftState) { delete box; };
  box->OnKeyPress = [&](TObject*, char&) { pressed = true; };
  QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(box, &event);
  // The key-press handler is not reached once the box is gone.
  EXPECT_FALSE(pressed);
}

// --- Paint box: statistics -----------------------------------------------------------------------------

TEST(QtPaintBox, StatsLinesOnEveryRepaint) {
  // The variable's outside value, restored at the end.
  const QByteArray outside = qgetenv("TESSELLON_STATS");
  // The first frame is reported once per process, so an earlier test may already have done it; the
  // expectation below depends on this.
  const bool countedBefore = TQtPaintBox::FirstFrameReported();
  TQtPaintBox box(nullptr);
  box.resize(20, 20);
  box.Buffer().SetSize(20, 20);
  ASSERT_TRUE(ShowAndWait(box));
  PumpEvents(20);
  // Stats lines are written only while this variable enables them; standard error is captured to
  // read them.
  qputenv("TESSELLON_STATS", "1");
  ::testing::internal::CaptureStderr();
  // The noted paint time is printed with two decimals, 12.345 as 12.35, on the next repaint only;
  // the repaint after it prints 0.00.
  box.NotePaintTime(12.345);
  box.repaint();
  box.repaint();
  const std::string output = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("repaint paint=12.35 show="), std::string::npos) << output;
  EXPECT_NE(output.find("repaint paint=0.00 show="), std::string::npos) << output;
  // Once per process.
  if (!countedBefore) {
    EXPECT_NE(output.find("first-frame "), std::string::npos) << output;
    // The first and last match are at the same place, so the line appears exactly once.
    EXPECT_EQ(output.find("first-frame "), output.rfind("first-frame ")) << output;
  } else {
    EXPECT_EQ(output.find("first-frame "), std::string::npos) << output;
  }
  EXPECT_TRUE(TQtPaintBox::FirstFrameReported());

  // "0" turns the stats off: StatsEnabled reads false and a repaint prints nothing.
  qputenv("TESSELLON_STATS", "0");
  EXPECT_FALSE(StatsEnabled());
  ::testing::internal::CaptureStderr();
  box.repaint();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  if (outside.isNull())
    qunsetenv("TESSELLON_STATS");
  else
    qputenv("TESSELLON_STATS", outside);
}

TEST(QtPlatformTiming, MillisecondsSinceProcessStart) {
  const double first = MillisecondsSinceProcessStart();
  // Positive and below one day in milliseconds; after at least 5 ms of pumping it has grown by 4
  // or more, allowing 1 ms of slack.
  EXPECT_GT(first, 0.0);
  EXPECT_LT(first, 24.0 * 3600 * 1000);
  PumpEvents(5);
  EXPECT_GE(MillisecondsSinceProcessStart(), first + 4.0);
}

// --- Main thread ---------------------------------------------------------------------------------------

TEST(QtMainThread, WorkersRunTheirCallsOnTheGuiThread) {
  TQtMainThread hand;
  EXPECT_TRUE(hand.IsMainThread());
  const std::thread::id gui = std::this_thread::get_id();
  // ranOnGui counts calls that ran on the GUI thread, finished counts workers that got through all
  // three calls.
  std::atomic<int> ranOnGui{0}, finished{0};
  std::atomic<bool> workerSaysMain{true};
  QEventLoop loop;
  auto work = [&] {
    workerSaysMain = hand.IsMainThread();
    for (int i = 0; i < 3; ++i) {
      int seen = -1;
      // Synchronize blocks the worker until the GUI thread has run the call, so seen is set before
      // the check below; a call that returned early would leave it at -1.
      hand.Synchronize([&] {
        if (std::this_thread::get_id() == gui) ++ranOnGui;
        seen = i;
      });
      // Synchronize returns only once the call has run.
      if (seen != i) return;
    }
    // The second worker to finish quits the loop through a queued call, which runs on the loop's
    // own thread.
    if (++finished == 2) QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  };
  std::thread a(work), b(work);
  // Stops the loop after 10 seconds if a worker never finishes.
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  a.join();
  b.join();
  EXPECT_EQ(finished.load(), 2);
  // Two workers with three calls each.
  EXPECT_EQ(ranOnGui.load(), 6);
  EXPECT_FALSE(workerSaysMain.load());

  // On the GUI thread itself: at once.
  bool ran = false;
  hand.Synchronize([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(QtMainThread, CheckSynchronizeServesAWaitingWorkerWithoutTheEventLoop) {
  TQtMainThread hand;
  std::atomic<bool> ran{false}, done{false};
  std::thread worker([&] {
    hand.Synchronize([&] { ran = true; });
    done = true;
  });
  // The GUI thread waits for the worker (as when a timer is destroyed) without running its loop.
  while (hand.PendingCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The loop above busy-waits until the worker's call is queued. CheckSynchronize then runs it on
  // the GUI thread and returns true because there was a call to run; with the queue empty it
  // returns false.
  EXPECT_TRUE(hand.CheckSynchronize());
  worker.join();
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(done.load());
  EXPECT_FALSE(hand.CheckSynchronize());
  PumpEvents(10);  // the wake-up that was posted finds nothing to do

  // Not on the GUI thread: nothing.
  std::atomic<bool> fromWorker{true};
  // Called from another thread, it runs nothing and returns false.
  std::thread([&] { fromWorker = hand.CheckSynchronize(); }).join();
  EXPECT_FALSE(fromWorker.load());
}

// Records the message boxes asked for; a box may run something while it is "up".
struct TRecordingBox : IMessageBox {
  std::vector<std::string> Texts;
  std::function<void()> WhileShown;
  // Records the text, runs WhileShown if set, and answers mrOk.
  TModalResult Show(const std::string& Text, TMsgDlgType, TMsgDlgButtons) override {
    Texts.push_back(Text);
    if (WhileShown) WhileShown();
    return TModalResult::mrOk;
  }
};

TEST(QtMainThread, AThrowingCallReleasesItsWorkerAndIsShown) {
  TRecordingBox box;
  IMessageBox* previous = SetMessageBox(&box);
  TQtMainThread hand;
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    // The exception's message is what appears in the box, and the worker returns from Synchronize
    // all the same.
    hand.Synchronize([] { throw std::runtime_error("picture gone"); });
    returned = true;
  });
  EXPECT_TRUE(WaitUntil([&] { return returned.load(); }));
  worker.join();
  // The box comes up after the worker has been released, so its text is waited for separately.
  EXPECT_TRUE(WaitUntil([&] { return !box.Texts.empty(); }));
  EXPECT_EQ(box.Texts, std::vector<std::string>{"picture gone"});
  SetMessageBox(previous);
}

TEST(QtPlatform, ErrorsNothingHandledAreShownOnceAndTheProgramGoesOn) {
  TRecordingBox box;
  IMessageBox* previous = SetMessageBox(&box);
  // An error inside the box's own loop goes to standard error, not into a second box.
  box.WhileShown = [] { RunGuarded([]() -> bool { throw std::runtime_error("second"); }); };
  ::testing::internal::CaptureStderr();
  // RunGuarded returns false when the function throws, after showing its message once.
  EXPECT_FALSE(RunGuarded([]() -> bool { throw std::runtime_error("first"); }));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(box.Texts, std::vector<std::string>{"first"});
  // The nested error, thrown while the first box is up, appears only on standard error.
  EXPECT_NE(err.find("second"), std::string::npos);
  // A function that succeeds has its own result passed through.
  EXPECT_TRUE(RunGuarded([] { return true; }));
  SetMessageBox(previous);
}

TEST(QtMainThread, DestroyingItReleasesWaitingWorkers) {
  auto hand = std::make_unique<TQtMainThread>();
  std::atomic<bool> ran{false}, returned{false};
  std::thread worker([&] {
    hand->Synchronize([&] { ran = true; });
    returned = true;
  });
  while (hand->PendingCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Destroyed with a call queued, it releases the worker without running that call.
  hand.reset();
  worker.join();
  EXPECT_TRUE(returned.load());
  EXPECT_FALSE(ran.load());
  PumpEvents(10);  // the posted wake-up went with it
}

// --- Text --------------------------------------------------------------------------------------------

TEST(QtTextRasteriser, DrawsCrispTextInsideItsBox) {
  TQtTextRasteriser text;
  TVnFont font;
  font.Height = 16;
  font.Color = Color32(0, 0, 0);
  const int width = text.TextWidth("Hello", font);
  const int height = text.TextHeight("Hello", font);
  EXPECT_GT(width, 10);
  // A 16-pixel font gives a line height between 14 and 24.
  EXPECT_GE(height, 14);
  EXPECT_LE(height, 24);
  EXPECT_GT(text.TextWidth("Hello, world", font), width);
  // Empty text is 0 wide; bold text is at least as wide as regular.
  EXPECT_EQ(text.TextWidth("", font), 0);
  TVnFont bold = font;
  bold.Style = fsBold;
  EXPECT_GE(text.TextWidth("Hello", bold), width);

  // Over opaque white and over transparent pixels: only the text's own colour appears, inside its box.
  for (const TColor32 background : {Color32(255, 255, 255), TColor32(0)}) {
    Bitmap32 target(80, 30);
    target.Clear(background);
    text.TextOut(target, 4, 3, "Hello", font);
    int changed = 0;
    for (int y = 0; y < target.Height(); ++y) {
      for (int x = 0; x < target.Width(); ++x) {
        const TColor32 p = target.Pixel(x, y);
        if (p == background) continue;
        ++changed;
        // Every changed pixel is exactly the font colour, with no blended edge pixels.
        EXPECT_EQ(p, font.Color) << x << "," << y;
        // Two pixels are allowed beyond the measured width, so x runs from 4 to 4 + width + 1.
        EXPECT_TRUE(x >= 4 && x < 4 + width + 2 && y >= 3 && y < 3 + height) << x << "," << y;
      }
    }
    EXPECT_GT(changed, 20);
  }

  // The colour's alpha is the text's opacity, also over transparent pixels (kept unpremultiplied).
  Bitmap32 clear(80, 30);
  // Half-opaque red.
  font.Color = Color32(255, 0, 0, 128);
  text.TextOut(clear, 4, 3, "Hello", font);
  int seen = 0;
  for (int y = 0; y < clear.Height(); ++y) {
    for (int x = 0; x < clear.Width(); ++x) {
      const TColor32 p = clear.Pixel(x, y);
      if (p == 0) continue;
      ++seen;
      // Alpha within 1 of 128, and the colour bits stay pure red instead of being scaled by the
      // alpha.
      EXPECT_NEAR(AlphaComponent(p), 128, 1);
      EXPECT_EQ(p & 0xFFFFFFu, 0xFF0000u) << std::hex << p;
    }
  }
  EXPECT_GT(seen, 20);

  // Windows-1252 text and clipping at the edges.
  Bitmap32 small(6, 6);
  // Text partly off the top-left, text wholly outside, and text on an empty bitmap; the test only
  // requires these calls to return.
  text.TextOut(small, -3, -5, "\xE9\x80", font);
  text.TextOut(small, 100, 100, "far away", font);
  Bitmap32 empty;
  text.TextOut(empty, 0, 0, "x", font);
  // A single Windows-1252 byte is measured as a character with width.
  EXPECT_GT(text.TextWidth("\xE9", font), 0);
}

TEST(QtTextRasteriser, SansMeansTheApplicationFont) {
  TVnFont font;
  font.Size = 12;
  font.Style = fsItalic | fsUnderline | fsStrikeOut;
  QFont q = TQtTextRasteriser::QtFont(font);
  // With no name the family is the application's font, and the size comes from PixelHeight as a
  // pixel size.
  EXPECT_EQ(q.family(), QApplication::font().family());
  EXPECT_EQ(q.pixelSize(), font.PixelHeight());
  EXPECT_TRUE(q.italic() && q.underline() && q.strikeOut());
  EXPECT_FALSE(q.bold());
  // Antialiasing is off, which keeps text pixels to the single font colour checked in the test
  // above.
  EXPECT_EQ(q.styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
  font.Name = "";
  EXPECT_EQ(TQtTextRasteriser::QtFont(font).family(), QApplication::font().family());
  // A named family is passed through as given.
  font.Name = "DejaVu Serif";
  EXPECT_EQ(TQtTextRasteriser::QtFont(font).family(), "DejaVu Serif");
}

// --- Message box ----------------------------------------------------------------------------------

TEST(QtMessageBox, AnswersComeFromTheModalHandler) {
  TQtMessageBox boxes;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  int answer = QMessageBox::Yes;
  // The handler stands in for the dialog's own loop: it records what the box was built with and
  // returns the chosen button as the result.
  const TModalHandler previous = SetModalHandler([&](QDialog& Dialog) {
    auto* box = qobject_cast<QMessageBox*>(&Dialog);
    if (!box) return int(QDialog::Rejected);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->standardButtons();
    return answer;
  });

  // The text arrives in Windows-1252 and is shown as Unicode; a confirmation gets the title
  // "Confirm", a question icon and Yes and No.
  EXPECT_EQ(boxes.Show("D\xE9j\xE0 vu?", TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo), TModalResult::mrYes);
  EXPECT_EQ(title, "Confirm");
  EXPECT_EQ(text, QString::fromUtf8("D\u00e9j\u00e0 vu?"));
  EXPECT_EQ(icon, QMessageBox::Question);
  EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
  answer = QMessageBox::No;
  EXPECT_EQ(boxes.Show("Sure?", TMsgDlgType::mtWarning, TMsgDlgButtons::mbYesNo), TModalResult::mrNo);
  EXPECT_EQ(title, "Warning");
  answer = QDialog::Rejected;
  // A rejected dialog, as from closing it, counts as No.
  EXPECT_EQ(boxes.Show("Sure?", TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo), TModalResult::mrNo);

  answer = QMessageBox::Ok;
  EXPECT_EQ(boxes.Show("Broken", TMsgDlgType::mtError, TMsgDlgButtons::mbOK), TModalResult::mrOk);
  EXPECT_EQ(title, "Error");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_EQ(boxes.Show("Note", TMsgDlgType::mtInformation, TMsgDlgButtons::mbOK), TModalResult::mrOk);
  EXPECT_EQ(title, "Information");

  // A handler that clicks a button like a person.
  SetModalHandler([](QDialog& Dialog) {
    auto& box = static_cast<QMessageBox&>(Dialog);
    box.button(QMessageBox::Yes)->click();
    return 0;
  });
  EXPECT_EQ(boxes.Show("Click?", TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo), TModalResult::mrYes);

  // From a worker: shown on the GUI thread, the answer handed back.
  TQtMainThread hand;
  // Installed so the worker's Show can hand the box to this thread; restored at the end.
  IMainThread* before = SetMainThread(&hand);
  std::atomic<bool> onGui{false}, done{false};
  const std::thread::id gui = std::this_thread::get_id();
  SetModalHandler([&](QDialog&) {
    onGui = std::this_thread::get_id() == gui;
    return int(QMessageBox::Yes);
  });
  TModalResult fromWorker = TModalResult::mrNo;
  // The worker blocks in Show until the box has been answered on the GUI thread.
  std::thread worker([&] {
    fromWorker = boxes.Show("From a worker?", TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo);
    done = true;
  });
  EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(fromWorker, TModalResult::mrYes);
  EXPECT_TRUE(onGui.load());
  SetMainThread(before);
  SetModalHandler(previous);
}

// --- Clipboard -------------------------------------------------------------------------------------

TEST(QtClipboard, RoundTripOfTheGamesFormat) {
  TQtClipboard clipboard;
  // Bytes including 0 and 255, kept as raw bytes through the round trip.
  const std::vector<std::uint8_t> data{'P', 'R', 'J', 0, 1, 255, 0};
  ASSERT_TRUE(clipboard.SetData("PelmarinePRJX", data));
  EXPECT_TRUE(clipboard.HasFormat("PelmarinePRJX"));
  EXPECT_EQ(clipboard.GetData("PelmarinePRJX"), data);
  EXPECT_FALSE(clipboard.HasFormat("text/plain"));
  EXPECT_TRUE(clipboard.GetData("text/plain").empty());
  // Setting replaces everything that was there.
  ASSERT_TRUE(clipboard.SetData("text/plain", {'h', 'i'}));
  EXPECT_FALSE(clipboard.HasFormat("PelmarinePRJX"));
  // Plain text set this way reads back as the clipboard's text.
  EXPECT_EQ(QApplication::clipboard()->text(), "hi");
  // An empty format name is refused.
  EXPECT_FALSE(clipboard.SetData("", data));
}

// --- Shell -------------------------------------------------------------------------------------------

TEST(QtShell, PassesTheTargetAsOneArgumentAndRefusesUnsafeOnes) {
  std::vector<QStringList> launched;
  // The launcher callback records the program and its arguments and starts nothing; its return
  // value becomes Open's result.
  TQtShell shell([&](const QString& Program, const QStringList& Arguments) {
    launched.push_back(QStringList{Program} + Arguments);
    return true;
  });
  // An empty target is refused before the launcher is called.
  EXPECT_FALSE(shell.Open("", TShowMode::smNormal));
  EXPECT_TRUE(launched.empty());

  // Spaces, a semicolon and a $ reach the launcher unchanged, in one argument.
  EXPECT_TRUE(shell.Open("/tmp/my file; rm -rf $HOME.txt", TShowMode::smHidden));
  EXPECT_TRUE(shell.Open("https://example.org/?a=1&b=2", TShowMode::smNormal));
  // A Windows-1252 byte and a UTF-8 sequence for the same letter both arrive as the same Unicode
  // name.
  EXPECT_TRUE(shell.Open("caf\xE9.html", TShowMode::smNormal));  // Windows-1252 from a project
  EXPECT_TRUE(shell.Open("caf\xC3\xA9.txt", TShowMode::smNormal));  // a UTF-8 file name
  // A target that starts with "-" and names no existing file is refused, and so is one with an
  // embedded zero byte.
  EXPECT_FALSE(shell.Open("--help", TShowMode::smNormal));
  EXPECT_FALSE(shell.Open(std::string("a\0b", 3), TShowMode::smNormal));
  const std::vector<QStringList> expected{
      {"xdg-open", "/tmp/my file; rm -rf $HOME.txt"},
      {"xdg-open", "https://example.org/?a=1&b=2"},
      {"xdg-open", QString::fromUtf8("caf\u00e9.html")},
      {"xdg-open", QString::fromUtf8("caf\u00e9.txt")},
  };
  EXPECT_EQ(launched, expected);

  // A relative file whose name starts with '-' is passed so it cannot be read as an option.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  QFile file("-notes.txt");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  launched.clear();
  // The existing file is passed as "./-notes.txt"; "-other.txt" does not exist and is refused.
  EXPECT_TRUE(shell.Open("-notes.txt", TShowMode::smNormal));
  EXPECT_FALSE(shell.Open("-other.txt", TShowMode::smNormal));
  // The working directory is restored before the temporary folder is removed.
  QDir::setCurrent(before);
  EXPECT_EQ(launched, (std::vector<QStringList>{{"xdg-open", "./-notes.txt"}}));

  TQtShell failing([](const QString&, const QStringList&) { return false; });
  // A launch that fails makes Open fail.
  EXPECT_FALSE(failing.Open("/tmp/x", TShowMode::smNormal));
}

// --- Text conversion and the guard -------------------------------------------------------------------

TEST(QtPlatform, Windows1252Conversion) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // Every byte value from 0 to 255 survives a round trip through Unicode.
  EXPECT_EQ(ToCp1252(FromCp1252(all)), all);
  // 0x80 is the euro sign, 0x9F is Ÿ and 0xE9 is é.
  EXPECT_EQ(FromCp1252("\x80\x9F\xE9").toStdU32String(), std::u32string(U"\u20ac\u0178\u00e9"));
  // A character outside the code page becomes "?", and one outside the BMP, a surrogate pair in
  // UTF-16, becomes a single "?".
  EXPECT_EQ(ToCp1252(QString::fromUtf8("\u0436\U0001F600!")), std::string("?") + "?!");
  EXPECT_EQ(ToCp1252(QString()), "");
  // The caller learns what was lost, also of text that is not even valid UTF-16.
  std::size_t replaced = 99;
  EXPECT_EQ(ToCp1252(QString::fromUtf8("\u0436\U0001F600!\u00e9"), &replaced), std::string("?") + "?!\xE9");
  // Two replaced characters, counted as characters and not as UTF-16 units, with é kept as 0xE9.
  EXPECT_EQ(replaced, 2u);
  const QChar unpaired[] = {QChar(char16_t(0xD800)), QChar(u'a'), QChar(char16_t(0xDC00))};
  // Each unpaired surrogate is replaced on its own.
  EXPECT_EQ(ToCp1252(QString(unpaired, 3), &replaced), "?a?");
  EXPECT_EQ(replaced, 2u);
  EXPECT_EQ(ToCp1252(QStringLiteral("why?"), &replaced), "why?");
  // A "?" already in the text is not counted as a replacement.
  EXPECT_EQ(replaced, 0u);
}

TEST(QtPlatform, InstallsEverythingAndRestoresThePrevious) {
  IMainThread* mainBefore = &MainThread();
  ITextRasteriser* textBefore = &TextRasteriser();
  IMessageBox* boxBefore = &MessageBox();
  IClipboard* clipBefore = &Clipboard();
  IShell* shellBefore = &Shell();
  {
    // Constructing the platform installs the Qt version of each service and of the paint-box
    // factory; leaving the block restores what was there.
    TQtPlatform platform;
    EXPECT_NE(dynamic_cast<TQtMainThread*>(&MainThread()), nullptr);
    EXPECT_NE(dynamic_cast<TQtTextRasteriser*>(&TextRasteriser()), nullptr);
    EXPECT_NE(dynamic_cast<TQtMessageBox*>(&MessageBox()), nullptr);
    EXPECT_NE(dynamic_cast<TQtClipboard*>(&Clipboard()), nullptr);
    EXPECT_NE(dynamic_cast<TQtShell*>(&Shell()), nullptr);
    QWidget parent;
    std::unique_ptr<IPaintBox> box = CreatePaintBox(&parent);
    auto* widget = dynamic_cast<TQtPaintBox*>(box.get());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), &parent);
    box.reset();  // before its parent, as the engine frees its control before the window goes
    std::unique_ptr<IPaintBox> loose = CreatePaintBox(nullptr);
    ASSERT_NE(dynamic_cast<TQtPaintBox*>(loose.get()), nullptr);
    EXPECT_EQ(dynamic_cast<TQtPaintBox*>(loose.get())->parentWidget(), nullptr);
  }
  EXPECT_EQ(&MainThread(), mainBefore);
  EXPECT_EQ(&TextRasteriser(), textBefore);
  EXPECT_EQ(&MessageBox(), boxBefore);
  EXPECT_EQ(&Clipboard(), clipBefore);
  EXPECT_EQ(&Shell(), shellBefore);
  // Outside a platform the factory makes headless paint boxes.
  EXPECT_NE(dynamic_cast<THeadlessPaintBox*>(CreatePaintBox(nullptr).get()), nullptr);
}
