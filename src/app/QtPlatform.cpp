// The Qt platform pieces other than the paint box: main-thread hand-over, text, message boxes,
// clipboard, shell open, text conversion, start-up timing, and the guard that installs them.
#include "app/QtPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStringDecoder>
#include <QThread>

#include "app/ModalHost.h"
#include "core/Blend.h"
#include "core/Windows1252.h"

namespace tessellon::app {

// --- Timing and statistics ------------------------------------------------------------------------

namespace {

double BootClockMs() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The process's start in CLOCK_BOOTTIME milliseconds (field 22 of /proc/self/stat, in clock ticks
// since boot); negative when it cannot be read.
double ProcessStartBootMs() {
  std::ifstream file("/proc/self/stat");
  std::string line;
  if (!file || !std::getline(file, line)) return -1.0;
  // Field 2 is the command name in brackets and may hold spaces or brackets itself.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return -1.0;
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  for (int index = 3; index <= 22; ++index) {
    if (!(rest >> field)) return -1.0;
  }
  const long ticks = sysconf(_SC_CLK_TCK);
  if (ticks <= 0) return -1.0;
  char* end = nullptr;
  const unsigned long long start = std::strtoull(field.c_str(), &end, 10);
  if (end == field.c_str() || *end != '\0') return -1.0;
  return static_cast<double>(start) * 1000.0 / static_cast<double>(ticks);
}

}  // namespace

double MillisecondsSinceProcessStart() {
  static const double startBootMs = ProcessStartBootMs();
  static const auto firstCall = std::chrono::steady_clock::now();
  if (startBootMs >= 0.0) {
    const double elapsed = BootClockMs() - startBootMs;
    if (elapsed >= 0.0) return elapsed;
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - firstCall).count();
}

bool StatsEnabled() {
  const char* value = std::getenv("TESSELLON_STATS");
  return value && std::string(value) == "1";
}

void PrintProcessStats(const char* Prefix) {
  std::ifstream file("/proc/self/status");
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string key;
    long value = 0;
    if (!(fields >> key >> value)) continue;
    if (key == "VmRSS:") std::fprintf(stderr, "%s-rss-kb %ld\n", Prefix, value);
    else if (key == "RssAnon:") std::fprintf(stderr, "%s-rss-anon-kb %ld\n", Prefix, value);
    else if (key == "RssFile:") std::fprintf(stderr, "%s-rss-file-kb %ld\n", Prefix, value);
    else if (key == "RssShmem:") std::fprintf(stderr, "%s-rss-shmem-kb %ld\n", Prefix, value);
    else if (key == "Threads:") std::fprintf(stderr, "%s-threads %ld\n", Prefix, value);
  }
  // CPU time and faults of all threads so far: unlike the wall clock, they hardly move when the
  // machine is busy with something else.
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0) {
    const auto ms = [](const timeval& T) { return double(T.tv_sec) * 1000.0 + double(T.tv_usec) / 1000.0; };
    std::fprintf(stderr, "%s-cpu-ms %.1f\n", Prefix, ms(usage.ru_utime) + ms(usage.ru_stime));
    std::fprintf(stderr, "%s-faults %ld\n", Prefix, usage.ru_minflt + usage.ru_majflt);
  }
}

// --- Windows-1252 ---------------------------------------------------------------------------------

QString FromCp1252(const std::string& Text) {
  const std::string utf8 = Cp1252ToUtf8(Text);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString KeepCp1252(const QString& Text, QString* Dropped) {
  QString kept;
  if (Dropped) Dropped->clear();
  for (const char32_t c : Text.toUcs4()) {
    const QString one = QString::fromUcs4(&c, 1);
    std::size_t replaced = 0;
    ToCp1252(one, &replaced);
    if (replaced == 0 && c != 0) kept += one;
    else if (Dropped) *Dropped += one;
  }
  return kept;
}

std::string ToCp1252(const QString& Text, std::size_t* Replaced) {
  TCp1252Text converted = Utf8ToCp1252(Text.toUtf8().toStdString());
  if (Replaced) {
    *Replaced = converted.Replaced;
    // toUtf8 has already written a '?' for each unpaired surrogate.
    if (!Text.isValidUtf16()) {
      for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i].isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) ++i;
        else if (Text[i].isSurrogate()) ++*Replaced;
      }
    }
  }
  return std::move(converted.Bytes);
}

// --- Main thread ----------------------------------------------------------------------------------

TQtMainThread::TQtMainThread() : FMainId(std::this_thread::get_id()), FWaker(std::make_unique<QObject>()) {}

TQtMainThread::~TQtMainThread() {
  std::deque<std::shared_ptr<TSyncRequest>> left;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FClosed = true;
    left.swap(FQueue);
  }
  for (auto& request : left) request->Release();
  // Wake-ups still posted to the waker are dropped with it.
  FWaker.reset();
}

bool TQtMainThread::IsMainThread() const { return std::this_thread::get_id() == FMainId; }

void TQtMainThread::Synchronize(const std::function<void()>& Fn) {
  if (IsMainThread()) {
    Fn();
    return;
  }
  auto request = std::make_shared<TSyncRequest>();
  request->Fn = Fn;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FClosed) return;
    FQueue.push_back(request);
    // Under the lock, so the waker cannot be destroyed while the wake-up is posted.
    QMetaObject::invokeMethod(
        FWaker.get(), [this] { CheckSynchronize(); }, Qt::QueuedConnection);
  }
  request->Wait();
}

bool TQtMainThread::CheckSynchronize() {
  if (!IsMainThread()) return false;
  // Only what waits now: a call queued while these run is served by its own wake-up.
  std::size_t count;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    count = FQueue.size();
  }
  bool ran = false;
  for (std::size_t i = 0; i < count; ++i) {
    std::shared_ptr<TSyncRequest> request;
    {
      std::lock_guard<std::mutex> lock(FMutex);
      if (FQueue.empty()) break;
      request = std::move(FQueue.front());
      FQueue.pop_front();
    }
    std::string failure;
    try {
      request->Fn();
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "Unknown error";
    }
    request->Release();
    // Shown once the worker is released and this round is over: the box runs its own loop.
    if (!failure.empty())
      QMetaObject::invokeMethod(FWaker.get(), [failure] { ShowUnhandledError(failure); }, Qt::QueuedConnection);
    ran = true;
  }
  return ran;
}

std::size_t TQtMainThread::PendingCount() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FQueue.size();
}

// --- Errors nothing else handled ------------------------------------------------------------------

void ShowUnhandledError(const std::string& Text) {
  static bool showing = false;
  if (showing || !qApp) {
    std::fprintf(stderr, "Error: %s\n", Text.c_str());
    return;
  }
  showing = true;
  try {
    MessageDlg(Text, TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
  } catch (...) {
    std::fprintf(stderr, "Error: %s\n", Text.c_str());
  }
  showing = false;
}

bool RunGuarded(const std::function<bool()>& Fn) {
  try {
    return Fn();
  } catch (const std::exception& e) {
    ShowUnhandledError(e.what());
  } catch (...) {
    ShowUnhandledError("Unknown error");
  }
  return false;
}

bool TGameApplication::notify(QObject* Receiver, QEvent* Event) {
  return RunGuarded([&] { return QApplication::notify(Receiver, Event); });
}

// --- Text rasteriser ------------------------------------------------------------------------------

struct TQtTextRasteriser::TImpl {
  // The last font and its metrics: the game asks for the same font many times in a row.
  std::mutex Mutex;
  bool Have = false;
  TVnFont Key;
  QFont Font;
  std::unique_ptr<QFontMetrics> Metrics;

  void Prepare(const TVnFont& Wanted) {
    if (Have && Key.Name == Wanted.Name && Key.Style == Wanted.Style && Key.PixelHeight() == Wanted.PixelHeight())
      return;
    Key = Wanted;
    Font = QtFont(Wanted);
    Metrics = std::make_unique<QFontMetrics>(Font);
    Have = true;
  }
};

TQtTextRasteriser::TQtTextRasteriser() : FImpl(std::make_unique<TImpl>()) {}
TQtTextRasteriser::~TQtTextRasteriser() = default;

QFont TQtTextRasteriser::QtFont(const TVnFont& Font) {
  QFont font;
  const QString family = FromCp1252(Font.Name);
  font.setFamily(family.isEmpty() || family == QLatin1String("Sans") ? QApplication::font().family() : family);
  font.setPixelSize(Font.PixelHeight());
  font.setBold((Font.Style & fsBold) != 0);
  font.setItalic((Font.Style & fsItalic) != 0);
  font.setUnderline((Font.Style & fsUnderline) != 0);
  font.setStrikeOut((Font.Style & fsStrikeOut) != 0);
  // Crisp pixels, as the game's layouts were made for.
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

void TQtTextRasteriser::TextOut(Bitmap32& Target, int X, int Y, const std::string& Text, const TVnFont& Font) {
  if (Target.Empty() || Text.empty() || AlphaComponent(Font.Color) == 0) return;
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  FImpl->Prepare(Font);
  const QFontMetrics& metrics = *FImpl->Metrics;
  const QString text = FromCp1252(Text);
  // The pixels the text may touch, relative to (X, Y): the line box, the glyphs' ink (italics lean
  // out of it) and a margin for the underline.
  const QRect ink = metrics.boundingRect(text).translated(0, metrics.ascent());
  const QRect box = QRect(0, 0, metrics.horizontalAdvance(text), metrics.height()).united(ink).adjusted(-1, -1, 1, 2);
  const QRect area = box.translated(X, Y).intersected(QRect(0, 0, Target.Width(), Target.Height()));
  if (area.isEmpty()) return;
  // Qt's glyph blending onto a non-premultiplied image stores premultiplied colours where the
  // target is not opaque, so Qt only draws the coverage; the colour is laid over with the one
  // blend of the bitmaps.
  QImage coverage(area.size(), QImage::Format_Alpha8);
  coverage.fill(0);
  {
    QPainter painter(&coverage);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(FImpl->Font);
    painter.setPen(QColor(0, 0, 0, 255));
    painter.drawText(QPoint(X - area.left(), Y - area.top() + metrics.ascent()), text);
  }
  for (int row = 0; row < area.height(); ++row) {
    const uchar* cover = coverage.constScanLine(row);
    TColor32* pixels = Target.ScanLine(area.top() + row) + area.left();
    for (int column = 0; column < area.width(); ++column) {
      if (cover[column] != 0) pixels[column] = BlendPixel(Font.Color, pixels[column], cover[column]);
    }
  }
}

int TQtTextRasteriser::TextWidth(const std::string& Text, const TVnFont& Font) {
  if (Text.empty()) return 0;
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  FImpl->Prepare(Font);
  return FImpl->Metrics->horizontalAdvance(FromCp1252(Text));
}

int TQtTextRasteriser::TextHeight(const std::string&, const TVnFont& Font) {
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  FImpl->Prepare(Font);
  return FImpl->Metrics->height();
}

// --- Message box ----------------------------------------------------------------------------------

TModalResult TQtMessageBox::Show(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons) {
  // Widgets live on the GUI thread only: a worker's message is shown from there.
  if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread()) {
    TModalResult result = Buttons == TMsgDlgButtons::mbYesNo ? TModalResult::mrNo : TModalResult::mrOk;
    MainThread().Synchronize([&] { result = Show(Text, Kind, Buttons); });
    return result;
  }
  QMessageBox::Icon icon = QMessageBox::Information;
  QString title;
  switch (Kind) {
    case TMsgDlgType::mtError: icon = QMessageBox::Critical; title = QStringLiteral("Error"); break;
    case TMsgDlgType::mtInformation: icon = QMessageBox::Information; title = QStringLiteral("Information"); break;
    case TMsgDlgType::mtWarning: icon = QMessageBox::Warning; title = QStringLiteral("Warning"); break;
    case TMsgDlgType::mtConfirmation: icon = QMessageBox::Question; title = QStringLiteral("Confirm"); break;
  }
  const bool yesNo = Buttons == TMsgDlgButtons::mbYesNo;
  // A child of the active window: Qt centres it there, and window-modal blocks only that window.
  QWidget* parent = QApplication::activeWindow();
  QMessageBox box(icon, title, FromCp1252(Text),
                  yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::StandardButtons(QMessageBox::Ok), parent);
  box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  if (yesNo) {
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  }
  const int code = ExecModal(box);
  if (!yesNo) return TModalResult::mrOk;
  // A clicked button says it best; otherwise the code the dialog ended with.
  if (QAbstractButton* clicked = box.clickedButton()) {
    return box.standardButton(clicked) == QMessageBox::Yes ? TModalResult::mrYes : TModalResult::mrNo;
  }
  return code == QMessageBox::Yes || code == QDialog::Accepted ? TModalResult::mrYes : TModalResult::mrNo;
}

// --- Clipboard ------------------------------------------------------------------------------------

bool TQtClipboard::HasFormat(const std::string& Format) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasFormat(QString::fromStdString(Format));
}

std::vector<std::uint8_t> TQtClipboard::GetData(const std::string& Format) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return {};
  const QByteArray bytes = data->data(QString::fromStdString(Format));
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

bool TQtClipboard::SetData(const std::string& Format, const std::vector<std::uint8_t>& Data) {
  if (Format.empty()) return false;
  auto mime = std::make_unique<QMimeData>();
  mime->setData(QString::fromStdString(Format),
                QByteArray(reinterpret_cast<const char*>(Data.data()), static_cast<qsizetype>(Data.size())));
  // The clipboard takes the QMimeData over.
  QGuiApplication::clipboard()->setMimeData(mime.release());
  return true;
}

// --- Shell ----------------------------------------------------------------------------------------

namespace {

bool StartDetached(const QString& Program, const QStringList& Arguments) {
  return QProcess::startDetached(Program, Arguments);
}

// Targets are file names (UTF-8 on this system) or text from the game's files (Windows-1252).
QString TargetText(const std::string& Target) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(QByteArrayView(Target.data(), static_cast<qsizetype>(Target.size())));
  if (!utf8.hasError()) return text;
  return FromCp1252(Target);
}

}  // namespace

TQtShell::TQtShell() : FLauncher(StartDetached) {}

TQtShell::TQtShell(TLauncher Launcher) : FLauncher(std::move(Launcher)) {}

QString TQtShell::SafeArgument(const std::string& Target) {
  // A NUL would cut the argument short where the launcher hands it to the system.
  if (Target.empty() || Target.find('\0') != std::string::npos) return {};
  const QString text = TargetText(Target);
  if (!text.startsWith(QLatin1Char('-'))) return text;
  // xdg-open reads a leading '-' as an option: only an existing relative file is passed, as "./-x".
  const QString relative = QStringLiteral("./") + text;
  if (QFileInfo::exists(relative)) return relative;
  return {};
}

bool TQtShell::Open(const std::string& Target, TShowMode) {
  // Hidden or normal is the opened program's business on Linux; xdg-open has no such choice.
  const QString argument = SafeArgument(Target);
  if (argument.isEmpty() || !FLauncher) return false;
  return FLauncher(QStringLiteral("xdg-open"), QStringList{argument});
}

// --- The guard ------------------------------------------------------------------------------------

struct TQtPlatform::TImpl {
  TQtMainThread MainThread;
  TQtTextRasteriser Rasteriser;
  TQtMessageBox MessageBox;
  TQtClipboard Clipboard;
  TQtShell Shell;

  TPaintBoxFactory PreviousFactory;
  IMainThread* PreviousMainThread = nullptr;
  ITextRasteriser* PreviousRasteriser = nullptr;
  IMessageBox* PreviousMessageBox = nullptr;
  IClipboard* PreviousClipboard = nullptr;
  IShell* PreviousShell = nullptr;
};

TQtPlatform::TQtPlatform() : FImpl(std::make_unique<TImpl>()) {
  TImpl& d = *FImpl;
  d.PreviousFactory = SetPaintBoxFactory(
      [](void* Parent) -> std::unique_ptr<IPaintBox> { return std::make_unique<TQtPaintBox>(static_cast<QWidget*>(Parent)); });
  d.PreviousMainThread = SetMainThread(&d.MainThread);
  d.PreviousRasteriser = SetTextRasteriser(&d.Rasteriser);
  d.PreviousMessageBox = SetMessageBox(&d.MessageBox);
  d.PreviousClipboard = SetClipboard(&d.Clipboard);
  d.PreviousShell = SetShell(&d.Shell);
}

TQtPlatform::~TQtPlatform() {
  TImpl& d = *FImpl;
  SetShell(d.PreviousShell);
  SetClipboard(d.PreviousClipboard);
  SetMessageBox(d.PreviousMessageBox);
  SetTextRasteriser(d.PreviousRasteriser);
  SetMainThread(d.PreviousMainThread);
  SetPaintBoxFactory(std::move(d.PreviousFactory));
}

}  // namespace tessellon::app
