// Bitmap items and collections: copying, single-picture loading, GIF frames, notifications.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/CodecTestUtil.h"
#include "gui/uVnBitmap.h"
#include "SkinTestUtil.h"

using namespace tessellon;
using namespace skintest;

namespace {

// Every field of a is set to a non-default value, so a field that Assign skipped would show up.
TEST(BitmapItem, AssignCopiesEveryField) {
  TVnCustomBitmapItem a, b;
  a.SetBitmap(Coordinates(3, 2));
  a.SetStyle(TVnDrawStyle::vndsCenter);
  a.TransparentColor = 0x00FF00FF;
  a.Data.Bytes() = {1, 2, 3};
  a.Format = kBitmapFormatGif, a.Disposal = 2, a.Duration = 7, a.X = 4, a.Y = 5;
  int changes = 0;
  b.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &b);
    ++changes;
  };
  b.Assign(a);
  EXPECT_EQ(b.Bitmap(), a.Bitmap());
  EXPECT_EQ(b.Style(), TVnDrawStyle::vndsCenter);
  EXPECT_EQ(b.TransparentColor, 0x00FF00FF);
  EXPECT_EQ(b.Data.Bytes(), a.Data.Bytes());
  // The values below show that kBitmapFormatGif is 2.
  EXPECT_EQ(std::vector<int>({b.Format, b.Disposal, b.Duration, b.X, b.Y}), std::vector<int>({2, 2, 7, 4, 5}));
  // Assign fires OnChange on the target once, with the target as Sender. A later SetStyle fires it
  // again.
  EXPECT_EQ(changes, 1);
  b.SetStyle(TVnDrawStyle::vndsTile);
  EXPECT_EQ(changes, 2);
}

TEST(BitmapItem, Defaults) {
  TVnCustomBitmapItem item;
  EXPECT_EQ(item.Style(), TVnDrawStyle::vndsStretch);
  EXPECT_EQ(item.TransparentColor, kBitmapColorNone);
  EXPECT_EQ(item.Duration, 100);
  EXPECT_EQ(item.Format, kBitmapFormatJpeg);
  TVnBitmapCollection c;
  EXPECT_EQ(c.BackgroundColor(), kBitmapColorAppWorkSpace);
}

Bitmap32 Photo(int W, int H) {
  Bitmap32 b(W, H);
  b.Clear(0xFF4080C0);
  return b;
}

TEST(BitmapCollection, LoadFromStreamChoosesJpegOrBmpByTheMarker) {
  TVnBitmapCollection c;
  // With SkipHeader true, the six bytes before the format marker are passed over, and the marker
  // then decides JPEG or BMP.
  TMemoryStream jpeg(EncodeJpeg(Photo(9, 7)));
  c.LoadFromStream(jpeg, true);
  ASSERT_EQ(c.Count(), 1);
  EXPECT_EQ(c.Items()[0].Duration, 100);
  EXPECT_EQ(c.Items()[0].Bitmap().Width(), 9);
  EXPECT_EQ(std::make_pair(c.ImageWidth(), c.ImageHeight()), std::make_pair(9, 7));

  TMemoryStream bmp(EncodeBmp(Coordinates(5, 4)));
  c.LoadFromStream(bmp, true);
  // A second load replaces the items instead of adding to them, and the image size follows the new
  // picture.
  ASSERT_EQ(c.Count(), 1);  // replaces the JPEG
  EXPECT_EQ(c.Items()[0].Bitmap(), Coordinates(5, 4));
  EXPECT_EQ(std::make_pair(c.ImageWidth(), c.ImageHeight()), std::make_pair(5, 4));

  // Without SkipHeader the marker is read where the stream stands.
  TMemoryStream again(EncodeJpeg(Photo(3, 3)));
  // Placing the stream at offset 6 by hand has the same effect as skipping the header.
  again.SetPosition(6);
  c.LoadFromStream(again, false);
  EXPECT_EQ(c.Items()[0].Bitmap().Width(), 3);
}

TEST(BitmapCollection, LoadFromStreamErrors) {
  TVnBitmapCollection c;
  // Any letter case of "Exif" means JPEG: these bytes then fail as a JPEG, not as a BMP.
  Bytes exif = {'B', 'M', 0, 0, 0, 0, 'E', 'X', 'I', 'F', 0, 0, 0, 0};
  TMemoryStream s1(exif);
  EXPECT_THROW(c.LoadFromStream(s1, true), EImageError);
  // The failed decode still leaves the update count at 0, so notifications are not stuck off.
  EXPECT_EQ(c.UpdateCount(), 0);  // notifications are on again after the failed decode
  // Only one marker byte follows the header, so reading the marker runs out of stream.
  TMemoryStream s2(Bytes{'B', 'M', 1, 2, 3, 4, 'j'});
  EXPECT_THROW(c.LoadFromStream(s2, true), EReadError);
  // An unrecognised marker with too few bytes for a picture also ends in EImageError.
  TMemoryStream s3(Bytes{'B', 'M', 1, 2, 3, 4, 'x', 'x', 'x', 'x'});
  EXPECT_THROW(c.LoadFromStream(s3, true), EImageError);
}

TEST(BitmapCollection, GifFileGivesOneItemPerFrame) {
  codectest::GifSpec gif;
  gif.Width = 6, gif.Height = 5;
  gif.GlobalMap = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  // The first frame is a full 6 x 5 canvas of index 1 (red). The second is a 3 x 2 patch at (2, 1)
  // with transparent index 0: green in the middle, transparent at both ends of its rows.
  gif.Frames.push_back({0, 0, 6, 5, false, DISPOSAL_UNSPECIFIED, 12, -1, {}, Bytes(30, 1)});
  gif.Frames.push_back({2, 1, 3, 2, false, DISPOSE_BACKGROUND, 40, 0, {}, Bytes{0, 2, 2, 2, 2, 0}});
  const auto dir = std::filesystem::temp_directory_path() / "skin_gif_frames";
  std::filesystem::create_directories(dir);
  const Bytes bytes = codectest::WriteGif(gif);
  std::ofstream(dir / "a.gif", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  TVnBitmapCollection c;
  int notified = 0;
  // A callback with no owner, used only to count notifications.
  c.AddCallback(nullptr, [&](TObject*) { ++notified; });
  ASSERT_TRUE(c.LoadFromFile((dir / "a.gif").string()));
  std::filesystem::remove_all(dir);
  // Loading many items fires the callback a single time.
  EXPECT_EQ(notified, 1);  // once, at the end
  ASSERT_EQ(c.Count(), 2);
  EXPECT_EQ(std::make_pair(c.ImageWidth(), c.ImageHeight()), std::make_pair(6, 5));
  const TVnCustomBitmapItem& second = c.Items()[1];
  EXPECT_EQ(std::vector<int>({second.X, second.Y, second.Duration, second.Disposal}), std::vector<int>({2, 1, 40, 2}));
  ASSERT_EQ(second.Bitmap().Width(), 3);
  ASSERT_EQ(second.Bitmap().Height(), 2);
  EXPECT_EQ(second.Bitmap().Pixel(1, 0), 0xFF00FF00u);
  // Frames are the composed picture within their rectangle: the first frame shows through the
  // transparent index.
  EXPECT_EQ(second.Bitmap().Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(c.Items()[0].Duration, 12);
  EXPECT_EQ(c.Background().Format, kBitmapFormatGif);
  // The collection's background item keeps the raw file bytes as GIF data.
  EXPECT_EQ(c.Background().Data.Bytes(), bytes);
  EXPECT_FALSE(c.LoadFromFile((dir / "a.gif").string()));  // gone: nothing changes
  EXPECT_EQ(c.Count(), 2);
}

// A component that counts the property-change notifications it receives from the collection.
class Listener : public TVnComponent {
public:
  int Told = 0;
  void PropertiesChanged(TObject*) override { ++Told; }
};

TEST(BitmapCollection, NotifiesListenersAndCallbacksUnlessUpdating) {
  TVnBitmapCollection c;
  auto listener = std::make_unique<Listener>();
  auto watcher = std::make_unique<TComponent>();
  int called = 0;
  c.AddListener(listener.get());
  c.AddCallback(watcher.get(), [&](TObject* Sender) {
    EXPECT_EQ(Sender, &c);
    ++called;
  });

  // Setting an unchanged size is silent. Size, colour and Clear make three notifications, each
  // reaching both the listener and the callback.
  c.SetImageSize(10, 20);
  c.SetImageSize(10, 20);  // unchanged: silent
  c.SetBackgroundColor(0x123456);
  c.Clear();
  EXPECT_EQ(listener->Told, 3);
  EXPECT_EQ(called, 3);

  c.BeginUpdate();
  c.SetImageSize(1, 1);
  c.Clear();
  // EndUpdate does not catch up on the changes made during the update: Told stays 3.
  c.EndUpdate();
  EXPECT_EQ(listener->Told, 3);

  // Destroyed listeners and callback owners are forgotten.
  listener.reset();
  watcher.reset();
  c.Clear();
  EXPECT_EQ(called, 3);
}

}  // namespace
