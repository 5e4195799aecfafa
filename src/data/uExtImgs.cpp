/*
 * Stores, reads and writes the extra-images block. A TExtJigsawImage holds one image file's bytes
 * with its identifier, type and format, and a TExtJigsawImages owns such items through unique_ptr.
 * LoadFromStream parses a block from the stream's start into items, while SaveToStream and the
 * writer functions emit records through the shared WriteRecord, so both paths produce the same
 * record layout. SaveToStream writes its own start word; WriteExtraImages leaves that to the
 * caller and writes only records and the end record.
 */
#include "data/uExtImgs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/Blend.h"
#include "core/ImageCodecs.h"
#include "data/uVnStreamFunc.h"

namespace tessellon {

// --- TExtJigsawImage ---------------------------------------------------------------------------------

void TExtJigsawImage::Assign(const TExtJigsawImage& Source) {
  if (&Source == this) return;
  ImageID = Source.ImageID;
  ImgFormat = Source.ImgFormat;
  ImgType = Source.ImgType;
  // The byte vector is assigned into this item's own stream, so the two items share no storage
  // afterwards; the position is rewound for the next reader.
  FStream.Bytes() = Source.FStream.Bytes();
  FStream.SetPosition(0);
}

void TExtJigsawImage::CopyTo(TMemoryStream& PictureData) const {
  PictureData.Clear();
  // Only ifBMP is decoded; any other format byte, including values outside the enumeration, takes
  // the copy branch.
  if (ImgFormat == TImageFormat::ifBMP) {
    const Bitmap32 bitmap = LoadBmp(FStream.Memory(), FStream.Bytes().size());
    PictureData.Bytes() = EncodeJpeg(bitmap);
  } else {
    PictureData.Bytes() = FStream.Bytes();
  }
  PictureData.SetPosition(0);
}

// --- TExtJigsawImages --------------------------------------------------------------------------------

TExtJigsawImage& TExtJigsawImages::Add() {
  FItems.push_back(std::make_unique<TExtJigsawImage>());
  return *FItems.back();
}

void TExtJigsawImages::Assign(const TExtJigsawImages& Source) {
  if (&Source == this) return;
  // Built in a separate vector and moved in only at the end, so an exception while copying leaves
  // FItems as it was.
  std::vector<std::unique_ptr<TExtJigsawImage>> items;
  items.reserve(Source.FItems.size());
  for (const auto& item : Source.FItems) {
    items.push_back(std::make_unique<TExtJigsawImage>());
    items.back()->Assign(*item);
  }
  FItems = std::move(items);
}

void TExtJigsawImages::LoadFromStream(TStream& Stream) {
  const auto& f = StreamFunc();
  // Rewinds first, so the block is always read from position 0 whatever the stream's position was.
  Stream.SetPosition(0);
  if (Stream.Remaining() < 2 || f.ReadWord(Stream) != kExtImagesStart) return;

  // Read into a list of our own first so that a broken block leaves the collection untouched.
  std::vector<std::unique_ptr<TExtJigsawImage>> read;
  while (Stream.Remaining() > 0) {
    const std::uint16_t code = f.ReadWord(Stream);
    const std::int32_t length = f.ReadInteger(Stream);
    // The end record's length is read before the loop stops, so Stream ends past the end record's
    // 6 bytes.
    if (code == kExtImagesEnd) break;
    if (code == kExtImagesImage) {
      // L counts the image file only; the 6 bytes of identifier, type and format come first.
      if (length < 0 || Stream.Remaining() < std::int64_t(length) + 6) throw EReadError();
      auto item = std::make_unique<TExtJigsawImage>();
      item->ImageID = static_cast<std::uint32_t>(f.ReadInteger(Stream));
      item->ImgType = static_cast<TExtJigsawImageType>(f.ReadByte(Stream));
      item->ImgFormat = static_cast<TExtJigsawImage::TImageFormat>(f.ReadByte(Stream));
      // The item's stream is sized to L and then filled directly, so L = 0 gives an empty image
      // file without a read.
      item->Stream().SetSize(length);
      if (length > 0) Stream.ReadBuffer(item->Stream().Memory(), length);
      item->Stream().SetPosition(0);
      read.push_back(std::move(item));
    } else {
      // Unknown records are skipped by their L; an L beyond the remaining bytes raises instead of
      // seeking past the end.
      if (length < 0 || Stream.Remaining() < length) throw EReadError();
      Stream.Seek(length, TSeekOrigin::soCurrent);
    }
  }
  // Items are appended only after the whole block was parsed, behind any items already present.
  for (auto& item : read) FItems.push_back(std::move(item));
}

namespace {

void WriteRecord(TStream& Block, std::uint32_t ImageID, TExtJigsawImageType Type,
                 TExtJigsawImage::TImageFormat Format, const std::vector<std::uint8_t>& Data) {
  const auto& f = StreamFunc();
  // L is stored as an i32, so a file larger than 0x7FFFFFFF bytes cannot be recorded.
  if (Data.size() > 0x7FFFFFFFu) throw EWriteError();
  f.WriteWord(kExtImagesImage, Block);
  // L counts only Data; the identifier, type and format bytes follow it and are not included.
  f.WriteInteger(static_cast<std::int32_t>(Data.size()), Block);
  f.WriteInteger(static_cast<std::int32_t>(ImageID), Block);
  f.WriteByte(static_cast<std::uint8_t>(Type), Block);
  f.WriteByte(static_cast<std::uint8_t>(Format), Block);
  if (!Data.empty()) Block.WriteBuffer(Data.data(), static_cast<std::int64_t>(Data.size()));
}

void WriteEndRecord(TStream& Block) {
  StreamFunc().WriteWord(kExtImagesEnd, Block);
  StreamFunc().WriteInteger(0, Block);
}

std::string LowerExtension(const std::string& FileName) {
  std::string ext = std::filesystem::path(FileName).extension().string();
  // The extension keeps its dot, so "Pic.JPG" gives ".jpg"; a name without an extension gives an
  // empty string.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

}  // namespace

void TExtJigsawImages::SaveToStream(TStream& Stream) const {
  StreamFunc().WriteWord(kExtImagesStart, Stream);
  for (const auto& item : FItems) WriteRecord(Stream, item->ImageID, item->ImgType, item->ImgFormat, item->Stream().Bytes());
  WriteEndRecord(Stream);
}

// --- Writer ------------------------------------------------------------------------------------------

bool WriteImageRecord(const TFreshPictureID& FreshID, const std::string& FileName, TStream& Block) {
  const std::string ext = LowerExtension(FileName);
  const bool bmp = ext == ".bmp";
  if (!bmp && ext != ".jpg") return false;
  TMemoryStream file;
  file.LoadFromFile(FileName);
  std::vector<std::uint8_t> data;
  if (bmp) {
    // Stored as our writer saves the loaded bitmap: 32 bits only when there is alpha to keep.
    const Bitmap32 bitmap = LoadBmp(file.Memory(), file.Bytes().size());
    // Re-encoding rather than copying means a BMP record holds the writer's format: 32 bits per
    // pixel only when HasTransparency finds alpha, 24 otherwise.
    data = EncodeBmp(bitmap, HasTransparency(bitmap) ? TBmpFormat::bf32 : TBmpFormat::bf24);
  } else {
    // The file's own bytes; the header check only makes a file that is no JPEG fail here
    // rather than in the game that would carry it.
    ReadJpegSize(file.Memory(), file.Bytes().size());
    data = std::move(file.Bytes());
  }
  // FreshID is called only after the file was read and decoded, so a file that raises or is
  // skipped uses up no identifier.
  WriteRecord(Block, FreshID(), TExtJigsawImageType::itPicture,
              bmp ? TExtJigsawImage::TImageFormat::ifBMP : TExtJigsawImage::TImageFormat::ifJPEG, data);
  return true;
}

void WriteExtraImages(const TFreshPictureID& FreshID, TStream& Block, const std::vector<std::string>& FileNames) {
  // The false result for other extensions is ignored, so such files simply leave no record.
  for (const std::string& name : FileNames) WriteImageRecord(FreshID, name, Block);
  WriteEndRecord(Block);
}

}  // namespace tessellon
