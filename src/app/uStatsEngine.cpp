#include "app/uStatsEngine.h"

#include "app/QtPlatform.h"

namespace tessellon::app {

TStatsGraphicEngine::TStatsGraphicEngine() : TStatsGraphicEngine(StatsEnabled()) {}

TStatsGraphicEngine::TStatsGraphicEngine(bool Enabled) : FEnabled(Enabled) {}

void TStatsGraphicEngine::BeginUpdate() {
  if (FEnabled && UpdateCount() == 0) FStart = std::chrono::steady_clock::now();
  TVnBufferGraphicEngine::BeginUpdate();
}

void TStatsGraphicEngine::EndUpdate() {
  const bool outermost = UpdateCount() == 1;
  double ms = 0;
  if (FEnabled && outermost)
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - FStart).count();
  // Noted before the invalidation the outermost EndUpdate makes, so the repaint it causes
  // reports this paint.
  if (FEnabled && outermost) {
    FTotal += ms;
    ++FCount;
    if (auto* box = dynamic_cast<TQtPaintBox*>(ClientControl())) {
      // Several paints before one repaint are all part of it.
      if (box->RepaintCount() != FRepaintSeen) {
        FRepaintSeen = box->RepaintCount();
        FPending = 0;
      }
      FPending += ms;
      box->NotePaintTime(FPending);
    }
  }
  TVnBufferGraphicEngine::EndUpdate();
}

}  // namespace tessellon::app
