#pragma once
// The jigsaw project base: the members shared by every jigsaw project, including the
// published properties kept in the project's XML property document.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Streams.h"
#include "core/SystemColors.h"
#include "data/uProduct.h"
#include "data/uVnProject.h"

namespace tessellon {

class TVnBGVClass;

// Windows colour values as stored in the files: 0x00BBGGRR, or a system colour (high bit set).
using TWinColor = std::int32_t;

enum class TProjectOption : std::uint8_t { NoHighScores, DragModeOff, GuideVisible, PreviewVisible };

// A set of TProjectOption.
class TProjectOptions {
public:
  constexpr TProjectOptions() = default;
  constexpr TProjectOptions(std::initializer_list<TProjectOption> Items) {
    for (TProjectOption o : Items) Include(o);
  }
  constexpr bool Has(TProjectOption O) const { return (FBits >> static_cast<int>(O)) & 1; }
  constexpr void Include(TProjectOption O) { FBits |= std::uint8_t(1u << static_cast<int>(O)); }
  constexpr void Exclude(TProjectOption O) { FBits &= std::uint8_t(~(1u << static_cast<int>(O))); }
  constexpr void Set(TProjectOption O, bool On) { On ? Include(O) : Exclude(O); }
  friend constexpr bool operator==(TProjectOptions, TProjectOptions) = default;

private:
  std::uint8_t FBits = 0;
};

// A picture (always a JPEG file) or a sound file with its identifier.
struct TMediaData {
  std::int32_t ID = 0;
  std::string Name;
  TMemoryStream Data;
  std::int32_t Reserved = 0;
};
using TBMPData = TMediaData;
using TWaveData = TMediaData;

// Picture identifiers tell the kind: 1..65535 a puzzle picture, a non-zero multiple of 65536 a wallpaper.
constexpr bool IsPuzzlePictureID(std::int32_t ID) { return static_cast<std::uint32_t>(ID) < 65536u; }
constexpr bool IsWallpaperID(std::int32_t ID) { return ID != 0 && (ID & 0xFFFF) == 0; }

class TVnCustomJigsawProject : public TVnCustomProject {
public:
  TVnCustomJigsawProject();
  ~TVnCustomJigsawProject() override;

  // Published, kept in the XML property document.
  std::int32_t Tag = 0;
  TVnBGVClass& Splash2() { return *FSplash2; }
  TVnBGVClass& About2() { return *FAbout2; }
  TVnBGVClass& Icon2() { return *FIcon2; }
  const TVnBGVClass& Splash2() const { return *FSplash2; }
  const TVnBGVClass& About2() const { return *FAbout2; }
  const TVnBGVClass& Icon2() const { return *FIcon2; }
  std::vector<std::string> Language;  // name=value lines

  TProjectOptions Options{TProjectOption::PreviewVisible};
  std::int32_t EdgeShade = 0;    // 0-7
  std::int32_t PreviewSize = 3;  // 1-7
  // i32 D then D bytes of zlib data (the template library block).
  TMemoryStream TemplateLibrary;
  std::vector<std::unique_ptr<TBMPData>> Pictures;
  TWinColor OutlineColor = clAppWorkSpace;
  std::uint8_t GuideMode = 2;
  std::uint8_t GuideAlpha = 255;
  TWinColor GuideColor = clAppWorkSpace;
  std::string HighScoreFile = kDefaultHighScoreFile;
  TMemoryStream ThemeBitmaps;

  // The value of Name in the Language lines ("" when absent).
  std::string LanguageValue(const std::string& Name) const;

private:
  std::unique_ptr<TVnBGVClass> FSplash2;
  std::unique_ptr<TVnBGVClass> FAbout2;
  std::unique_ptr<TVnBGVClass> FIcon2;
};

}  // namespace tessellon
