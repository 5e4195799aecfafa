// A player that never rests, for the kill test of the autosave (tests/app/autosave-kill-loop): it
// starts the game on a project as the program does (every dialog answered with its default, so a
// kept puzzle is continued), then joins pieces to their neighbours and moves groups about without
// pause, each step saved the way the game saves (a join through the board's own drop, a move
// through the save the window makes when it loses the focus). It runs until it is killed.
//   autosave_player PROJECT [STEP_MS]
// Prints "playing <columns>x<rows>" on standard output once the game runs.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "app/ModalHost.h"
#include "app/QtPlatform.h"
#include "app/uStatsEngine.h"
#include "app/ufrmMain.h"
#include "gui/uVnGraphicEngine.h"
#include "jigsaw/uVnJigsawBoard.h"
#include "jigsaw/uVnPieceServices.h"
#include "services/uVnConfig.h"

using namespace tessellon;

namespace {

// The pieces of P's group (Connected links), P first.
std::vector<TPiece*> GroupOf(TVnJigsawBoard& Board, TPiece& P) {
  std::vector<TPiece*> group{&P};
  std::vector<char> seen(static_cast<std::size_t>(Board.Columns * Board.Rows), 0);
  seen[static_cast<std::size_t>(P.Row * Board.Columns + P.Column)] = 1;
  for (std::size_t i = 0; i < group.size(); ++i) {
    TPiece& g = *group[i];
    const int steps[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const auto& s : steps) {
      TPiece* n = Board.PieceAt(g.Column + s[0], g.Row + s[1]);
      if (!n || seen[static_cast<std::size_t>(n->Row * Board.Columns + n->Column)] || !Board.Connected(g, *n)) continue;
      seen[static_cast<std::size_t>(n->Row * Board.Columns + n->Column)] = 1;
      group.push_back(n);
    }
  }
  return group;
}

int CountGroups(TVnJigsawBoard& Board) {
  std::vector<char> seen(static_cast<std::size_t>(Board.Columns * Board.Rows), 0);
  int groups = 0;
  for (auto& row : Board.Pieces)
    for (auto& p : row) {
      if (seen[static_cast<std::size_t>(p->Row * Board.Columns + p->Column)]) continue;
      ++groups;
      for (TPiece* q : GroupOf(Board, *p)) seen[static_cast<std::size_t>(q->Row * Board.Columns + q->Column)] = 1;
    }
  return groups;
}

// One step: a join while more than two groups are left (the game is never won), else a move.
void Step(app::TfrmMain& Window, std::mt19937& Random) {
  TVnJigsawBoard* board = Window.Application() ? Window.Application()->Board() : nullptr;
  if (!board || board->Columns * board->Rows == 0) return;
  TPiece& p = *board->PieceAt(static_cast<int>(Random() % board->Columns), static_cast<int>(Random() % board->Rows));
  std::vector<TPiece*> group = GroupOf(*board, p);
  if (CountGroups(*board) > 2) {
    const int steps[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    const auto& s = steps[Random() % 4];
    TPiece* n = board->PieceAt(p.Column + s[0], p.Row + s[1]);
    if (n && !board->Connected(p, *n)) {
      // The group goes where p lies beside n, and is dropped there.
      const TPoint cp = board->TurnedCorner(p), cn = board->TurnedCorner(*n);
      const int dx = n->X + (cp.X - cn.X) - p.X, dy = n->Y + (cp.Y - cn.Y) - p.Y;
      for (TPiece* g : group) {
        g->X += dx;
        g->Y += dy;
        g->Moving = 1;
      }
      board->Drop();
      return;
    }
  }
  const int dx = static_cast<int>(Random() % 61) - 30, dy = static_cast<int>(Random() % 61) - 30;
  for (TPiece* g : group) {
    g->X += dx;
    g->Y += dy;
  }
  board->Relax();
  Window.AutosaveNow();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROJECT [STEP_MS]\n", argv[0]);
    return 2;
  }
  const int stepMs = argc > 2 ? std::atoi(argv[2]) : 2;
  app::TGameApplication application(argc, argv);
  AppConfig();
  app::SetModalHandler([](QDialog&) { return int(QDialog::Accepted); });
  app::SetFileDialogHandler([](const app::TFileDialogRequest&) { return std::optional<app::TFileDialogAnswer>(); });
  InstallPieceServices();
  app::TQtPlatform platform;
  app::TStatsGraphicEngine engine;
  SetGraphicEngine(&engine);
  int result = 0;
  {
    app::TStartOptions options;
    options.Args = {argv[1]};
    app::TfrmMain window(options);
    if (!window.Terminated()) {
      window.show();
      std::mt19937 random(std::random_device{}());
      QTimer steps;
      steps.setInterval(stepMs);
      bool announced = false;
      QObject::connect(&steps, &QTimer::timeout, [&] {
        if (!window.AutosaveAllowed()) return;
        if (!announced) {
          const TVnJigsawBoard* board = window.Application()->Board();
          std::printf("playing %dx%d\n", board->Columns, board->Rows);
          std::fflush(stdout);
          announced = true;
        }
        Step(window, random);
      });
      steps.start();
      result = QApplication::exec();
    }
  }
  SetGraphicEngine(nullptr);
  return result;
}
