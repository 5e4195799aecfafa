#pragma once
// The extra-images block: pictures a player chose when building a game executable, carried
// behind the project. The collection reads the block; the writer builds one from image files.
//
// Block: u16 3240; records (u16 code, i32 L, body); the end record u16 3241, i32 0.
// An image record (code 3242) has L = the image file's size only, then i32 ImageID, byte ImgType,
// byte ImgFormat and the L bytes of the file. Records with other codes are skipped by their length.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Component.h"
#include "core/Streams.h"

namespace tessellon {

constexpr std::uint16_t kExtImagesStart = 3240;
constexpr std::uint16_t kExtImagesEnd = 3241;
constexpr std::uint16_t kExtImagesImage = 3242;

enum class TExtJigsawImageType : std::uint8_t { itPicture = 0, itWallpaper = 1 };

class TExtJigsawImage : public TObject {
public:
  // Nested because core/ImageCodecs.h already has a namespace-wide TImageFormat.
  enum class TImageFormat : std::uint8_t { ifBMP = 0, ifJPEG = 1 };

  TExtJigsawImage() = default;
  TExtJigsawImage(const TExtJigsawImage&) = delete;
  TExtJigsawImage& operator=(const TExtJigsawImage&) = delete;
  void Assign(const TExtJigsawImage& Source);

  // Picture identifier to use in the project; 0 asks for a fresh one.
  std::uint32_t ImageID = 0;
  // Bytes read from a block are kept as they are, even values outside the enumerations:
  // everything that is not itWallpaper counts as a picture, everything that is not ifBMP as JPEG.
  TImageFormat ImgFormat = TImageFormat::ifJPEG;
  TExtJigsawImageType ImgType = TExtJigsawImageType::itPicture;

  // The image file.
  TMemoryStream& Stream() { return FStream; }
  const TMemoryStream& Stream() const { return FStream; }

  // Replaces PictureData with the picture as a JPEG file and rewinds it: a BMP is decoded and
  // encoded with the JPEG encoder's default settings, anything else is copied as it is.
  // Undecodable bitmap data raises EImageError (PictureData is then empty).
  void CopyTo(TMemoryStream& PictureData) const;

private:
  TMemoryStream FStream;
};

class TExtJigsawImages : public TObject {
public:
  TExtJigsawImages() = default;
  TExtJigsawImages(const TExtJigsawImages&) = delete;
  TExtJigsawImages& operator=(const TExtJigsawImages&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  TExtJigsawImage& Items(int Index) const { return *FItems.at(static_cast<std::size_t>(Index)); }
  TExtJigsawImage& Add();
  void Clear() { FItems.clear(); }
  // Copies the items of Source (replacing ours).
  void Assign(const TExtJigsawImages& Source);

  // Reads a block from the start of Stream and appends one item per image record. A stream that
  // does not start with 3240 (or is shorter than that word) adds nothing. A length that is
  // negative or larger than what remains, or a record cut short, raises EReadError before
  // anything is allocated; the collection is then left as it was.
  void LoadFromStream(TStream& Stream);
  // Writes the items as a block (start word, one image record each, end record).
  void SaveToStream(TStream& Stream) const;

private:
  std::vector<std::unique_ptr<TExtJigsawImage>> FItems;
};

// --- Writing a block from image files --------------------------------------------------------------

// Hands out a fresh puzzle-picture identifier of the project (1..65535, unused by its pictures).
using TFreshPictureID = std::function<std::uint32_t()>;

// One image record for the file: ".bmp" (any case) gives a BMP record holding the bitmap as our
// BMP writer saves it after loading the file, ".jpg" a JPEG record holding the file's bytes.
// Returns false (writing nothing) for any other extension. Files that cannot be read or decoded
// raise their error.
bool WriteImageRecord(const TFreshPictureID& FreshID, const std::string& FileName, TStream& Block);
// The image records of the accepted files in list order, then the end record (3241, 0). The start
// word is the caller's.
void WriteExtraImages(const TFreshPictureID& FreshID, TStream& Block, const std::vector<std::string>& FileNames);

}  // namespace tessellon
