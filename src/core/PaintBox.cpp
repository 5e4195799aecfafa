/*
 * Keeps one process-wide paint-box factory and makes paint boxes with it, falling back to a
 * THeadlessPaintBox. Also implements the headless box's popup recording and saving to PNG.
 */
#include "core/PaintBox.h"

#include "core/ImageCodecs.h"
#include "core/Streams.h"

namespace tessellon {

namespace {

TPaintBoxFactory& InstalledFactory() {
  static TPaintBoxFactory factory;
  return factory;
}

}  // namespace

bool THeadlessPaintBox::ShowPopupMenu(int X, int Y) {
  if (!FPopupMenu) return false;
  FPopupRequests.push_back({FPopupMenu, {X, Y}});
  const TPoint screen = ClientToScreen({X, Y});
  FPopupMenu->Popup(screen.X, screen.Y);
  return true;
}

void THeadlessPaintBox::SaveToPng(const std::string& FileName) const {
  TFileStream file(FileName, TFileMode::fmCreate);
  SavePng(FBuffer, file);
}

std::unique_ptr<IPaintBox> CreatePaintBox(void* Parent) {
  const TPaintBoxFactory& factory = InstalledFactory();
  if (factory) {
    // A factory that returns null also falls back to the headless box.
    if (auto box = factory(Parent)) return box;
  }
  return std::make_unique<THeadlessPaintBox>();
}

TPaintBoxFactory SetPaintBoxFactory(TPaintBoxFactory Factory) {
  TPaintBoxFactory previous = std::move(InstalledFactory());
  InstalledFactory() = std::move(Factory);
  return previous;
}

}  // namespace tessellon
