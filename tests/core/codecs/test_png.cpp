/*
 * Checks the PNG codec: an exact RGBA round trip through SavePng and LoadPng, and decoding of
 * colour types, bit depths, transparency chunks, Adam7 interlacing and a damaged ancillary chunk.
 * The non-RGBA inputs come from WritePng, which feeds a PngSpec to libpng's own writer and
 * collects the bytes in memory through AppendFn. Load decodes them for ExpectPixels.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "support/CodecTestUtil.h"
#include "core/ImageCodecs.h"
#include "core/Streams.h"

using namespace tessellon;
using namespace codectest;

namespace {

// Writes a PNG of any colour type with libpng itself; Rows are the raw packed samples (16-bit
// samples big-endian, as PNG stores them).
struct PngSpec {
  int Width = 0;
  int Height = 0;
  int ColorType = PNG_COLOR_TYPE_RGB;
  int BitDepth = 8;
  bool Interlaced = false;
  // One entry per picture row, already packed at BitDepth; Height entries are expected.
  std::vector<Bytes> Rows{};
  std::vector<png_color> Palette{};
  std::vector<png_byte> TransAlpha{};  // palette tRNS
  bool HasTransColor = false;
  // Used only when HasTransColor is set: a single grey or RGB value that becomes fully
  // transparent.
  png_color_16 TransColor{};
  const char* Text = nullptr;  // a tEXt chunk
};

// libpng's write callback; the io pointer is the Bytes handed to png_set_write_fn, and each block
// libpng emits is appended to it.
void AppendFn(png_structp Png, png_bytep Data, png_size_t Length) {
  auto* Out = static_cast<Bytes*>(png_get_io_ptr(Png));
  Out->insert(Out->end(), Data, Data + Length);
}

Bytes WritePng(const PngSpec& S) {
  Bytes Out;
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = png_create_info_struct(Png);
  // libpng jumps back here on any write error; the structures are freed and an empty result is
  // returned with a recorded failure.
  if (setjmp(png_jmpbuf(Png))) {
    png_destroy_write_struct(&Png, &Info);
    ADD_FAILURE() << "libpng could not write the test picture";
    return {};
  }
  png_set_write_fn(Png, &Out, AppendFn, nullptr);
  png_set_IHDR(Png, Info, png_uint_32(S.Width), png_uint_32(S.Height), S.BitDepth, S.ColorType,
               S.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!S.Palette.empty()) png_set_PLTE(Png, Info, S.Palette.data(), int(S.Palette.size()));
  if (!S.TransAlpha.empty()) png_set_tRNS(Png, Info, S.TransAlpha.data(), int(S.TransAlpha.size()), nullptr);
  // Palette transparency and colour-key transparency share the tRNS chunk, so a spec should set at
  // most one of them.
  if (S.HasTransColor) png_set_tRNS(Png, Info, nullptr, 0, &S.TransColor);
  png_text Text{};
  if (S.Text) {
    Text.compression = PNG_TEXT_COMPRESSION_NONE;
    Text.key = const_cast<char*>("Comment");
    Text.text = const_cast<char*>(S.Text);
    png_set_text(Png, Info, &Text, 1);
  }
  // The header chunks must be written before the rows; png_write_image also runs the Adam7 passes
  // itself when interlacing is on.
  png_write_info(Png, Info);
  std::vector<png_bytep> Rows{};
  for (auto& R : S.Rows) Rows.push_back(const_cast<png_bytep>(R.data()));
  png_write_image(Png, Rows.data());
  png_write_end(Png, Info);
  png_destroy_write_struct(&Png, &Info);
  return Out;
}

Bitmap32 Load(const Bytes& B) { return LoadPng(B.data(), B.size()); }

}  // namespace

TEST(Png, RgbaRoundTripIsExact) {
  const Bitmap32 Src = MakePicture(13, 7);
  TMemoryStream S;
  SavePng(Src, S);
  const Bytes& B = S.Bytes();
  ASSERT_EQ(DetectImageFormat(B.data(), B.size()), TImageFormat::ifPng);
  // The 8-byte signature, 4-byte length and "IHDR" type come first, then width at 16 and height at
  // 20, which puts bit depth at 24 and colour type at 25.
  EXPECT_EQ(B[25], PNG_COLOR_TYPE_RGB_ALPHA);  // IHDR colour type
  EXPECT_EQ(B[24], 8);                         // bit depth
  S.SetPosition(0);
  EXPECT_EQ(LoadPng(S), Src);
  EXPECT_EQ(ReadPngSize(B.data(), B.size()), (TImageSize{13, 7}));
  EXPECT_THROW(EncodePng(Bitmap32()), EImageError);
}

TEST(Png, PaletteWithTransparency) {
  // 2-bit indices, five pixels in two bytes; tRNS covers the first three entries only.
  PngSpec S{.Width = 5, .Height = 1, .ColorType = PNG_COLOR_TYPE_PALETTE, .BitDepth = 2};
  S.Palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  S.TransAlpha = {255, 0, 128};
  // 0b00011011 holds indices 0, 1, 2, 3 and the second byte index 0 for the fifth pixel; entry 3
  // lies past the three tRNS values and stays opaque.
  S.Rows = {{0b00011011, 0b00000000}};
  ExpectPixels(Load(WritePng(S)), 5, 1,
               {Color32(255, 0, 0), Color32(0, 255, 0, 0), Color32(0, 0, 255, 128), Color32(255, 255, 255), Color32(255, 0, 0)});
}

TEST(Png, GreyDepthsAndTransparentGrey) {
  {
    PngSpec S{.Width = 9, .Height = 1, .ColorType = PNG_COLOR_TYPE_GRAY, .BitDepth = 1};
    // Bits 1,0,1,1,0,0,0,0 then 1 give nine pixels, with 1 meaning white.
    S.Rows = {{0b10110000, 0b10000000}};
    const TColor32 W = Color32(255, 255, 255), K = Color32(0, 0, 0);
    ExpectPixels(Load(WritePng(S)), 9, 1, {W, K, W, W, K, K, K, K, W});
  }
  {
    // 16-bit grey + alpha, scaled to 8 bits with rounding.
    PngSpec S{.Width = 2, .Height = 1, .ColorType = PNG_COLOR_TYPE_GRAY_ALPHA, .BitDepth = 16};
    // 0x1234 / 257 rounds to 0x12 and 0x8080 is exactly 0x80 * 257; the alpha values 0xFFFF and
    // 0x0000 become 255 and 0.
    S.Rows = {{0x12, 0x34, 0xFF, 0xFF, 0x80, 0x80, 0x00, 0x00}};
    ExpectPixels(Load(WritePng(S)), 2, 1, {Color32(0x12, 0x12, 0x12), Color32(0x80, 0x80, 0x80, 0)});
  }
  {
    PngSpec S{.Width = 3, .Height = 1, .ColorType = PNG_COLOR_TYPE_GRAY, .BitDepth = 8, .HasTransColor = true};
    S.TransColor.gray = 0x40;
    // Only the exact key 0x40 turns transparent; 0x41 stays opaque.
    S.Rows = {{0x40, 0x41, 0x00}};
    ExpectPixels(Load(WritePng(S)), 3, 1, {Color32(0x40, 0x40, 0x40, 0), Color32(0x41, 0x41, 0x41), Color32(0, 0, 0)});
  }
}

TEST(Png, Rgb16InterlacedAndRgbWithTransparentColour) {
  // Adam7 spreads every pass over the picture, so a mistake in de-interlacing moves pixels.
  const Bitmap32 Expected = MakePicture(11, 9, true);
  PngSpec S{.Width = 11, .Height = 9, .ColorType = PNG_COLOR_TYPE_RGB, .BitDepth = 16, .Interlaced = true};
  for (int Y = 0; Y < 9; ++Y) {
    Bytes Row;
    for (int X = 0; X < 11; ++X) {
      const TColor32 C = Expected.Pixel(X, Y);
      for (std::uint8_t V : {RedComponent(C), GreenComponent(C), BlueComponent(C)}) {
        // Writing V in both bytes stores V * 257, which divides back to V exactly.
        Row.push_back(V);  // V * 257: scales back to V exactly
        Row.push_back(V);
      }
    }
    S.Rows.push_back(Row);
  }
  EXPECT_EQ(Load(WritePng(S)), Expected);

  PngSpec T{.Width = 2, .Height = 1, .ColorType = PNG_COLOR_TYPE_RGB, .BitDepth = 8, .HasTransColor = true};
  T.TransColor.red = 1;
  T.TransColor.green = 2;
  T.TransColor.blue = 3;
  // The second pixel differs from the key only in blue, so it keeps full alpha.
  T.Rows = {{1, 2, 3, 1, 2, 4}};
  ExpectPixels(Load(WritePng(T)), 2, 1, {Color32(1, 2, 3, 0), Color32(1, 2, 4)});
}

TEST(Png, AncillaryChunkWithBadCrcIsSkippedSilently) {
  PngSpec S{.Width = 1, .Height = 1, .ColorType = PNG_COLOR_TYPE_RGB, .BitDepth = 8, .Text = "hello there"};
  S.Rows = {{7, 8, 9}};
  Bytes B = WritePng(S);
  // end("hello") - 1 leaves the terminating nul out of the search.
  const auto It = std::search(B.begin(), B.end(), std::begin("hello"), std::end("hello") - 1);
  ASSERT_NE(It, B.end());
  *It = 'j';  // the tEXt chunk's CRC no longer matches
  testing::internal::CaptureStderr();
  Bitmap32 Back;
  EXPECT_NO_THROW(Back = Load(B));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ExpectPixels(Back, 1, 1, {Color32(7, 8, 9)});
}
