// JPEG through libjpeg (libjpeg-turbo's libjpeg API). libjpeg reports errors by calling a
// function that must not return; ours longjmps back into a small function that holds only plain
// data, and the caller turns that into EImageError. Nothing is printed.
#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstring>
#include <memory>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include "core/ImageCodecs.h"

#if !defined(JCS_ALPHA_EXTENSIONS)
#error "libjpeg-turbo's JCS_EXT_BGRA is needed"
#endif

namespace tessellon {

namespace {

// JCS_EXT_BGRA rows are B, G, R, A bytes, which is 0xAARRGGBB in memory on little-endian hosts.
static_assert(std::endian::native == std::endian::little, "Bitmap32 rows are fed to libjpeg as BGRA bytes");

// More scans than any real progressive picture has; each scan walks the whole coefficient buffer,
// so thousands of tiny scans would make a small file take minutes.
constexpr int kMaxJpegScans = 500;
// libjpeg's own working memory (the whole-picture coefficient buffer of progressive files).
constexpr long kMaxJpegMemory = 1024L * 1024 * 1024;

struct TJpegError {
  jpeg_error_mgr Pub;  // first, so libjpeg's err pointer is also ours
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX + 64];
};

[[noreturn]] void JpegFail(j_common_ptr Info, const char* Message) {
  auto* Err = reinterpret_cast<TJpegError*>(Info->err);
  std::snprintf(Err->Message, sizeof Err->Message, "%s", Message);
  std::longjmp(Err->Jump, 1);
}

[[noreturn]] void JpegErrorExit(j_common_ptr Info) {
  char Text[JMSG_LENGTH_MAX];
  Info->err->format_message(Info, Text);
  JpegFail(Info, Text);
}

void JpegEmitMessage(j_common_ptr Info, int Level) {
  if (Level >= 0) return;  // trace messages
  Info->err->num_warnings++;
  // libjpeg pads a truncated file with grey and carries on; a cut-off file is a broken file here.
  // Other "corrupt data" warnings are tolerated, as viewers do.
  if (Info->err->msg_code == JWRN_JPEG_EOF) JpegFail(Info, "Premature end of JPEG file");
}

void JpegOutputMessage(j_common_ptr) {}

void InstallErrorManager(TJpegError& Err) {
  jpeg_std_error(&Err.Pub);
  Err.Pub.error_exit = JpegErrorExit;
  Err.Pub.emit_message = JpegEmitMessage;
  Err.Pub.output_message = JpegOutputMessage;
  Err.Message[0] = '\0';
}

void JpegProgress(j_common_ptr Info) {
  if (Info->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(Info)->input_scan_number > kMaxJpegScans)
    JpegFail(Info, "JPEG file has too many scans");
}

struct TJpegDecoder {
  jpeg_decompress_struct Info{};
  TJpegError Error{};
  jpeg_progress_mgr Progress{};
  bool Created = false;
  bool Cmyk = false;
  Bitmap32 Result;
  std::vector<std::uint8_t> Row;  // CMYK samples of one row
  ~TJpegDecoder() {
    if (Created) jpeg_destroy_decompress(&Info);
  }
};

void ConvertCmykRow(const std::uint8_t* Src, TColor32* Dst, int Width, bool Inverted) {
  for (int X = 0; X < Width; ++X, Src += 4) {
    // Adobe writes the samples inverted (255 = no ink); others write ink amounts.
    unsigned C = Src[0], M = Src[1], Y = Src[2], K = Src[3];
    if (!Inverted) {
      C = 255 - C;
      M = 255 - M;
      Y = 255 - Y;
      K = 255 - K;
    }
    Dst[X] = Color32(std::uint8_t((C * K + 127) / 255), std::uint8_t((M * K + 127) / 255),
                     std::uint8_t((Y * K + 127) / 255));
  }
}

// libjpeg's errors longjmp back to here, so this function keeps no objects with destructors; all
// state lives in D. Returns false with D.Error.Message set when libjpeg gave up.
bool RunDecoder(TJpegDecoder& D, const std::uint8_t* Data, std::size_t Size, bool HeaderOnly, int MaxSide) {
  if (setjmp(D.Error.Jump)) return false;
  jpeg_create_decompress(&D.Info);
  D.Created = true;
  D.Info.mem->max_memory_to_use = kMaxJpegMemory;
  D.Progress.progress_monitor = JpegProgress;
  D.Info.progress = &D.Progress;
  jpeg_mem_src(&D.Info, Data, static_cast<unsigned long>(Size));
  jpeg_read_header(&D.Info, TRUE);

  imagecodecs_detail::CheckPictureSize("JPEG", D.Info.image_width, D.Info.image_height);
  if (HeaderOnly) return true;

  // Every 8x8 block of every component carries at least one Huffman-coded bit (its DC value), so
  // a file claiming more blocks than it has bits cannot be a real picture. Checked before the
  // picture and libjpeg's buffers are allocated. Arithmetic coding has no such floor.
  if (!D.Info.arith_code) {
    std::uint64_t Blocks = 0;
    for (int I = 0; I < D.Info.num_components; ++I)
      Blocks += std::uint64_t(D.Info.comp_info[I].width_in_blocks) * D.Info.comp_info[I].height_in_blocks;
    if (Blocks > std::uint64_t(Size) * 8)
      JpegFail(reinterpret_cast<j_common_ptr>(&D.Info), "JPEG file is too short for its picture size");
  }

  D.Cmyk = D.Info.jpeg_color_space == JCS_CMYK || D.Info.jpeg_color_space == JCS_YCCK;
  D.Info.out_color_space = D.Cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  // A picture larger than its use is decoded at a half, quarter or eighth of its size (libjpeg
  // scales in the transform): the full-size pixels are never made.
  const unsigned Side = std::max(D.Info.image_width, D.Info.image_height);
  unsigned Denom = 1;
  while (MaxSide > 0 && Denom < 8 && (Side + Denom - 1) / Denom > unsigned(MaxSide)) Denom *= 2;
  D.Info.scale_num = 1;
  D.Info.scale_denom = Denom;
  jpeg_start_decompress(&D.Info);
  const int Width = int(D.Info.output_width), Height = int(D.Info.output_height);
  if (Width != int((D.Info.image_width + Denom - 1) / Denom) || Height != int((D.Info.image_height + Denom - 1) / Denom) ||
      D.Info.output_components != 4)
    JpegFail(reinterpret_cast<j_common_ptr>(&D.Info), "Unexpected JPEG output format");

  D.Result.SetSize(Width, Height);
  if (D.Cmyk) D.Row.resize(std::size_t(Width) * 4);
  while (D.Info.output_scanline < D.Info.output_height) {
    const int Y = int(D.Info.output_scanline);
    JSAMPROW Row = D.Cmyk ? D.Row.data() : reinterpret_cast<JSAMPROW>(D.Result.ScanLine(Y));
    if (jpeg_read_scanlines(&D.Info, &Row, 1) != 1)
      JpegFail(reinterpret_cast<j_common_ptr>(&D.Info), "JPEG decoder stalled");
    if (D.Cmyk) ConvertCmykRow(D.Row.data(), D.Result.ScanLine(Y), Width, D.Info.saw_Adobe_marker);
  }
  // No jpeg_finish_decompress: the pixels are complete, and what follows them (EOI, trailing
  // bytes some cameras append) does not matter.
  return true;
}

std::unique_ptr<TJpegDecoder> Decode(const std::uint8_t* Data, std::size_t Size, bool HeaderOnly, int MaxSide = 0) {
  if (Data == nullptr || Size < 3 || Data[0] != 0xFF || Data[1] != 0xD8 || Data[2] != 0xFF)
    throw EImageError("Not a JPEG picture");
  auto D = std::make_unique<TJpegDecoder>();
  D->Info.err = &D->Error.Pub;
  InstallErrorManager(D->Error);
  if (!RunDecoder(*D, Data, Size, HeaderOnly, MaxSide))
    throw EImageError(std::string("Cannot read JPEG picture: ") + D->Error.Message);
  return D;
}

// Collects the compressed bytes in a vector. Growing it may throw, which must not cross libjpeg's
// C frames, so failures are turned into a libjpeg error.
struct TJpegDest {
  jpeg_destination_mgr Pub;  // first, so libjpeg's dest pointer is also ours
  std::vector<std::uint8_t> Buffer;
};

void GrowDest(j_compress_ptr Info, std::size_t NewSize) {
  auto* Dest = reinterpret_cast<TJpegDest*>(Info->dest);
  const std::size_t Used = Dest->Buffer.size() - Dest->Pub.free_in_buffer;
  bool Failed = false;
  try {
    Dest->Buffer.resize(NewSize);
  } catch (...) {
    Failed = true;
  }
  if (Failed) ERREXIT(Info, JERR_OUT_OF_MEMORY);
  Dest->Pub.next_output_byte = Dest->Buffer.data() + Used;
  Dest->Pub.free_in_buffer = Dest->Buffer.size() - Used;
}

void DestInit(j_compress_ptr Info) {
  auto* Dest = reinterpret_cast<TJpegDest*>(Info->dest);
  Dest->Pub.free_in_buffer = Dest->Buffer.size();  // nothing used yet
  GrowDest(Info, 64 * 1024);
}

boolean DestEmpty(j_compress_ptr Info) {
  // libjpeg calls this when the buffer is full, whatever free_in_buffer says.
  auto* Dest = reinterpret_cast<TJpegDest*>(Info->dest);
  Dest->Pub.free_in_buffer = 0;
  GrowDest(Info, Dest->Buffer.size() * 2);
  return TRUE;
}

void DestTerm(j_compress_ptr Info) {
  auto* Dest = reinterpret_cast<TJpegDest*>(Info->dest);
  Dest->Buffer.resize(Dest->Buffer.size() - Dest->Pub.free_in_buffer);
}

struct TJpegEncoder {
  jpeg_compress_struct Info{};
  TJpegError Error{};
  TJpegDest Dest{};
  bool Created = false;
  ~TJpegEncoder() {
    if (Created) jpeg_destroy_compress(&Info);
  }
};

// As RunDecoder: no objects with destructors here.
bool RunEncoder(TJpegEncoder& E, const Bitmap32& Bitmap, int Quality) {
  if (setjmp(E.Error.Jump)) return false;
  jpeg_create_compress(&E.Info);
  E.Created = true;
  E.Dest.Pub.init_destination = DestInit;
  E.Dest.Pub.empty_output_buffer = DestEmpty;
  E.Dest.Pub.term_destination = DestTerm;
  E.Info.dest = &E.Dest.Pub;
  E.Info.image_width = JDIMENSION(Bitmap.Width());
  E.Info.image_height = JDIMENSION(Bitmap.Height());
  E.Info.input_components = 4;
  E.Info.in_color_space = JCS_EXT_BGRA;  // the alpha byte is ignored
  jpeg_set_defaults(&E.Info);
  if (Quality >= 0) jpeg_set_quality(&E.Info, Quality < 1 ? 1 : Quality > 100 ? 100 : Quality, TRUE);
  jpeg_start_compress(&E.Info, TRUE);
  while (E.Info.next_scanline < E.Info.image_height) {
    // libjpeg takes non-const rows but only reads them.
    JSAMPROW Row = reinterpret_cast<JSAMPROW>(const_cast<TColor32*>(Bitmap.ScanLine(int(E.Info.next_scanline))));
    jpeg_write_scanlines(&E.Info, &Row, 1);
  }
  jpeg_finish_compress(&E.Info);
  return true;
}

}  // namespace

Bitmap32 LoadJpeg(const std::uint8_t* Data, std::size_t Size, int MaxSide) {
  auto D = Decode(Data, Size, false, MaxSide);
  return std::move(D->Result);
}

Bitmap32 LoadJpeg(TStream& Source, std::int64_t Count, int MaxSide) {
  const auto Bytes = imagecodecs_detail::ReadPictureBytes(Source, Count);
  return LoadJpeg(Bytes.data(), Bytes.size(), MaxSide);
}

TImageSize ReadJpegSize(const std::uint8_t* Data, std::size_t Size) {
  auto D = Decode(Data, Size, true);
  return {int(D->Info.image_width), int(D->Info.image_height)};
}

std::vector<std::uint8_t> EncodeJpeg(const Bitmap32& Bitmap, int Quality) {
  if (Bitmap.Empty()) throw EImageError("Cannot save an empty picture as JPEG");
  auto E = std::make_unique<TJpegEncoder>();
  E->Info.err = &E->Error.Pub;
  InstallErrorManager(E->Error);
  if (!RunEncoder(*E, Bitmap, Quality))
    throw EImageError(std::string("Cannot write JPEG picture: ") + E->Error.Message);
  return std::move(E->Dest.Buffer);
}

void SaveJpeg(const Bitmap32& Bitmap, TStream& Dest, int Quality) {
  const auto Bytes = EncodeJpeg(Bitmap, Quality);
  Dest.WriteBuffer(Bytes.data(), std::int64_t(Bytes.size()));
}

namespace {

std::uint32_t Read16(const std::uint8_t* P, bool Big) { return Big ? (P[0] << 8) | P[1] : P[0] | (P[1] << 8); }
std::uint32_t Read32(const std::uint8_t* P, bool Big) {
  return Big ? (std::uint32_t(P[0]) << 24) | (P[1] << 16) | (P[2] << 8) | P[3]
             : P[0] | (P[1] << 8) | (P[2] << 16) | (std::uint32_t(P[3]) << 24);
}

// The orientation entry of the first IFD of an EXIF block (TIFF header first); 1 without one.
int OrientationOfExif(const std::uint8_t* T, std::size_t N) {
  if (N < 8) return 1;
  bool big;
  if (T[0] == 'I' && T[1] == 'I') big = false;
  else if (T[0] == 'M' && T[1] == 'M') big = true;
  else return 1;
  if (Read16(T + 2, big) != 42) return 1;
  const std::uint32_t ifd = Read32(T + 4, big);
  if (ifd > N || N - ifd < 2) return 1;
  const std::uint32_t count = Read16(T + ifd, big);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = std::size_t(ifd) + 2 + std::size_t(i) * 12;
    if (at + 12 > N) return 1;
    if (Read16(T + at, big) != 0x0112) continue;
    // A SHORT: the value sits in the first two bytes of the value field.
    if (Read16(T + at + 2, big) != 3) return 1;
    const std::uint32_t v = Read16(T + at + 8, big);
    return v >= 1 && v <= 8 ? int(v) : 1;
  }
  return 1;
}

}  // namespace

int ReadJpegOrientation(const std::uint8_t* Data, std::size_t Size) {
  if (!Data || Size < 4 || Data[0] != 0xFF || Data[1] != 0xD8) return 1;
  std::size_t p = 2;
  // Marker segments up to the picture data; every length is checked against what is left.
  while (p + 4 <= Size) {
    if (Data[p] != 0xFF) return 1;
    const std::uint8_t marker = Data[p + 1];
    if (marker == 0xFF) {
      ++p;  // fill byte
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return 1;
    const std::size_t length = (std::size_t(Data[p + 2]) << 8) | Data[p + 3];
    if (length < 2 || length > Size - p - 2) return 1;
    const std::uint8_t* body = Data + p + 4;
    const std::size_t n = length - 2;
    if (marker == 0xE1 && n >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0) return OrientationOfExif(body + 6, n - 6);
    p += 2 + length;
  }
  return 1;
}

Bitmap32 ApplyOrientation(const Bitmap32& Bitmap, int Orientation) {
  if (Orientation < 2 || Orientation > 8 || Bitmap.Empty()) return Bitmap;
  const int w = Bitmap.Width(), h = Bitmap.Height();
  const bool turned = Orientation >= 5;  // width and height change places
  Bitmap32 out(turned ? h : w, turned ? w : h);
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) {
      int sx = x, sy = y;
      switch (Orientation) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = h - 1 - x; break;
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;
        case 8: sx = w - 1 - y; sy = x; break;
      }
      out.SetPixel(x, y, Bitmap.Pixel(sx, sy));
    }
  return out;
}

}  // namespace tessellon
