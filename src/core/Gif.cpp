// GIF through giflib 5, read record by record (not DGifSlurp, which allocates every frame's
// pixels up front), so each frame's rows are drawn straight onto the screen canvas.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <gif_lib.h>

#include "core/ImageCodecs.h"

namespace tessellon {

namespace {

// Read cursor over the caller's bytes; giflib pulls from it through GifReadFn via UserData.
struct TGifSource {
  const std::uint8_t* Data = nullptr;
  std::size_t Size = 0;
  std::size_t Pos = 0;
};

int GifReadFn(GifFileType* Gif, GifByteType* Buffer, int Length) {
  auto* S = static_cast<TGifSource*>(Gif->UserData);
  if (Length <= 0) return 0;
  // Never copies past Size, so a short file gives a short read, which giflib reports as
  // D_GIF_ERR_READ_FAILED and GifFail words as truncation.
  const std::size_t N = std::min(std::size_t(Length), S->Size - S->Pos);
  std::memcpy(Buffer, S->Data + S->Pos, N);
  S->Pos += N;
  return int(N);
}

// Closes the handle on every exit path, including exceptions thrown mid-decode; the close error
// code is discarded.
struct TGifCloser {
  void operator()(GifFileType* Gif) const {
    int Error = 0;
    DGifCloseFile(Gif, &Error);
  }
};
using TGifFile = std::unique_ptr<GifFileType, TGifCloser>;

[[noreturn]] void GifFail(int Code) {
  std::string Why;
  if (Code == D_GIF_ERR_READ_FAILED) {
    Why = "data is truncated";
  } else {
    const char* Text = GifErrorString(Code);
    Why = Text ? Text : "error " + std::to_string(Code);
  }
  throw EImageError("Cannot read GIF picture: " + Why);
}

// Rejects non-GIF data before giflib sees it, so the message says it is not a GIF rather than
// naming a parse failure.
void CheckMagic(const std::uint8_t* Data, std::size_t Size) {
  if (Data == nullptr || Size < 6 || (std::memcmp(Data, "GIF87a", 6) != 0 && std::memcmp(Data, "GIF89a", 6) != 0))
    throw EImageError("Not a GIF picture");
}

TGifDisposal ToDisposal(int Mode) {
  switch (Mode) {
    case DISPOSE_DO_NOT: return TGifDisposal::gdNone;
    case DISPOSE_BACKGROUND: return TGifDisposal::gdBackground;
    case DISPOSE_PREVIOUS: return TGifDisposal::gdPrevious;
    default: return TGifDisposal::gdUnspecified;  // 0 and the undefined values 4..7
  }
}

// The part of a frame that lies on the screen; empty when it lies wholly outside.
TRect ClipFrame(const TGifFrame& F, int ScreenW, int ScreenH) {
  // For example, a 10 x 10 screen and a frame at Left 8 with Width 5 clip to columns 8 to 10,
  // keeping the first two pixels of each row.
  return IntersectRect(MakeRect(F.Left, F.Top, F.Width, F.Height), TRect{0, 0, ScreenW, ScreenH});
}

void ClearRect(Bitmap32& B, const TRect& R) {
  for (int Y = R.Top; Y < R.Bottom; ++Y) std::fill(B.ScanLine(Y) + R.Left, B.ScanLine(Y) + R.Right, TColor32(0));
}

void ReadExtension(GifFileType* Gif, GraphicsControlBlock& Gcb, int& LoopCount) {
  int Code = 0;
  GifByteType* Block = nullptr;
  if (DGifGetExtension(Gif, &Code, &Block) == GIF_ERROR) GifFail(Gif->Error);
  // Block[0] is the sub-block's length; malformed control blocks are ignored, as viewers do.
  if (Code == GRAPHICS_EXT_FUNC_CODE && Block != nullptr && Block[0] == 4) DGifExtensionToGCB(4, Block + 1, &Gcb);
  // A looping application block is recognised by its eleven-byte identifier; its loop count comes
  // in a later sub-block.
  bool Looping = Code == APPLICATION_EXT_FUNC_CODE && Block != nullptr && Block[0] == 11 &&
                 (std::memcmp(Block + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(Block + 1, "ANIMEXTS1.0", 11) == 0);
  // Every remaining sub-block is consumed, so the reader is left at the next record.
  while (Block != nullptr) {
    if (DGifGetExtensionNext(Gif, &Block) == GIF_ERROR) GifFail(Gif->Error);
    if (Looping && Block != nullptr && Block[0] >= 3 && Block[1] == 1) {
      // The count is little-endian, so bytes 5 and 0 give 5; only the first matching sub-block
      // counts.
      LoopCount = Block[2] | (Block[3] << 8);
      Looping = false;
    }
  }
}

TGifAnimation Decode(const std::uint8_t* Data, std::size_t Size, std::size_t MaxFrames, std::int64_t MaxPixels) {
  CheckMagic(Data, Size);
  TGifSource Source{Data, Size, 0};
  int Error = 0;
  TGifFile Gif(DGifOpen(&Source, GifReadFn, &Error));
  if (!Gif) GifFail(Error);

  TGifAnimation A;
  // The screen size is checked before any allocation, so absurd header values fail early.
  imagecodecs_detail::CheckPictureSize("GIF", Gif->SWidth, Gif->SHeight);
  A.Width = Gif->SWidth;
  A.Height = Gif->SHeight;
  const std::int64_t ScreenPixels = std::int64_t(A.Width) * A.Height;

  GraphicsControlBlock Gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  Bitmap32 Restore;  // the canvas under the last frame, kept when that frame restores it
  std::vector<GifByteType> Line, Rows;
  std::vector<int> RowY;
  for (;;) {
    GifRecordType Type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(Gif.get(), &Type) == GIF_ERROR) {
      // Some writers leave out the trailer byte; a file that ends cleanly between frames is kept.
      if (!A.Frames.empty() && Gif->Error == D_GIF_ERR_READ_FAILED && Source.Pos == Source.Size) break;
      GifFail(Gif->Error);
    }
    if (Type == TERMINATE_RECORD_TYPE) break;
    if (Type == EXTENSION_RECORD_TYPE) {
      ReadExtension(Gif.get(), Gcb, A.LoopCount);
      continue;
    }
    if (Type != IMAGE_DESC_RECORD_TYPE) GifFail(D_GIF_ERR_WRONG_RECORD);
    if (DGifGetImageDesc(Gif.get()) == GIF_ERROR) GifFail(Gif->Error);

    TGifFrame F;
    const GifImageDesc& Desc = Gif->Image;
    F.Left = Desc.Left;
    F.Top = Desc.Top;
    F.Width = Desc.Width;
    F.Height = Desc.Height;
    F.Interlaced = Desc.Interlace;
    F.DelayCs = Gcb.DelayTime;
    F.Disposal = ToDisposal(Gcb.DisposalMode);
    F.TransparentIndex = Gcb.TransparentColor;
    Gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};  // applies to one frame only
    // Frames are checked apart from the screen because a frame may be larger than it or lie
    // outside it.
    if (F.Width <= 0 || F.Height <= 0 || F.Width > kMaxBitmapSide || F.Height > kMaxBitmapSide)
      throw EImageError("GIF frame size " + std::to_string(F.Width) + " x " + std::to_string(F.Height) + " is out of range");
    const ColorMapObject* Map = Desc.ColorMap ? Desc.ColorMap : Gif->SColorMap;
    if (Map == nullptr || Map->Colors == nullptr) throw EImageError("GIF frame has no colour table");
    // The first frame is never counted against MaxPixels, so LoadGif's MaxPixels of 0 still yields
    // one frame. With MaxPixels 300 and a 10 x 10 screen, the fourth frame is refused, since 4 *
    // 100 > 300.
    if (!A.Frames.empty() && std::int64_t(A.Frames.size() + 1) * ScreenPixels > MaxPixels)
      throw EImageError("GIF animation is too large (more than " + std::to_string(A.Frames.size()) + " frames of " +
                        std::to_string(A.Width) + " x " + std::to_string(A.Height) + ")");

    // The frame's on-screen rows are collected first and the canvas is made only once the whole
    // frame has decoded, so a broken frame fails before a screen-sized canvas is allocated or
    // copied. The buffer grows with the rows actually decoded, not with the sizes claimed.
    const TRect Clip = ClipFrame(F, A.Width, A.Height);
    Line.resize(std::size_t(F.Width));
    Rows.clear();
    RowY.clear();
    // Interlaced rows arrive in four passes. For a 10-row frame the order is 0 and 8, then 4, then
    // 2 and 6, then 1, 3, 5, 7 and 9.
    static const int PassStart[4] = {0, 4, 2, 1}, PassStep[4] = {8, 8, 4, 2};
    const int Passes = F.Interlaced ? 4 : 1;
    // Clamped so Colors[256] below is never indexed beyond its size, whatever count the file
    // claims.
    const int ColorCount = std::clamp(Map->ColorCount, 0, 256);
    for (int Pass = 0; Pass < Passes; ++Pass) {
      const int Step = F.Interlaced ? PassStep[Pass] : 1;
      for (int Row = F.Interlaced ? PassStart[Pass] : 0; Row < F.Height; Row += Step) {
        if (DGifGetLine(Gif.get(), Line.data(), F.Width) == GIF_ERROR) GifFail(Gif->Error);
        for (int X = 0; X < F.Width; ++X)
          if (Line[X] >= ColorCount && Line[X] != F.TransparentIndex) throw EImageError("GIF palette index out of range");
        const int Y = F.Top + Row;
        // Rows off the screen are still read, so giflib consumes the whole frame before the next
        // record.
        if (Y < Clip.Top || Y >= Clip.Bottom || Clip.IsEmpty()) continue;
        RowY.push_back(Y);
        // Only the clipped span is kept, so Rows holds RowY.size() times Clip.Width() bytes in
        // decode order.
        Rows.insert(Rows.end(), Line.begin() + (Clip.Left - F.Left), Line.begin() + (Clip.Right - F.Left));
      }
    }

    // The canvas as the previous frame's disposal leaves it.
    if (A.Frames.empty()) {
      F.Image.SetSize(A.Width, A.Height);
    } else {
      const TGifFrame& Prev = A.Frames.back();
      // A frame disposed to previous hands its saved canvas to the next frame. Restore is moved
      // out, so it is filled again only when another such frame comes.
      if (Prev.Disposal == TGifDisposal::gdPrevious) {
        F.Image = std::move(Restore);
      } else {
        F.Image = Prev.Image;
        // Clears only the previous frame's on-screen area, to TColor32(0).
        if (Prev.Disposal == TGifDisposal::gdBackground) ClearRect(F.Image, ClipFrame(Prev, A.Width, A.Height));
      }
    }
    // Saved only when more frames can follow; a single-frame load stops after this frame and never
    // needs it.
    if (F.Disposal == TGifDisposal::gdPrevious && MaxFrames > 1) Restore = F.Image;

    TColor32 Colors[256];
    for (int I = 0; I < ColorCount; ++I)
      Colors[I] = Color32(Map->Colors[I].Red, Map->Colors[I].Green, Map->Colors[I].Blue);
    const GifByteType* Src = Rows.data();
    for (const int Y : RowY) {
      TColor32* D = F.Image.ScanLine(Y);
      for (int X = Clip.Left; X < Clip.Right; ++X, ++Src)
        if (*Src != F.TransparentIndex) D[X] = Colors[*Src];
    }
    A.Frames.push_back(std::move(F));
    // LoadGif passes MaxFrames 1, so decoding stops after the first image without reading the rest
    // of the file.
    if (A.Frames.size() >= MaxFrames) break;
  }
  // A file whose records end before any image descriptor lands here.
  if (A.Frames.empty()) throw EImageError("GIF file has no frames");
  return A;
}

}  // namespace

Bitmap32 LoadGif(const std::uint8_t* Data, std::size_t Size) {
  // MaxPixels 0 is enough here, because only the first frame is decoded and it is never checked
  // against the budget.
  return std::move(Decode(Data, Size, 1, 0).Frames.front().Image);
}

Bitmap32 LoadGif(TStream& Source, std::int64_t Count) {
  const auto Bytes = imagecodecs_detail::ReadPictureBytes(Source, Count);
  return LoadGif(Bytes.data(), Bytes.size());
}

TGifAnimation LoadGifAnimation(const std::uint8_t* Data, std::size_t Size, std::int64_t MaxPixels) {
  // std::size_t(-1) is the largest size, so only MaxPixels limits how many frames are decoded.
  return Decode(Data, Size, std::size_t(-1), MaxPixels);
}

TGifAnimation LoadGifAnimation(TStream& Source, std::int64_t Count, std::int64_t MaxPixels) {
  const auto Bytes = imagecodecs_detail::ReadPictureBytes(Source, Count);
  return LoadGifAnimation(Bytes.data(), Bytes.size(), MaxPixels);
}

TImageSize ReadGifSize(const std::uint8_t* Data, std::size_t Size) {
  CheckMagic(Data, Size);
  if (Size < 10) throw EImageError("Cannot read GIF picture: data is truncated");
  // Reads the logical screen size straight from the header as two little-endian 16-bit values,
  // without giflib.
  const int Width = Data[6] | (Data[7] << 8), Height = Data[8] | (Data[9] << 8);
  imagecodecs_detail::CheckPictureSize("GIF", Width, Height);
  return {Width, Height};
}

}  // namespace tessellon
