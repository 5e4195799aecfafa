// theme --preview OUT.png [--theme THEME.bin]: a 640 x 480 scene drawn by the in-game controls
// with a theme (the built-in one, or a theme stream), so that its look can be judged by eye:
// a picture in each of the four background draw styles, a skinned window with caption and close
// button, a label, two buttons (the second hovered), caption buttons normal and hovered, and the
// quit confirmation box.
#include <cmath>
#include <iostream>

#include "Commands.h"
#include "ThemePreview.h"
#include "core/PaintBox.h"
#include "core/Streams.h"
#include "gui/uVnBufferGraphicEngine.h"
#include "gui/uVnGUIAnimatedImage.h"
#include "gui/uVnGUIButton.h"
#include "gui/uVnGUIForm.h"
#include "gui/uVnGUIImage.h"
#include "gui/uVnGUILabel.h"
#include "gui/uVnGUIShapeControl.h"
#include "gui/uVnGUIWorkspace.h"
#include "gui/uVnSkinEngine.h"

namespace tessellon::tool {
namespace {

constexpr int kSceneWidth = 640;
constexpr int kSceneHeight = 480;

// A small landscape-like picture with a frame and a sun, so that the draw styles are told apart
// at a glance (where it starts, whether it repeats, whether it is stretched).
Bitmap32 SamplePicture(int W, int H) {
  Bitmap32 b(W, H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      TColor32 c;
      const int horizon = H * 3 / 5 + static_cast<int>(4 * std::sin(x * 0.15));
      if (y < horizon) {
        c = Color32(std::uint8_t(90 + y * 100 / H), std::uint8_t(150 + y * 80 / H), 235);
      } else {
        c = Color32(std::uint8_t(60 + (x * 3 + y) % 20), std::uint8_t(140 + (y - horizon) * 2), 60);
      }
      const int dx = x - W * 3 / 4, dy = y - H / 4;
      if (dx * dx + dy * dy <= (H / 6) * (H / 6)) c = Color32(255, 214, 64);
      if (x == 0 || y == 0 || x == W - 1 || y == H - 1) c = Color32(160, 30, 30);
      b.SetPixel(x, y, c);
    }
  }
  return b;
}

int ParseAndRun(const std::vector<std::string>& Args) {
  std::string output, themeFile;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    if (a != "--preview" && a != "--theme") throw UsageError{"unknown argument " + a};
    if (i + 1 >= Args.size()) throw UsageError{a + " needs a value"};
    (a == "--preview" ? output : themeFile) = Args[++i];
  }
  if (output.empty()) throw UsageError{"no output file given (--preview OUT.png)"};

  // A skin of our own: the loaded theme first, the built-in one for whatever it lacks.
  std::unique_ptr<TVnGamesSkin> previousSkin = SetGamesSkin(std::make_unique<TVnGamesSkin>());
  struct TRestore {
    std::unique_ptr<TVnGamesSkin>& Skin;
    TVnCustomGraphicEngine* Engine;
    ~TRestore() {
      SetGraphicEngine(Engine);
      SetGamesSkin(std::move(Skin));
    }
  };
  TVnBufferGraphicEngine engine;
  TRestore restore{previousSkin, SetGraphicEngine(&engine)};
  if (!themeFile.empty()) {
    TFileStream stream(themeFile, TFileMode::fmOpenRead);
    GamesSkin().Theme().LoadFromStream(stream);
  }
  engine.CreateControl(nullptr);
  engine.SetSize(kSceneWidth, kSceneHeight);

  auto root = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
  root->SetSize(kSceneWidth, kSceneHeight);
  root->SetEnabled(true);

  // The backdrop the game shows when a project has no background picture, lighter for the labels.
  auto* backdrop = TVnGUIObject::Create<TVnGUIShapeControl>(*root);
  backdrop->SetSize(kSceneWidth, kSceneHeight);
  backdrop->BackgroundColor = 0xFFB4C0CCu;

  // One picture in each draw style, smaller than its image so that the styles differ.
  const Bitmap32 sample = SamplePicture(96, 64);
  static const char* const kStyleNames[] = {"0 top-left", "1 centre", "2 tile", "3 stretch"};
  for (int style = 0; style < 4; ++style) {
    const int x = 8 + style * 158;
    auto* image = TVnGUIObject::Create<TVnGUIAnimatedImage>(*root);
    image->Frames().SetImageSize(sample.Width(), sample.Height());
    image->Frames().Items().Add().SetBitmap(sample);
    image->SetDrawStyle(static_cast<std::uint8_t>(style));
    image->SetPosition({x, 8});
    image->SetSize(148, 110);
    auto* caption = TVnGUIObject::Create<TVnGUILabel>(*root);
    caption->SetCaption(kStyleNames[style]);
    caption->SetPosition({x, 122});
    caption->SetSize(148, 12);
  }

  // The preview window as the game lays it out: the picture stretched inside the frame.
  auto* form = TVnGUIObject::Create<TVnGUIForm>(*root);
  form->SetCaption("Preview");
  form->SetPosition({8, 146});
  form->SetSize(300, 210);
  auto* picture = TVnGUIObject::Create<TVnGUIImage>(*form);
  picture->SetPosition({4, 31});
  picture->SetSize(form->Width() - 8, form->Height() - 36);
  picture->Picture() = SamplePicture(192, 128);
  picture->Picture().DrawMode = TDrawMode::dmBlend;
  picture->Picture().Resampler = TResampler::rsBilinear;
  picture->SetStretch(true);

  auto* label = TVnGUIObject::Create<TVnGUILabel>(*root);
  label->SetCaption("A label: the quick brown fox.");
  label->SetPosition({328, 150});
  label->SetSize(300, 12);
  auto* normal = TVnGUIObject::Create<TVnGUIButton>(*root);
  normal->SetCaption("Normal");
  normal->SetPosition({328, 170});
  auto* hovered = TVnGUIObject::Create<TVnGUIButton>(*root);
  hovered->SetCaption("Hover");
  hovered->SetPosition({404, 170});

  // "@button" frames have one look; the caption buttons show their hover piece, so both states of
  // those are shown side by side.
  auto* captionLabel = TVnGUIObject::Create<TVnGUILabel>(*root);
  captionLabel->SetCaption("Caption buttons: normal, hovered");
  captionLabel->SetPosition({328, 212});
  captionLabel->SetSize(200, 12);
  for (int i = 0; i < 2; ++i) {
    auto* captionButton = TVnGUIObject::Create<TVnGUIButton>(*root);
    captionButton->SkinName = "window_buttons";
    captionButton->SetCaption("");
    captionButton->SetSize(19, 19);
    captionButton->SetPosition({530 + i * 26, 208});
    if (i == 1) captionButton->MouseEnter();
  }

  // The quit confirmation box, built the way the game builds it.
  auto* box = TVnGUIObject::Create<TVnGUIForm>(*root);
  const std::string message = "Quit Tessellon ?";
  box->SetCaption("Confirm");
  box->SetSize(250, 125);
  box->SetPosition({356, 250});
  auto* text = TVnGUIObject::Create<TVnGUILabel>(*box);
  text->SetCaption(message);
  text->SetPosition({(250 - engine.TextWidth(message)) / 2, 40});
  text->SetSize(engine.TextWidth(message), 12);
  auto* ok = TVnGUIObject::Create<TVnGUIButton>(*box);
  ok->SetCaption("OK");
  ok->SetPosition({50, 70});
  auto* cancel = TVnGUIObject::Create<TVnGUIButton>(*box);
  cancel->SetCaption("Cancel");
  cancel->SetPosition({130, 70});

  // The backdrop goes to the bottom; the pointer rests on the second button, as a player's would.
  backdrop->SendToBack();
  root->SetActiveIndex(-1);
  root->DispatchMouse({hovered->Left() + 20, hovered->Top() + 10}, vnmouse::kMove, vnmouse::kButtonNone, 0);
  root->RepaintAll();

  auto* paintBox = dynamic_cast<THeadlessPaintBox*>(engine.PaintBox());
  if (!paintBox) throw EVnError("theme --preview needs the off-screen paint box");
  paintBox->SaveToPng(output);
  std::cout << output << ": " << kSceneWidth << " x " << kSceneHeight << (themeFile.empty() ? ", built-in theme" : ", theme " + themeFile)
            << '\n';
  return 0;
}

}  // namespace

int ThemePreview(const std::vector<std::string>& Args) { return ParseAndRun(Args); }

}  // namespace tessellon::tool
