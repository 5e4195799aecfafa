#pragma once
// The names the product goes by, and the file a project keeps its high scores in unless it names
// another.
namespace tessellon {

// A new project's title, and the program's name until a project gives its own.
inline constexpr const char* kProductName = "Pelmarine Jigsaw";
// The title of the print jobs, which carry the product's other name.
inline constexpr const char* kPrintJobTitle = "Pelmarine Tessellon";
// In the documents folder. A project writes its file name only when it differs from this one.
inline constexpr const char* kDefaultHighScoreFile = "JigsawHighScore.dat";

}  // namespace tessellon
