// A full repaint of the in-game control tree on a 1920 x 1080 surface: a stretched background
// picture (drawn from its pre-scaled copy), a skinned form holding a stretched image, two buttons
// and a label. Target: at most 4 ms per repaint (release build).
#include <benchmark/benchmark.h>

#include <memory>

#include "core/Bitmap32.h"
#include "gui/uVnBufferGraphicEngine.h"
#include "gui/uVnGUIAnimatedImage.h"
#include "gui/uVnGUIButton.h"
#include "gui/uVnGUIForm.h"
#include "gui/uVnGUIImage.h"
#include "gui/uVnGUILabel.h"
#include "gui/uVnGUIWorkspace.h"
#include "gui/uVnSkinEngine.h"

#include "BenchPictures.h"

using namespace tessellon;

namespace {

using bench::Picture;

void BM_WorkspaceRepaint(benchmark::State& State) {
  TVnBufferGraphicEngine engine;
  TVnCustomGraphicEngine* previous = SetGraphicEngine(&engine);
  engine.CreateControl(nullptr);
  engine.SetSize(1920, 1080);
  GamesSkin();  // the default theme is cut once, not inside the loop
  {
    auto workspace = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
    workspace->SetSize(1920, 1080);
    workspace->SetEnabled(true);

    // The background as the game loads it: one frame, stretched, kept pre-scaled.
    auto* background = TVnGUIObject::Create<TVnGUIAnimatedImage>(*workspace);
    const Bitmap32 photo = Picture(1024, 768);
    background->Frames().SetImageSize(photo.Width(), photo.Height());
    background->Frames().Items().Add().SetBitmap(photo);
    background->SetDrawStyle(kDrawStretch);
    background->SetStretch(true);
    background->SetUseScaledCopy(true);
    background->SetSize(1920, 1080);

    auto* form = TVnGUIObject::Create<TVnGUIForm>(*workspace);
    form->SetCaption("Preview");
    form->SetPosition({200, 150});
    form->SetSize(420, 340);
    form->BringToFront();
    auto* image = TVnGUIObject::Create<TVnGUIImage>(*form);
    image->SetPosition({4, 31});
    image->SetSize(412, 260);
    image->Picture() = Picture(1024, 768);
    image->Picture().DrawMode = TDrawMode::dmBlend;
    image->Picture().Resampler = TResampler::rsBilinear;
    image->SetStretch(true);
    auto* ok = TVnGUIObject::Create<TVnGUIButton>(*form);
    ok->SetCaption("OK");
    ok->SetPosition({270, 300});
    auto* cancel = TVnGUIObject::Create<TVnGUIButton>(*form);
    cancel->SetCaption("Cancel");
    cancel->SetPosition({340, 300});
    auto* label = TVnGUIObject::Create<TVnGUILabel>(*form);
    label->SetCaption("Drag the pieces into place.");
    label->SetPosition({12, 306});
    label->SetSize(240, 14);

    workspace->RepaintAll();  // first frame and pre-scaled copy are made outside the timing
    for (auto _ : State) {
      workspace->RepaintAll();
      benchmark::DoNotOptimize(engine.GetBuffer(nullptr)->Bits());
    }
  }
  SetGraphicEngine(previous);
}
BENCHMARK(BM_WorkspaceRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
