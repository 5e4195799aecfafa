// PNG through libpng. libpng reports errors through a function that must not return; ours
// longjmps back (libpng's own png_longjmp) into small functions that hold only plain data, and the
// caller turns that into EImageError. Warnings are dropped, nothing is printed.
#include <bit>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>

#include <png.h>

#include "core/ImageCodecs.h"

namespace tessellon {

namespace {

static_assert(std::endian::native == std::endian::little, "Bitmap32 rows are handed to libpng as BGRA bytes");

// deflate cannot expand data by more than this factor (a 258-byte match per two bits).
constexpr std::uint64_t kMaxDeflateRatio = 1032;

struct TPngContext {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  bool Writing = false;
  std::string Message;
  // reading
  const std::uint8_t* Data = nullptr;
  std::size_t Size = 0;
  std::size_t Pos = 0;
  std::uint64_t IdatBytes = 0;
  // writing
  std::vector<std::uint8_t> Out;
  bool OutOfMemory = false;

  Bitmap32 Result;
  std::vector<png_bytep> Rows;

  ~TPngContext() {
    if (Png == nullptr) return;
    if (Writing)
      png_destroy_write_struct(&Png, Info ? &Info : nullptr);
    else
      png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
  }
};

[[noreturn]] void PngErrorFn(png_structp Png, png_const_charp Message) {
  auto* C = static_cast<TPngContext*>(png_get_error_ptr(Png));
  if (C->Message.empty()) {
    // Assigning a string can throw; it must not escape through libpng's C frames.
    try {
      C->Message = Message ? Message : "unknown error";
    } catch (...) {
    }
  }
  png_longjmp(Png, 1);
}

void PngWarningFn(png_structp, png_const_charp) {}

void PngReadFn(png_structp Png, png_bytep Buffer, png_size_t Length) {
  auto* C = static_cast<TPngContext*>(png_get_io_ptr(Png));
  if (Length > C->Size - C->Pos) png_error(Png, "PNG data is truncated");
  std::memcpy(Buffer, C->Data + C->Pos, Length);
  C->Pos += Length;
}

void PngWriteFn(png_structp Png, png_bytep Buffer, png_size_t Length) {
  auto* C = static_cast<TPngContext*>(png_get_io_ptr(Png));
  try {
    C->Out.insert(C->Out.end(), Buffer, Buffer + Length);
  } catch (...) {
    C->OutOfMemory = true;
  }
  if (C->OutOfMemory) png_error(Png, "out of memory");
}

void PngFlushFn(png_structp) {}

// libpng's errors longjmp back to here, so no objects with destructors live in this function.
bool RunReader(TPngContext& C, bool HeaderOnly) {
  if (setjmp(png_jmpbuf(C.Png))) return false;
  png_set_read_fn(C.Png, &C, PngReadFn);
  // libpng refuses larger sizes while reading the header, before anything is allocated.
  png_set_user_limits(C.Png, kMaxBitmapSide, kMaxBitmapSide);
  png_set_chunk_malloc_max(C.Png, 16 * 1024 * 1024);
  png_read_info(C.Png, C.Info);

  png_uint_32 Width = 0, Height = 0;
  int BitDepth = 0, ColorType = 0, Interlace = 0;
  png_get_IHDR(C.Png, C.Info, &Width, &Height, &BitDepth, &ColorType, &Interlace, nullptr, nullptr);
  imagecodecs_detail::CheckPictureSize("PNG", Width, Height);
  if (HeaderOnly) return true;

  const std::uint64_t PixelBytes = (std::uint64_t(Width) * png_get_channels(C.Png, C.Info) * BitDepth + 7) / 8 * Height;
  if (PixelBytes > (C.IdatBytes + 16) * kMaxDeflateRatio)  // 16: zlib header and end slack
    png_error(C.Png, "file is too short for its picture size");

  // Everything becomes 8-bit B, G, R, A, which is Bitmap32's memory layout.
  png_set_expand(C.Png);  // palette -> RGB, grey < 8 bits -> 8 bits, tRNS -> alpha
  if (BitDepth == 16) png_set_scale_16(C.Png);
  if (!(ColorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(C.Png);
  if (!(ColorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(C.Png, C.Info, PNG_INFO_tRNS))
    png_set_filler(C.Png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(C.Png);
  png_set_interlace_handling(C.Png);
  png_read_update_info(C.Png, C.Info);
  if (png_get_bit_depth(C.Png, C.Info) != 8 || png_get_channels(C.Png, C.Info) != 4 ||
      png_get_rowbytes(C.Png, C.Info) != std::size_t(Width) * 4)
    png_error(C.Png, "unexpected output format");

  C.Result.SetSize(int(Width), int(Height));
  C.Rows.resize(Height);
  for (png_uint_32 Y = 0; Y < Height; ++Y) C.Rows[Y] = reinterpret_cast<png_bytep>(C.Result.ScanLine(int(Y)));
  png_read_image(C.Png, C.Rows.data());
  png_read_end(C.Png, nullptr);  // a file cut off after the pixels is still a broken file
  return true;
}

std::uint32_t BE32(const std::uint8_t* P) {
  return (std::uint32_t(P[0]) << 24) | (std::uint32_t(P[1]) << 16) | (std::uint32_t(P[2]) << 8) | P[3];
}

// Walks the chunk list before libpng starts: every chunk up to IEND must be in the file, so a
// truncated file fails before its picture is allocated. Returns the compressed pixel data's size.
std::uint64_t CheckChunks(const std::uint8_t* Data, std::size_t Size) {
  std::size_t Pos = 8;
  std::uint64_t Idat = 0;
  for (;;) {
    if (Size - Pos < 12 || BE32(Data + Pos) > Size - Pos - 12)
      throw EImageError("Cannot read PNG picture: PNG data is truncated");
    const std::uint32_t Length = BE32(Data + Pos);
    if (std::memcmp(Data + Pos + 4, "IDAT", 4) == 0) Idat += Length;
    if (std::memcmp(Data + Pos + 4, "IEND", 4) == 0) return Idat;
    Pos += 12 + std::size_t(Length);
  }
}

std::unique_ptr<TPngContext> Decode(const std::uint8_t* Data, std::size_t Size, bool HeaderOnly) {
  if (Data == nullptr || Size < 8 || png_sig_cmp(Data, 0, 8) != 0) throw EImageError("Not a PNG picture");
  // libpng would only say "Invalid IHDR data" for a size it refuses; name the size instead.
  if (Size >= 24 && std::memcmp(Data + 12, "IHDR", 4) == 0)
    imagecodecs_detail::CheckPictureSize("PNG", BE32(Data + 16), BE32(Data + 20));
  auto C = std::make_unique<TPngContext>();
  C->Data = Data;
  C->Size = Size;
  if (!HeaderOnly) C->IdatBytes = CheckChunks(Data, Size);
  C->Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, C.get(), PngErrorFn, PngWarningFn);
  if (C->Png == nullptr) throw EImageError("Cannot read PNG picture: out of memory");
  C->Info = png_create_info_struct(C->Png);
  if (C->Info == nullptr) throw EImageError("Cannot read PNG picture: out of memory");
  if (!RunReader(*C, HeaderOnly)) throw EImageError("Cannot read PNG picture: " + C->Message);
  return C;
}

bool RunWriter(TPngContext& C, const Bitmap32& Bitmap) {
  if (setjmp(png_jmpbuf(C.Png))) return false;
  png_set_write_fn(C.Png, &C, PngWriteFn, PngFlushFn);
  png_set_IHDR(C.Png, C.Info, png_uint_32(Bitmap.Width()), png_uint_32(Bitmap.Height()), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(C.Png, C.Info);
  png_set_bgr(C.Png);
  // libpng takes non-const rows but only reads them.
  for (int Y = 0; Y < Bitmap.Height(); ++Y)
    C.Rows[std::size_t(Y)] = reinterpret_cast<png_bytep>(const_cast<TColor32*>(Bitmap.ScanLine(Y)));
  png_write_image(C.Png, C.Rows.data());
  png_write_end(C.Png, nullptr);
  return true;
}

}  // namespace

Bitmap32 LoadPng(const std::uint8_t* Data, std::size_t Size) {
  auto C = Decode(Data, Size, false);
  return std::move(C->Result);
}

Bitmap32 LoadPng(TStream& Source, std::int64_t Count) {
  const auto Bytes = imagecodecs_detail::ReadPictureBytes(Source, Count);
  return LoadPng(Bytes.data(), Bytes.size());
}

TImageSize ReadPngSize(const std::uint8_t* Data, std::size_t Size) {
  auto C = Decode(Data, Size, true);
  return {int(png_get_image_width(C->Png, C->Info)), int(png_get_image_height(C->Png, C->Info))};
}

std::vector<std::uint8_t> EncodePng(const Bitmap32& Bitmap) {
  if (Bitmap.Empty()) throw EImageError("Cannot save an empty picture as PNG");
  auto C = std::make_unique<TPngContext>();
  C->Writing = true;
  C->Rows.resize(std::size_t(Bitmap.Height()));
  C->Out.reserve(std::size_t(Bitmap.Width()) * Bitmap.Height() / 2 + 1024);
  C->Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, C.get(), PngErrorFn, PngWarningFn);
  if (C->Png == nullptr) throw EImageError("Cannot write PNG picture: out of memory");
  C->Info = png_create_info_struct(C->Png);
  if (C->Info == nullptr) throw EImageError("Cannot write PNG picture: out of memory");
  if (!RunWriter(*C, Bitmap)) throw EImageError("Cannot write PNG picture: " + C->Message);
  return std::move(C->Out);
}

void SavePng(const Bitmap32& Bitmap, TStream& Dest) {
  const auto Bytes = EncodePng(Bitmap);
  Dest.WriteBuffer(Bytes.data(), std::int64_t(Bytes.size()));
}

}  // namespace tessellon
