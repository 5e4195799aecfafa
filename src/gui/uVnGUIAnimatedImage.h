#pragma once
// The image that shows the background picture: frames from a bitmap collection are composed into
// a frame bitmap, which fills the picture in one of four draw styles.
#include <cstdint>
#include <memory>

#include "gui/uVnBitmap.h"
#include "gui/uVnGUIImage.h"

namespace tessellon {

// DrawStyle values.
constexpr std::uint8_t kDrawTopLeft = 0;  // top-left on grey
constexpr std::uint8_t kDrawCenter = 1;   // centred on grey
constexpr std::uint8_t kDrawTile = 2;     // tiled
constexpr std::uint8_t kDrawStretch = 3;  // stretched (Lanczos)

// The grey the top-left and centred styles show around the frame.
constexpr TColor32 kAnimatedImageGrey = 0xFF7F7F7Fu;

// Frame put into Picture as Style says, over whatever Picture held: exactly what the image's
// Compose makes. Frame is drawn with its own settings (the image's frame bitmap: opaque, Lanczos).
void ComposeAnimationPicture(Bitmap32& Picture, const Bitmap32& Frame, std::uint8_t Style);

class TVnGUIAnimatedImage : public TVnGUIImage {
public:
  std::string ClassName() const override { return "TVnGUIAnimatedImage"; }

  // The frames: each item's bitmap at its (X, Y) for Duration steps; the collection's image size
  // and background colour give the frame bitmap's size and first fill.
  TVnBitmapCollection& Frames() { return *FFrames; }
  // The current frame, composed from the items.
  const Bitmap32& FrameBitmap() const { return *FFrameBitmap; }
  std::uint8_t DrawStyle() const { return FDrawStyle; }
  void SetDrawStyle(std::uint8_t Value) { FDrawStyle = Value; }
  std::int32_t FrameCounter() const { return FFrameCounter; }
  // The item last drawn into the frame bitmap (null before the first step).
  const TVnCustomBitmapItem* CurrentFrame() const { return FCurrentFrame; }

  void Init() override;
  void Done() override;
  // The resized picture must be composed again.
  void Resized() override;
  // Shows the first frame if none was taken yet, composes the picture, draws as an image.
  void Draw() override;
  // Takes the first frame if the frame bitmap is empty, composes, then rescales as an image.
  void Rescale() override;
  // One animation step (nothing when disabled or without frames).
  virtual void NextFrame();
  // Puts the frame bitmap into the picture as DrawStyle says (nothing for an empty frame).
  void Compose();
  // For one picture that covers the frame (a table background), made on another thread while the
  // game was set up: Frame is that picture as the first step would copy it, Composed the picture
  // composed from it for the size the image is about to be given. Taken (true) only when they
  // match the frames and the draw style; the next resize to Composed's size keeps it.
  bool AdoptPrepared(Bitmap32&& Frame, Bitmap32&& Composed);

private:
  std::unique_ptr<Bitmap32> FFrameBitmap = std::make_unique<Bitmap32>();
  std::unique_ptr<TVnBitmapCollection> FFrames = std::make_unique<TVnBitmapCollection>();
  std::uint8_t FDrawStyle = kDrawTopLeft;
  std::int32_t FFrameCounter = 0;
  const TVnCustomBitmapItem* FCurrentFrame = nullptr;

  // What the picture was last composed from; composing again from the same is skipped, since
  // Draw composes on every repaint and a Lanczos stretch of a full-screen picture is costly.
  // (Drawing into Picture() from outside is therefore not undone by the next repaint.)
  std::uint64_t FFrameVersion = 0;
  struct TComposed {
    std::uint64_t FrameVersion = ~std::uint64_t(0);
    int PictureWidth = -1, PictureHeight = -1;
    std::uint8_t Style = 0xFF;
    const TColor32* PictureBits = nullptr;
    friend bool operator==(const TComposed&, const TComposed&) = default;
  } FComposed;
  // On a screen of a whole scale (200%): the composed picture enlarged to the screen's pixels once
  // per composition, rather than at every paint (a full-screen wallpaper under every drag step).
  // The picture is the composition FComposed remembers.
  bool ComposedCurrent() const;
  Bitmap32 FEnlarged;
  TComposed FEnlargedFrom;
  int FEnlargedScale = 0;
};

}  // namespace tessellon
