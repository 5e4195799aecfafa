#pragma once
// Subcommands register themselves here; main() dispatches on the first argument.
#include <functional>
#include <string>
#include <vector>

namespace tessellon::tool {

struct Command {
  std::string Name;
  std::string Usage;  // arguments after the name, for the help text
  // Arguments after the subcommand name. Returns the exit status; errors are exceptions.
  std::function<int(const std::vector<std::string>& Args)> Run;
};

std::vector<Command>& Commands();

struct RegisterCommand {
  explicit RegisterCommand(Command C) { Commands().push_back(std::move(C)); }
};

// The largest --pieces the fit and pieces commands take: a grid the game's 16-bit columns and rows
// still hold many times over.
inline constexpr int kMaxToolPieces = 65535;

// Raised for bad command-line use; main prints the usage with it.
struct UsageError {
  std::string Message;
};

}  // namespace tessellon::tool
