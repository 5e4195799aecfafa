// Windows icon files: writing the classic layout and checking a file's directory.
#include <algorithm>

#include "PackManifest.h"
#include "core/ImageCodecs.h"

namespace tessellon::tool {

namespace {
// Little-endian, low byte first. Only the low 16 bits of V are written.
void Put16(std::vector<std::uint8_t>& Out, std::uint32_t V) {
  Out.push_back(static_cast<std::uint8_t>(V));
  Out.push_back(static_cast<std::uint8_t>(V >> 8));
}
void Put32(std::vector<std::uint8_t>& Out, std::uint32_t V) {
  Put16(Out, V & 0xFFFF);
  Put16(Out, V >> 16);
}
// Little-endian reads. The caller must make sure that the bytes up to At+1 (Get16) or At+3 (Get32)
// lie inside B.
std::uint32_t Get16(const std::vector<std::uint8_t>& B, std::size_t At) { return B[At] | B[At + 1] << 8; }
std::uint32_t Get32(const std::vector<std::uint8_t>& B, std::size_t At) { return Get16(B, At) | Get16(B, At + 2) << 16; }

// A 32-bit DIB with height doubled for the AND mask that follows it, rows bottom-up.
std::vector<std::uint8_t> IconDib(const Bitmap32& B) {
  const int w = B.Width(), h = B.Height();
  // Each row of the one-bit mask is padded to whole 32-bit words: a width of 48 gives (48+31)/32 =
  // 2 words, which is 8 bytes.
  const int maskStride = ((w + 31) / 32) * 4;
  std::vector<std::uint8_t> out;
  // A 40-byte BITMAPINFOHEADER. The height is doubled to cover the colour rows and the mask rows,
  // followed by 1 plane, 32 bits per pixel and no compression.
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(w));
  Put32(out, static_cast<std::uint32_t>(h * 2));
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 0);
  // Image size is the colour data plus the mask: a 16 x 16 picture gives 1024 + 64 = 1088.
  Put32(out, static_cast<std::uint32_t>(w * h * 4 + maskStride * h));
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const TColor32 c = B.Pixel(x, y);
      out.insert(out.end(), {BlueComponent(c), GreenComponent(c), RedComponent(c), AlphaComponent(c)});
    }
  // The mask marks the fully transparent pixels, for programs that ignore the alpha channel.
  for (int y = h - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(maskStride), 0);
    // Bit 7 of each mask byte is the leftmost pixel: x = 9 sets 0x40 in byte 1.
    for (int x = 0; x < w; ++x)
      if (AlphaComponent(B.Pixel(x, y)) == 0) row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}
}  // namespace

std::vector<std::uint8_t> EncodeIcon(const std::vector<Bitmap32>& Images) {
  // The directory count is written in 16 bits, but this writer takes at most 255 pictures.
  if (Images.empty() || Images.size() > 255) throw EPackError("an icon holds 1 to 255 pictures");
  std::vector<std::vector<std::uint8_t>> data;
  for (const Bitmap32& b : Images) {
    if (b.Width() < 1 || b.Width() > 256 || b.Height() < 1 || b.Height() > 256)
      throw EPackError("icon pictures are 1 to 256 pixels wide and high");
    // Only the width decides: a picture 256 wide is stored as PNG, and any narrower one is stored
    // as a DIB.
    data.push_back(b.Width() >= 256 ? EncodePng(b) : IconDib(b));
  }
  std::vector<std::uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(Images.size()));
  // Picture data starts after the 6-byte header and one 16-byte directory entry per picture: three
  // pictures start at 54.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(Images.size());
  for (std::size_t i = 0; i < Images.size(); ++i) {
    // 0 stands for 256 in the one-byte sizes.
    out.push_back(static_cast<std::uint8_t>(Images[i].Width() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(Images[i].Height() & 0xFF));
    // The colour count and the reserved byte are both 0, followed by 1 plane and 32 bits per
    // pixel.
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<std::uint32_t>(data[i].size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(data[i].size());
  }
  for (const auto& d : data) out.insert(out.end(), d.begin(), d.end());
  return out;
}

// Checks the header (reserved 0, type 1), a non-zero count and a complete directory. For each
// entry it checks that the data lies inside the file and starts with the eight-byte PNG signature
// or a 40-byte bitmap header size.
void CheckIconFile(const std::vector<std::uint8_t>& B, const std::string& What) {
  if (B.size() < 6 || Get16(B, 0) != 0 || Get16(B, 2) != 1) throw EPackError(What + " is not an icon (.ico) file");
  const std::uint32_t count = Get16(B, 4);
  if (count == 0) throw EPackError(What + " holds no icon pictures");
  if (B.size() < 6 + std::size_t(16) * count) throw EPackError(What + " is cut short in its directory");
  static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + std::size_t(16) * i;
    const std::uint64_t size = Get32(B, entry + 8), offset = Get32(B, entry + 12);
    // The sizes are 64-bit, so offset + size cannot wrap. The 8-byte minimum keeps the signature
    // compare and Get32 inside the file.
    if (size < 8 || offset + size > B.size())
      throw EPackError(What + ": icon picture " + std::to_string(i + 1) + " lies outside the file");
    const auto at = B.begin() + static_cast<std::ptrdiff_t>(offset);
    if (!std::equal(png, png + 8, at) && Get32(B, static_cast<std::size_t>(offset)) != 40)
      throw EPackError(What + ": icon picture " + std::to_string(i + 1) + " is neither a PNG nor a bitmap");
  }
}

// Crops the centre square and scales it to Side x Side. For a 300 x 200 picture the crop is 200 x
// 200, starting at x 50.
Bitmap32 SquareThumbnail(const Bitmap32& Picture, int Side) {
  const int s = std::min(Picture.Width(), Picture.Height());
  Bitmap32 square(s, s);
  square.Draw(0, 0, TRect{(Picture.Width() - s) / 2, (Picture.Height() - s) / 2, (Picture.Width() - s) / 2 + s,
                          (Picture.Height() - s) / 2 + s},
              Picture);
  // Halving first keeps the bilinear step from skipping most of the pixels.
  while (square.Width() >= Side * 2) {
    const int h = square.Width() / 2;
    Bitmap32 half(h, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < h; ++x) {
        unsigned sum[4] = {0, 0, 0, 0};
        for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
          const TColor32 c = square.Pixel(2 * x + dx, 2 * y + dy);
          sum[0] += AlphaComponent(c);
          sum[1] += RedComponent(c);
          sum[2] += GreenComponent(c);
          sum[3] += BlueComponent(c);
        }
        // Each channel is the mean of the 2 x 2 block, rounded to nearest by the +2: sums of 1 and
        // 2 give 0 and 1.
        half.SetPixel(x, y, Color32(std::uint8_t((sum[1] + 2) / 4), std::uint8_t((sum[2] + 2) / 4),
                                    std::uint8_t((sum[3] + 2) / 4), std::uint8_t((sum[0] + 2) / 4)));
      }
    square = std::move(half);
  }
  // When halving lands exactly on Side, no resampling is done.
  if (square.Width() == Side) return square;
  Bitmap32 out(Side, Side);
  square.Resampler = TResampler::rsBilinear;
  square.DrawMode = TDrawMode::dmOpaque;
  out.Draw(out.BoundsRect(), square.BoundsRect(), square);
  return out;
}

}  // namespace tessellon::tool
