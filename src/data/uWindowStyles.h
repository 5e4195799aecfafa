#pragma once
// The values of a project's WindowStyle: the theme of the main window's toolbar and menus, and
// what gives the play area its size. A value missing from kWindowStyles acts as wsPlain.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tessellon {

// The toolbar and menu themes.
enum class TToolbarTheme : std::uint8_t { ttDefault, ttSentimox, ttStripes };
inline constexpr std::array<const char*, 3> kToolbarThemeNames{{"Default", "Sentimox", "Stripes"}};
static_assert(kToolbarThemeNames.size() == static_cast<std::size_t>(TToolbarTheme::ttStripes) + 1,
              "a name for every theme");

constexpr const char* ToolbarThemeName(TToolbarTheme Theme) {
  return kToolbarThemeNames[static_cast<std::size_t>(Theme)];
}

// Where the play area's size comes from.
enum class TPlayAreaSource : std::uint8_t {
  pasNone,     // 0 x 0: the window decides
  pasProject,  // the project's PlayAreaWidth x PlayAreaHeight
  pasSkin,     // AreaWidth x AreaHeight of the current skin
};

enum TWindowStyle : std::int16_t {
  wsPlain = 0,
  wsDefault = 15,
  wsSkinned = 19,  // a borderless window shaped by the current skin
  wsSentimox = 20,
  wsStripes = 21,
  wsFullScreenToolbar = 49,  // full screen with a permanent toolbar and clock
  wsFullScreen = 50,         // full screen; the toolbar slides in on demand
};

struct TWindowStyleInfo {
  TWindowStyle Style;
  // The theme a game set-up applies, showing the toolbar and the status bar; none keeps the theme.
  std::optional<TToolbarTheme> Theme;
  TPlayAreaSource PlayArea;
};

// Every style a project may give, in the order of the values.
inline constexpr std::array<TWindowStyleInfo, 7> kWindowStyles{{
    {wsPlain, std::nullopt, TPlayAreaSource::pasNone},
    {wsDefault, TToolbarTheme::ttDefault, TPlayAreaSource::pasProject},
    {wsSkinned, std::nullopt, TPlayAreaSource::pasSkin},
    {wsSentimox, TToolbarTheme::ttSentimox, TPlayAreaSource::pasProject},
    {wsStripes, TToolbarTheme::ttStripes, TPlayAreaSource::pasNone},
    {wsFullScreenToolbar, std::nullopt, TPlayAreaSource::pasProject},
    {wsFullScreen, std::nullopt, TPlayAreaSource::pasNone},
}};
static_assert(
    [] {
      for (std::size_t i = 1; i < kWindowStyles.size(); ++i)
        if (kWindowStyles[i - 1].Style >= kWindowStyles[i].Style) return false;
      return kWindowStyles[0].Style == wsPlain;
    }(),
    "each style once, in the order of the values, starting with the plain one");

// The style of a WindowStyle value; wsPlain's for a value not in the table.
constexpr const TWindowStyleInfo& WindowStyleInfo(std::int16_t Value) {
  for (const TWindowStyleInfo& s : kWindowStyles)
    if (s.Style == Value) return s;
  return kWindowStyles[0];
}

constexpr bool IsWindowStyle(std::int64_t Value) {
  for (const TWindowStyleInfo& s : kWindowStyles)
    if (s.Style == Value) return true;
  return false;
}

}  // namespace tessellon
