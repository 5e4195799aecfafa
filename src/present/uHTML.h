#pragma once
// What an HTML page means to the game, without the web engine: the action words its links and
// buttons stand for, the placeholder words replaced by live values, the page command's parameter,
// where a page lies, the document shown for a page that cannot be found and how the page window
// fits its content.
//
// Texts here are single-byte (the program's code page) except page addresses and page text,
// which the web view hands over as UTF-8; callers convert names at the edge.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Errors.h"

namespace tessellon {

class THighScore;
class TScriptItem;

// A text that should be an integer is not one.
class EConvertError : public EVnError {
public:
  using EVnError::EVnError;
};

namespace html {

// The identifier of "ACT_CLOSE": closes the page window instead of reaching the dispatcher.
constexpr std::int32_t kActionClosePage = -1;
// Set by a click on an input button of a page holding the high-score entry form.
constexpr std::int32_t kActionHighScoreEntry = 17;
// The form's action and the name of its text input.
inline constexpr std::string_view kHighScoreFormAction = "ACT_NEW_HIGHSCORE_ENTRY";
inline constexpr std::string_view kHighScoreNameInput = "HIGHSCORE_ENTRY_NAME";

// What a click on a page carries over to the program.
enum class TClickKind : std::uint8_t {
  Anchor,       // Text: the link's address; Target: its target attribute
  Button,       // Text: the button's name; Target: its target attribute
  InputButton,  // an input button or image; HasEntryForm: the page holds the high-score form
  Other,        // anything else: the script item keeps what the last click made of it
};

// Text after the last "/", the whole text without one.
std::string_view LastPathPart(std::string_view Text);

// Turns the clicked text into the script item's identifier and parameter; Target is the
// program or document for "ACT_EXECUTE_APP". Always true.
bool HandleAction(std::string_view Text, std::string_view Target, TScriptItem& Script);

// Applies one click to the script item (the sink's, kept from click to click).
void ApplyClick(TClickKind Kind, std::string_view Text, std::string_view Target, bool HasEntryForm,
                TScriptItem& Script);

// "%.2d:%.2d:%.2d" of a number of seconds (hours are not wrapped; negative times count down
// from zero, as the format would print them).
std::string FormatClock(std::int32_t Seconds);

struct TPlaceholder {
  std::string Name;
  std::string Value;
};

// The twenty high-score placeholders of a level, in the order they are replaced: for k = 0..9
// the name and the time of entry k. An empty slot (time -1) or an empty name reads as one space.
std::vector<TPlaceholder> HighScorePlaceholders(const THighScore& HighScore, std::uint8_t Level);
// "CURRENT_TIME", "CURRENT_BITMAP_NAME", "CURRENT_NAME", in that order.
std::vector<TPlaceholder> CurrentPlaceholders(std::int32_t TimerCount, std::string_view BitmapName,
                                              std::string_view PlayerName);

// Every occurrence of Placeholder replaced by Value in one pass: an inserted value is never
// searched again. An empty placeholder changes nothing.
std::string ReplaceText(std::string_view Text, std::string_view Placeholder, std::string_view Value);

// A comma list the way list texts are read (the settings' lists read the same way): items
// separated by commas or unquoted white space, double quotes around an item (two quotes inside
// stand for one), an empty item between two commas and after a trailing one.
std::vector<std::string> SplitCommaList(std::string_view Text);

// A decimal integer with an optional sign, leading white space allowed; nullopt otherwise.
std::optional<std::int32_t> ParseInteger(std::string_view Text);

// The page command's text: item 0 is the page, and with exactly three items the next two are the
// window's width and height. A size that is no integer raises EConvertError.
struct TPageRequest {
  std::string Name;
  std::optional<std::int32_t> Width;
  std::optional<std::int32_t> Height;
};
TPageRequest ParsePageRequest(std::string_view Text);

// An absolute name (starting with "/", or holding ":\" as written on other systems) unchanged,
// any other appended to BaseFolder (which ends in a separator).
std::string ResolvePath(std::string_view Name, std::string_view BaseFolder);

// &, <, > and the double quote as character references.
std::string EscapeHtml(std::string_view Text);
// The document shown in place of a page that cannot be loaded.
std::string ErrorLoadingDocument(std::string_view Address);

// The window's size after its page has loaded: content at least as wide as the screen takes the
// screen's width; content wider than the window widens it; the same for heights. A direction
// whose content is smaller than the view loses its scroll bar.
struct TPageFit {
  int Width = 0;
  int Height = 0;
  bool HideOverflowX = false;
  bool HideOverflowY = false;
};
TPageFit FitPageWindow(int ScrollWidth, int ScrollHeight, int WindowWidth, int WindowHeight, int ScreenWidth,
                       int ScreenHeight);

}  // namespace html
}  // namespace tessellon
