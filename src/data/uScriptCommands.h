#pragma once
// The commands a script item names by its ID: menu entries, skin buttons, banners and the start,
// exit and win scripts all run one of these; the main window's dispatcher carries them out.
// Game folders may name them instead of giving the number (kScriptCommandNames).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessellon {

namespace cmd {
// A plain enum: the IDs travel as i32 through the files and the script items.
enum TScriptCommand : std::int32_t {
  kNone = -1,  // a menu entry that runs nothing
  kOpenSaved = 1,
  kSave = 2,
  kExit = 3,
  kHelp = 4,
  kAbout = 5,
  kPreview = 6,
  kAutoSolve = 7,
  kSound = 8,
  kSelectSkin = 9,
  kOnePiece = 10,
  kOpenHidden = 11,
  kHighScores = 12,
  kShowPage = 13,
  kPlayPicture = 14,
  kNewGame = 15,
  kExitNoConfirm = 16,
  kOpenNormal = 17,
  kPlayAgainMarker = 18,  // runs nothing; first in a win script it asks to play again
  kAutoSolveNoConfirm = 19,
  kShowPicture = 20,
  kSavePicture = 21,
  kMakeExecutable = 22,
  kDifficulty = 23,
  kPause = 24,
  kMarkAll = 25,
  kUnmarkAll = 26,
  kGuide = 27,
  kEdgesOnly = 28,
  kLast = kEdgesOnly,
};
}  // namespace cmd

struct TScriptCommandName {
  const char* Name;
  cmd::TScriptCommand ID;
};

// Every command with the name a game folder may use for it: kNone first, then 1..kLast in order.
inline constexpr std::array<TScriptCommandName, cmd::kLast + 1> kScriptCommandNames{{
    {"None", cmd::kNone},
    {"OpenGame", cmd::kOpenSaved},
    {"SaveGame", cmd::kSave},
    {"Exit", cmd::kExit},
    {"Help", cmd::kHelp},
    {"About", cmd::kAbout},
    {"Preview", cmd::kPreview},
    {"Solve", cmd::kAutoSolve},
    {"Sound", cmd::kSound},
    {"SelectSkin", cmd::kSelectSkin},
    {"PlaceOnePiece", cmd::kOnePiece},
    {"OpenDocumentHidden", cmd::kOpenHidden},
    {"HighScores", cmd::kHighScores},
    {"ShowPage", cmd::kShowPage},
    {"PlayPicture", cmd::kPlayPicture},
    {"NewGame", cmd::kNewGame},
    {"ExitNoConfirm", cmd::kExitNoConfirm},
    {"OpenDocument", cmd::kOpenNormal},
    {"AskPlayAgain", cmd::kPlayAgainMarker},
    {"SolveNoConfirm", cmd::kAutoSolveNoConfirm},
    {"ShowPicture", cmd::kShowPicture},
    {"SavePicture", cmd::kSavePicture},
    {"MakeExecutable", cmd::kMakeExecutable},
    {"ChangeDifficulty", cmd::kDifficulty},
    {"Pause", cmd::kPause},
    {"MarkAll", cmd::kMarkAll},
    {"ClearMarks", cmd::kUnmarkAll},
    {"GuideImage", cmd::kGuide},
    {"EdgePiecesOnly", cmd::kEdgesOnly},
}};

static_assert(
    [] {
      if (kScriptCommandNames[0].ID != cmd::kNone) return false;
      for (std::size_t i = 1; i < kScriptCommandNames.size(); ++i)
        if (kScriptCommandNames[i].ID != static_cast<std::int32_t>(i)) return false;
      return true;
    }(),
    "one name per command, in the order of the IDs");

// The command a game folder names; null for an unknown name.
constexpr const TScriptCommandName* FindScriptCommand(std::string_view Name) {
  for (const TScriptCommandName& c : kScriptCommandNames)
    if (Name == c.Name) return &c;
  return nullptr;
}

}  // namespace tessellon
