// tessellon-tool: inspect and build game files from the command line.
// Output is JSON on standard output; errors go to standard error with exit status 1.
#include <algorithm>
#include <exception>
#include <iostream>

#include "Commands.h"

using namespace tessellon::tool;

namespace {
// Sorts a copy of the command list by name, so the help lists the commands alphabetically whatever
// order Commands() returns them in.
void PrintHelp(std::ostream& out) {
  out << "usage: tessellon-tool COMMAND [ARGS]\n\ncommands:\n";
  auto commands = Commands();
  std::sort(commands.begin(), commands.end(), [](const Command& a, const Command& b) { return a.Name < b.Name; });
  for (const Command& c : commands) out << "  " << c.Name << ' ' << c.Usage << '\n';
}
}  // namespace

int main(int argc, char** argv) {
  // With no command at all the help goes to standard error and the status is 1; an explicit --help
  // or -h is a success, printed to standard output with status 0.
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    PrintHelp(argc < 2 ? std::cerr : std::cout);
    return argc < 2 ? 1 : 0;
  }
  const std::string name = argv[1];
  if (name == "--version") {
    std::cout << "tessellon-tool " << TESSELLON_VERSION << '\n';
    return 0;
  }
  const std::vector<std::string> args(argv + 2, argv + argc);
  // The first command whose name matches runs. A UsageError prints its message and that command's
  // usage line, any other std::exception just its text; both give status 1. A name that matches
  // nothing falls through to the help below.
  for (const Command& c : Commands()) {
    if (c.Name != name) continue;
    try {
      return c.Run(args);
    } catch (const UsageError& e) {
      std::cerr << e.Message << "\nusage: tessellon-tool " << c.Name << ' ' << c.Usage << '\n';
      return 1;
    } catch (const std::exception& e) {
      std::cerr << e.what() << '\n';
      return 1;
    }
  }
  std::cerr << "unknown command: " << name << '\n';
  PrintHelp(std::cerr);
  return 1;
}
