/*
 * Turns clicks on pages into script commands and fills page templates: HandleAction maps a link's
 * last path part to a command identifier and parameter, ApplyClick decides when that happens, the
 * placeholder lists and ReplaceText fill in scores and times, and ParsePageRequest, ResolvePath
 * and FitPageWindow name, locate and size the page window.
 */
#include "present/uHTML.h"

#include <cstdio>
#include <limits>

#include "data/THighScore.h"
#include "data/uScriptAction.h"
#include "data/uScriptCommands.h"
#include "services/uVnTemporaryFile.h"

namespace tessellon::html {

namespace {

struct TActionWord {
  std::string_view Text;
  std::int32_t ID;
};

// Compared whole and case-sensitively, first match from the top.
constexpr TActionWord kActionWords[] = {
    {"ACT_CLOSE", kActionClosePage},
    {"ACT_NONE", 0},
    {"ACT_EXIT_APP", cmd::kExit},
    {"ACT_EXIT_APP_NO_CONFIRM", cmd::kExitNoConfirm},
    {"ACT_ABOUT_DLG", cmd::kAbout},
    {"ACT_NEW_GAME", cmd::kNewGame},
    {"ACT_LOAD_GAME", cmd::kOpenSaved},
};
constexpr std::string_view kExecuteApp = "ACT_EXECUTE_APP";
constexpr std::string_view kPlayPrefix = "ACT_PLAY_";

}  // namespace

std::string_view LastPathPart(std::string_view Text) {
  const std::size_t slash = Text.rfind('/');
  return slash == std::string_view::npos ? Text : Text.substr(slash + 1);
}

bool HandleAction(std::string_view Text, std::string_view Target, TScriptItem& Script) {
  const std::string_view word = LastPathPart(Text);
  // Only the text after the last slash is compared, so "help/ACT_CLOSE" closes the page just as
  // "ACT_CLOSE" does.
  for (const TActionWord& w : kActionWords) {
    if (word == w.Text) {
      Script.SetID(w.ID);
      return true;
    }
  }
  if (word == kExecuteApp) {
    Script.SetID(cmd::kOpenNormal);
    Script.Parameter().Clear();
    Script.Parameter().AddText(Target);
    return true;
  }
  // The play prefix may sit anywhere in the word: "xACT_PLAY_3" plays picture 3, while
  // "ACT_PLAY_x" or "ACT_PLAY_-1" sets identifier 0 and leaves the parameter as it was.
  if (const std::size_t at = word.find(kPlayPrefix); at != std::string_view::npos) {
    const std::optional<std::int32_t> n = ParseInteger(word.substr(at + kPlayPrefix.size()));
    if (!n || *n == -1) {
      Script.SetID(0);
      return true;
    }
    Script.SetID(cmd::kPlayPicture);
    Script.Parameter().Clear();
    Script.Parameter().AddInteger(*n);
    return true;
  }
  // Any other text becomes cmd::kOpenHidden with the whole clicked text as its parameter, not just
  // its last path part.
  Script.SetID(cmd::kOpenHidden);
  Script.Parameter().Clear();
  Script.Parameter().AddText(Text);
  return true;
}

void ApplyClick(TClickKind Kind, std::string_view Text, std::string_view Target, bool HasEntryForm,
                TScriptItem& Script) {
  switch (Kind) {
    case TClickKind::Anchor:
    case TClickKind::Button: HandleAction(Text, Target, Script); break;
    case TClickKind::InputButton:
      // Without the entry form an input button leaves the script item unchanged.
      if (HasEntryForm) Script.SetID(kActionHighScoreEntry);
      break;
    case TClickKind::Other: break;
  }
}

std::string FormatClock(std::int32_t Seconds) {
  char buffer[48];
  const std::int64_t s = Seconds;
  // Example: 3725 seconds prints "01:02:05"; hours above 99 simply take more digits.
  std::snprintf(buffer, sizeof buffer, "%.2lld:%.2lld:%.2lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  return buffer;
}

std::vector<TPlaceholder> HighScorePlaceholders(const THighScore& HighScore, std::uint8_t Level) {
  std::vector<TPlaceholder> out;
  for (int k = 0; k < THighScore::kPlaces; ++k) {
    const THighScoreData e = HighScore.Entry(Level, k);
    // Each place pushes its name and then its time, so names and times alternate in the result.
    const bool empty = e.Time == -1;
    out.push_back({"HIGHSCORE_NAME_" + std::to_string(k), empty || e.Name.empty() ? " " : e.Name});
    out.push_back({"HIGHSCORE_TIME_" + std::to_string(k), empty ? " " : FormatClock(e.Time)});
  }
  return out;
}

std::vector<TPlaceholder> CurrentPlaceholders(std::int32_t TimerCount, std::string_view BitmapName,
                                              std::string_view PlayerName) {
  return {{"CURRENT_TIME", FormatClock(TimerCount)},
          {"CURRENT_BITMAP_NAME", std::string(BitmapName)},
          {"CURRENT_NAME", std::string(PlayerName)}};
}

std::string ReplaceText(std::string_view Text, std::string_view Placeholder, std::string_view Value) {
  if (Placeholder.empty()) return std::string(Text);
  std::string out;
  std::size_t from = 0;
  // Searching resumes in the source text after the match, so replacing "AB" by "AAB" in "AAB"
  // gives "AAAB" and stops.
  for (std::size_t at; (at = Text.find(Placeholder, from)) != std::string_view::npos;
       from = at + Placeholder.size()) {
    out.append(Text, from, at - from);
    out.append(Value);
  }
  out.append(Text, from);
  return out;
}

std::vector<std::string> SplitCommaList(std::string_view Text) {
  return TVnTemporaryFiles::FromCommaText(std::string(Text));
}

std::optional<std::int32_t> ParseInteger(std::string_view Text) {
  std::size_t p = 0;
  while (p < Text.size() && Text[p] == ' ') ++p;
  bool negative = false;
  if (p < Text.size() && (Text[p] == '-' || Text[p] == '+')) negative = Text[p++] == '-';
  if (p == Text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; p < Text.size(); ++p) {
    if (Text[p] < '0' || Text[p] > '9') return std::nullopt;
    value = value * 10 + (Text[p] - '0');
    // The magnitude may reach 2147483648 so that "-2147483648" parses; its positive form is
    // refused once the sign is applied, and stopping early keeps long digit strings from
    // overflowing the 64-bit sum.
    if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

TPageRequest ParsePageRequest(std::string_view Text) {
  const std::vector<std::string> items = SplitCommaList(Text);
  TPageRequest request;
  if (!items.empty()) request.Name = items[0];
  // With two or four items only the name is taken, and the size stays unset.
  if (items.size() == 3) {
    for (int i = 1; i <= 2; ++i) {
      const std::optional<std::int32_t> v = ParseInteger(items[static_cast<std::size_t>(i)]);
      if (!v) throw EConvertError("'" + items[static_cast<std::size_t>(i)] + "' is not a valid integer value");
      (i == 1 ? request.Width : request.Height) = *v;
    }
  }
  return request;
}

std::string ResolvePath(std::string_view Name, std::string_view BaseFolder) {
  // A name holding ":\" anywhere, not only after a drive letter, counts as absolute.
  if (Name.starts_with('/') || Name.find(":\\") != std::string_view::npos) return std::string(Name);
  return std::string(BaseFolder) + std::string(Name);
}

std::string EscapeHtml(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (char c : Text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string ErrorLoadingDocument(std::string_view Address) {
  return "<html><head><title>Error Loading</title></head><body>URL:<b>" + EscapeHtml(Address) +
         "</b> cannot be found.</body></html>";
}

TPageFit FitPageWindow(int ScrollWidth, int ScrollHeight, int WindowWidth, int WindowHeight, int ScreenWidth,
                       int ScreenHeight) {
  TPageFit fit{WindowWidth, WindowHeight, false, false};
  // Example: a 2000-wide page on a 1920 screen gets width 1920, a 700-wide page in a 600 window
  // gets 700, and a 500-wide page keeps the window's 600 and hides its horizontal scroll bar.
  if (ScrollWidth >= ScreenWidth) fit.Width = ScreenWidth;
  else if (fit.Width < ScrollWidth) fit.Width = ScrollWidth;
  if (ScrollHeight >= ScreenHeight) fit.Height = ScreenHeight;
  else if (fit.Height < ScrollHeight) fit.Height = ScrollHeight;
  fit.HideOverflowX = ScrollWidth < fit.Width;
  fit.HideOverflowY = ScrollHeight < fit.Height;
  return fit;
}

}  // namespace tessellon::html
