// Broken and hostile pictures: every one must end in EImageError with a message saying what is
// wrong, never a crash, a huge allocation or a silent half-picture.
#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>

#include "support/CodecTestUtil.h"
#include "core/ImageCodecs.h"
#include "core/Streams.h"

using namespace tessellon;
using namespace codectest;

namespace {

// One value per entry point: the four loaders, the animation loader, format detection, and the
// four readers that fetch only the size.
enum class Reader { Bmp, Png, Jpeg, Gif, GifAnimation, Auto, BmpSize, PngSize, JpegSize, GifSize };

// Empty input is passed as a null pointer with size 0. Results are discarded; only whether and how
// a call throws matters.
void ReadWith(Reader R, const Bytes& B) {
  const std::uint8_t* D = B.empty() ? nullptr : B.data();
  switch (R) {
    case Reader::Bmp: LoadBmp(D, B.size()); break;
    case Reader::Png: LoadPng(D, B.size()); break;
    case Reader::Jpeg: LoadJpeg(D, B.size()); break;
    case Reader::Gif: LoadGif(D, B.size()); break;
    case Reader::GifAnimation: LoadGifAnimation(D, B.size()); break;
    case Reader::Auto: LoadImageAuto(D, B.size()); break;
    case Reader::BmpSize: ReadBmpSize(D, B.size()); break;
    case Reader::PngSize: ReadPngSize(D, B.size()); break;
    case Reader::JpegSize: ReadJpegSize(D, B.size()); break;
    case Reader::GifSize: ReadGifSize(D, B.size()); break;
  }
}

// Keeps the first Keep bytes and never grows the buffer.
Bytes Cut(Bytes B, std::size_t Keep) {
  B.resize(std::min(Keep, B.size()));
  return B;
}

// Overwrites consecutive bytes from At. at() throws std::out_of_range rather than writing past the
// end when the patch does not fit.
Bytes Patch(Bytes B, std::size_t At, std::initializer_list<std::uint8_t> Values) {
  for (auto V : Values) B.at(At++) = V;
  return B;
}

// Little-endian, as BMP fields are stored: 0x80000000 becomes 00 00 00 80.
Bytes Put32At(Bytes B, std::size_t At, std::uint32_t V) {
  return Patch(std::move(B), At, {std::uint8_t(V), std::uint8_t(V >> 8), std::uint8_t(V >> 16), std::uint8_t(V >> 24)});
}

// --- BMP -----------------------------------------------------------------------------------------
Bytes Bmp8(std::uint8_t Index) {
  // 2 x 1, two palette entries.
  return MakeBmp({.Width = 2, .Height = 1, .BitCount = 8, .Palette = {Color32(1, 2, 3), Color32(4, 5, 6)}, .ClrUsed = 2,
                  .Pixels = {0, Index, 0, 0}});
}

// --- PNG -----------------------------------------------------------------------------------------
Bytes PngWithSize(std::uint32_t W, std::uint32_t H) {
  // Bytes 16..23 are the big-endian IHDR width and height, after the 8-byte signature, chunk
  // length and type.
  Bytes B = EncodePng(MakePicture(4, 4));
  B = Patch(std::move(B), 16, {std::uint8_t(W >> 24), std::uint8_t(W >> 16), std::uint8_t(W >> 8), std::uint8_t(W)});
  B = Patch(std::move(B), 20, {std::uint8_t(H >> 24), std::uint8_t(H >> 16), std::uint8_t(H >> 8), std::uint8_t(H)});
  // The CRC covers the 4-byte type and 13 data bytes starting at 12, and is stored at 29.
  // Recomputing it lets the reader reach its size checks instead of stopping at a bad checksum.
  const uLong Crc = crc32(0, B.data() + 12, 17);  // chunk type and data
  return Patch(std::move(B), 29, {std::uint8_t(Crc >> 24), std::uint8_t(Crc >> 16), std::uint8_t(Crc >> 8), std::uint8_t(Crc)});
}

// --- JPEG ----------------------------------------------------------------------------------------
Bytes JpegWithSize(int W, int H) {
  // Scans past the SOI marker for SOF0. Height sits at I + 5 and width at I + 7, and the bound I +
  // 9 < size keeps the four patched bytes inside the buffer.
  Bytes B = EncodeJpeg(MakePicture(16, 16, true));
  for (std::size_t I = 2; I + 9 < B.size(); ++I)
    if (B[I] == 0xFF && B[I + 1] == 0xC0)  // SOF0: length, precision, height, width (big-endian)
      return Patch(std::move(B), I + 5, {std::uint8_t(H >> 8), std::uint8_t(H), std::uint8_t(W >> 8), std::uint8_t(W)});
  // The test is marked failed, but the case goes on with the unpatched picture.
  ADD_FAILURE() << "no SOF0 marker";
  return B;
}

// --- GIF -----------------------------------------------------------------------------------------
// Two colours in the global table; one 3 x 2 frame. Layout: 13-byte header, 6-byte table,
// 8-byte graphic control extension, then the image descriptor at 27.
constexpr std::size_t kGifDescriptor = 27;

// Both frames are the same; by default their indices alternate between the two global colours.
Bytes SmallGif(std::vector<TColor32> Local = {}, Bytes Pixels = {0, 1, 0, 1, 0, 1}) {
  GifSpec S{.Width = 3, .Height = 2, .GlobalMap = {Color32(255, 0, 0), Color32(0, 0, 255)}};
  GifFrameSpec F{.Width = 3, .Height = 2, .LocalMap = std::move(Local), .Pixels = std::move(Pixels)};
  S.Frames = {F, F};
  return WriteGif(S);
}

// Byte 9 of the 10-byte image descriptor holds its flags; clearing it drops the local table flag.
// The 12 bytes erased after it are the four 3-byte colours. Only the first frame is changed.
Bytes GifIndexOutOfRange() {
  // Written with a 4-colour local table and index 3, then the local table is cut out, so the
  // frame's indices refer to the 2-colour global table.
  Bytes B = SmallGif({0, 0, 0, Color32(9, 9, 9)}, {0, 1, 3, 0, 0, 0});
  // 0x2C is the image separator, so the fixed layout is confirmed before bytes are cut.
  EXPECT_EQ(B[kGifDescriptor], 0x2C);
  B[kGifDescriptor + 9] = 0;
  B.erase(B.begin() + kGifDescriptor + 10, B.begin() + kGifDescriptor + 10 + 12);
  return B;
}

Bytes GifWithoutColourTable() {
  Bytes B = SmallGif();
  // Byte 10 holds the screen descriptor's flags; clearing bit 7 and erasing the 6 bytes of the two
  // colours leaves no table at all.
  B[10] &= 0x7F;  // no global table flag
  B.erase(B.begin() + 13, B.begin() + 19);
  return B;
}

Bytes GifFrameSize(int W, int H) {
  Bytes B = SmallGif();
  EXPECT_EQ(B[kGifDescriptor], 0x2C);
  // Width at descriptor + 5 and height at + 7, both little-endian, after the separator, left and
  // top. Only the first frame is patched.
  return Patch(std::move(B), kGifDescriptor + 5, {std::uint8_t(W), std::uint8_t(W >> 8), std::uint8_t(H), std::uint8_t(H >> 8)});
}

struct BadCase {
  const char* Name;
  Reader R;
  std::function<Bytes()> Make;
  // A substring that what() must contain, not the whole message.
  const char* Message;  // part of the expected message
};

std::vector<BadCase> Cases() {
  const auto Bmp24 = [] { return EncodeBmp(MakePicture(8, 8), TBmpFormat::bf24); };
  const auto Png = [] { return EncodePng(MakePicture(8, 8)); };
  const auto Jpeg = [] { return EncodeJpeg(MakePicture(16, 16, true)); };
  const auto Gif = [] { return SmallGif(); };
  // Bmp24 offsets used below: 10 pixel data offset, 14 header size, 18 width, 22 height, 28 bit
  // count and 30 compression. "bmp pixels cut" keeps the 54-byte headers and 7 of the 8 rows of 24
  // bytes; "bmp palette cut" keeps one 4-byte palette entry and one byte more. GIF offsets 6 and 8
  // are the screen width and height, so {0x20, 0x4E} is 20000.
  return {
      // Empty and wrong magic.
      {"empty bmp", Reader::Bmp, [] { return Bytes{}; }, "Not a BMP"},
      {"empty png", Reader::Png, [] { return Bytes{}; }, "Not a PNG"},
      {"empty jpeg", Reader::Jpeg, [] { return Bytes{}; }, "Not a JPEG"},
      {"empty gif", Reader::Gif, [] { return Bytes{}; }, "Not a GIF"},
      {"empty auto", Reader::Auto, [] { return Bytes{}; }, "Unknown picture format"},
      {"png given to bmp reader", Reader::Bmp, Png, "Not a BMP"},
      {"bmp given to png reader", Reader::Png, Bmp24, "Not a PNG"},
      {"gif given to jpeg reader", Reader::Jpeg, Gif, "Not a JPEG"},
      {"jpeg given to gif reader", Reader::Gif, Jpeg, "Not a GIF"},
      {"text", Reader::Auto, [] { return Bytes{'h', 'e', 'l', 'l', 'o'}; }, "Unknown picture format"},
      {"jpeg magic then junk", Reader::Jpeg, [] { return Bytes{0xFF, 0xD8, 0xFF, 0x00, 0x01, 0x02}; }, "JPEG"},

      // Truncated.
      {"bmp header cut", Reader::Bmp, [&] { return Cut(Bmp24(), 30); }, "truncated"},
      {"bmp size header cut", Reader::BmpSize, [&] { return Cut(Bmp24(), 20); }, "truncated"},
      {"bmp pixels cut", Reader::Bmp, [&] { return Cut(Bmp24(), 54 + 24 * 7); }, "truncated"},
      {"bmp offset past the end", Reader::Bmp, [&] { return Put32At(Bmp24(), 10, 100000); }, "truncated"},
      {"bmp palette cut", Reader::Bmp, [] { return Cut(Bmp8(1), 14 + 40 + 5); }, "truncated"},
      {"bmp rle without end", Reader::Bmp,
       [] {
         // An 8-bit RLE run of four pixels of index 1, then an end of line: only the first of two
         // rows is filled, and no end of bitmap follows.
         return MakeBmp({.Width = 4, .Height = 2, .BitCount = 8, .Compression = 1, .Palette = {0, 0}, .ClrUsed = 2,
                         .Pixels = {4, 1, 0, 0}});
       },
       "truncated"},
      {"png cut in the pixels", Reader::Png, [&] { return Cut(Png(), Png().size() * 6 / 10); }, "truncated"},
      {"png without its end chunk", Reader::Png, [&] { return Cut(Png(), Png().size() - 12); }, "truncated"},
      {"png cut in the header", Reader::PngSize, [&] { return Cut(Png(), 20); }, "truncated"},
      {"jpeg cut in half", Reader::Jpeg, [&] { return Cut(Jpeg(), Jpeg().size() / 2); }, "Premature end"},
      {"jpeg cut in the header", Reader::JpegSize, [&] { return Cut(Jpeg(), 100); }, "JPEG"},
      {"gif cut in the first frame", Reader::Gif, [&] { return Cut(Gif(), kGifDescriptor + 14); }, "truncated"},
      {"gif cut in the second frame", Reader::GifAnimation, [&] { return Cut(Gif(), Gif().size() - 5); }, "truncated"},
      {"gif cut in the header", Reader::Gif, [&] { return Cut(Gif(), 9); }, "GIF"},
      {"gif size cut", Reader::GifSize, [&] { return Cut(Gif(), 8); }, "truncated"},
      {"gif header only", Reader::GifAnimation, [&] { return Cut(Gif(), 19); }, "GIF"},

      // Absurd sizes, refused before allocating.
      {"bmp too wide", Reader::Bmp, [&] { return Put32At(Bmp24(), 18, 20000); }, "too large"},
      {"bmp size too wide", Reader::BmpSize, [&] { return Put32At(Bmp24(), 18, 20000); }, "too large"},
      {"bmp most negative height", Reader::Bmp, [&] { return Put32At(Bmp24(), 22, 0x80000000u); }, "too large"},
      {"bmp maximum size, tiny file", Reader::Bmp,
       [&] { return Put32At(Put32At(Bmp24(), 18, 16384), 22, 16384); }, "truncated"},
      {"bmp rle maximum size, broken", Reader::Bmp,
       [] {
         // 16384 passes the size check, unlike 20000, so this failure must come from the broken
         // run data.
         return MakeBmp({.Width = 16384, .Height = 16384, .BitCount = 8, .Compression = 1, .Palette = {0, 0},
                         .ClrUsed = 2, .Pixels = {4, 1, 0, 0}});
       },
       "truncated"},
      {"gif maximum screen, broken frame", Reader::Gif,
       [&] { return Cut(Patch(Gif(), 6, {0x00, 0x40, 0x00, 0x40}), kGifDescriptor + 14); }, "truncated"},
      {"png too wide", Reader::Png, [] { return PngWithSize(20000, 4); }, "too large"},
      {"png size too tall", Reader::PngSize, [] { return PngWithSize(4, 0x80000000u); }, "too large"},
      {"png maximum size, tiny file", Reader::Png, [] { return PngWithSize(16384, 16384); }, "too short"},
      {"jpeg too wide", Reader::Jpeg, [] { return JpegWithSize(20000, 16); }, "too large"},
      {"jpeg size too wide", Reader::JpegSize, [] { return JpegWithSize(20000, 16); }, "too large"},
      {"jpeg maximum size, tiny file", Reader::Jpeg, [] { return JpegWithSize(16384, 16384); }, "too short"},
      {"gif screen too wide", Reader::Gif, [&] { return Patch(Gif(), 6, {0x20, 0x4E}); }, "too large"},
      {"gif size too wide", Reader::GifSize, [&] { return Patch(Gif(), 6, {0x20, 0x4E}); }, "too large"},
      {"gif frame too wide", Reader::Gif, [] { return GifFrameSize(20000, 2); }, "out of range"},

      // No pixels.
      {"bmp zero width", Reader::Bmp, [&] { return Put32At(Bmp24(), 18, 0); }, "no pixels"},
      {"bmp zero height", Reader::Bmp, [&] { return Put32At(Bmp24(), 22, 0); }, "no pixels"},
      {"png zero width", Reader::Png, [] { return PngWithSize(0, 4); }, "no pixels"},
      {"jpeg zero height", Reader::Jpeg, [] { return JpegWithSize(16, 0); }, "JPEG"},
      {"gif zero screen", Reader::Gif, [&] { return Patch(Gif(), 6, {0, 0, 0, 0}); }, "no pixels"},
      {"gif zero-width frame", Reader::GifAnimation, [] { return GifFrameSize(0, 2); }, "out of range"},

      // Palettes.
      {"bmp index past clrUsed", Reader::Bmp, [] { return Bmp8(5); }, "palette index out of range"},
      {"bmp rle index past clrUsed", Reader::Bmp,
       [] {
         // A run of two pixels of index 7 with only two palette entries, then an end of bitmap.
         return MakeBmp({.Width = 4, .Height = 1, .BitCount = 8, .Compression = 1, .Palette = {0, 0}, .ClrUsed = 2,
                         .Pixels = {2, 7, 0, 1}});
       },
       "palette index out of range"},
      {"gif index past its table", Reader::Gif, GifIndexOutOfRange, "palette index out of range"},
      {"gif without any colour table", Reader::Gif, GifWithoutColourTable, "colour table"},

      // Unsupported BMP variants.
      {"bmp 2 bits per pixel", Reader::Bmp, [&] { return Patch(Bmp24(), 28, {2}); }, "bit depth"},
      {"bmp header size 64", Reader::Bmp, [&] { return Put32At(Bmp24(), 14, 64); }, "header size"},
      {"bmp 24-bit bit fields", Reader::Bmp, [&] { return Put32At(Bmp24(), 30, 3); }, "bit fields"},
      {"bmp embedded jpeg", Reader::Bmp, [&] { return Put32At(Bmp24(), 30, 4); }, "not supported"},
      {"bmp unknown compression", Reader::Bmp, [&] { return Put32At(Bmp24(), 30, 99); }, "compression"},
      {"bmp top-down rle", Reader::Bmp,
       [] {
         // A negative height means top-down rows, refused in combination with RLE.
         return MakeBmp({.Width = 1, .Height = -1, .BitCount = 8, .Compression = 1, .Palette = {0}, .ClrUsed = 1,
                         .Pixels = {0, 1}});
       },
       "top-down"},
  };
}

}  // namespace

// Returning normally fails the case. An exception of another type escapes the catch and gtest
// reports it as an error.
TEST(BadImages, EachFailsWithAClearImageError) {
  for (const auto& C : Cases()) {
    SCOPED_TRACE(C.Name);
    const Bytes B = C.Make();
    try {
      ReadWith(C.R, B);
      ADD_FAILURE() << "no error";
    } catch (const EImageError& E) {
      EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << "message: " << E.what();
    }
  }
}

TEST(BadImages, StreamShorterThanTheGivenCount) {
  const Bytes Png = EncodePng(MakePicture(2, 2));
  TMemoryStream S(Png);
  // The stream holds one byte fewer than the count asked for, so the PNG load must throw rather
  // than read past the end.
  EXPECT_THROW(LoadPng(S, std::int64_t(Png.size()) + 1), EImageError);
  // Rewinds so the second read starts at the signature whatever the first one consumed.
  S.SetPosition(0);
  EXPECT_EQ(LoadImageAuto(S, std::int64_t(Png.size())).Width(), 2);
}
