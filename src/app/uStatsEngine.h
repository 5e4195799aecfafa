#pragma once
// The game's graphic engine with timing: the outermost BeginUpdate .. EndUpdate is the painting of
// the workspace into the buffer; with TESSELLON_STATS=1 its time goes to the paint box, which
// prints it with the next repaint.
#include <chrono>

#include "gui/uVnBufferGraphicEngine.h"

namespace tessellon::app {

class TStatsGraphicEngine : public TVnBufferGraphicEngine {
public:
  // Enabled follows TESSELLON_STATS=1 unless told otherwise.
  TStatsGraphicEngine();
  explicit TStatsGraphicEngine(bool Enabled);

  void BeginUpdate() override;
  void EndUpdate() override;

  bool Enabled() const { return FEnabled; }
  // Painting time handed on since the engine was made (milliseconds), and how many paints.
  double TotalPaintMilliseconds() const { return FTotal; }
  int PaintCount() const { return FCount; }

private:
  bool FEnabled = false;
  std::chrono::steady_clock::time_point FStart;
  double FTotal = 0;
  int FCount = 0;
  double FPending = 0;
  int FRepaintSeen = -1;
};

}  // namespace tessellon::app
