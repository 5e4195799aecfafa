// Reading and writing the project container: the preview part and the compressed body of
// tagged records.
#include <algorithm>
#include <cstring>
#include <functional>

#include "core/Clipboard.h"
#include "core/ImageCodecs.h"
#include "data/TBanners.h"
#include "data/uExecData.h"
#include "data/uScriptAction.h"
#include "data/uVnBGVClass.h"
#include "data/uVnProjectReflection.h"
#include "data/uVnStreamFunc.h"

namespace tessellon {

namespace {

// Menu trees nest; deeper than this is not a menu but an attack on the stack.
constexpr int kMaxMenuDepth = 64;

const TVnStreamFunc& F() { return StreamFunc(); }

std::int16_t ReadI16(TStream& S) { return static_cast<std::int16_t>(F().ReadWord(S)); }

void Skip(TStream& S, std::int64_t Count) {
  if (Count < 0 || Count > S.Remaining()) throw EReadError();
  S.Seek(Count, TSeekOrigin::soCurrent);
}

// The trailing skip of a record: read S, then skip S bytes.
std::int32_t ReadTrailingSkip(TStream& S) {
  const std::int32_t skip = F().ReadInteger(S);
  Skip(S, skip);
  return skip;
}

// Writes a trailing skip value; the bytes it announces follow as zeros so readers land right.
void WriteTrailingSkip(std::int32_t Value, TStream& S) {
  F().WriteInteger(Value, S);
  if (Value > 0) {
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(Value), 0);
    S.WriteBuffer(zeros.data(), Value);
  }
}

std::vector<std::uint8_t> ReadBytes(TStream& S, std::int64_t Count) {
  if (Count < 0 || Count > S.Remaining()) throw EReadError();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(Count));
  if (Count > 0) S.ReadBuffer(bytes.data(), Count);
  return bytes;
}

void ReadInto(TMemoryStream& Dest, TStream& S, std::int64_t Count) {
  Dest.Bytes() = ReadBytes(S, Count);
  Dest.SetPosition(0);
}

// A block: i32 size then the bytes; 0 or less is empty.
std::vector<std::uint8_t> ReadBlock(TStream& S) {
  const std::int32_t size = F().ReadInteger(S);
  if (size <= 0) return {};
  return ReadBytes(S, size);
}

void WriteBytes(const std::vector<std::uint8_t>& Bytes, TStream& S) {
  if (!Bytes.empty()) S.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
}

void WriteBlock(const std::vector<std::uint8_t>& Bytes, TStream& S) {
  F().WriteInteger(static_cast<std::int32_t>(Bytes.size()), S);
  WriteBytes(Bytes, S);
}

void WriteHead(std::uint16_t Tag, std::int64_t Length, TStream& S) {
  F().WriteWord(Tag, S);
  F().WriteInteger(static_cast<std::int32_t>(Length), S);
}

std::int32_t Len(const std::string& S) { return static_cast<std::int32_t>(S.size()); }
std::int32_t Len(const std::vector<std::uint8_t>& B) { return static_cast<std::int32_t>(B.size()); }
std::int32_t Len(const TMemoryStream& M) { return static_cast<std::int32_t>(M.Size()); }

template <class T>
std::vector<std::uint8_t> Serialise(const T& Object) {
  TMemoryStream m;
  Object.SaveToStream(m);
  return std::move(m.Bytes());
}

// A fixed record must be exactly its size; any other length is skipped as unknown.
bool FixedRecordFits(TStream& S, std::int32_t L, std::int32_t Size) {
  if (L == Size) return true;
  Skip(S, L);
  return false;
}

void ReadScriptBlock(TScriptItem& Script, TStream& S) {
  const std::vector<std::uint8_t> block = ReadBlock(S);
  if (block.empty()) return;
  TMemoryStream m(block);
  Script.LoadFromStream(m);
}

void ReadMenuList(TMenuList& List, TStream& S, bool WithScripts, int Depth) {
  if (Depth > kMaxMenuDepth) throw EReadError();
  const std::int32_t count = F().ReadInteger(S);
  // Every entry takes at least 30 bytes, so the count cannot promise more than the stream holds.
  if (count < 0 || std::int64_t(count) * 26 > S.Remaining()) throw EReadError();
  for (std::int32_t i = 0; i < count; ++i) {
    auto entry = std::make_unique<TMenuExRec>();
    entry->ID = F().ReadInteger(S);
    entry->ParentID = F().ReadInteger(S);
    entry->Placement = F().ReadByte(S);
    entry->Name = F().ReadString(S);
    entry->Caption = F().ReadString(S);
    entry->Visible = F().ReadByte(S);
    entry->Script->SetID(F().ReadInteger(S));
    if (WithScripts) ReadScriptBlock(*entry->Script, S);
    entry->Reserved = F().ReadInteger(S);
    ReadMenuList(entry->Children, S, WithScripts, Depth + 1);
    List.push_back(std::move(entry));
  }
}

void WriteMenuList(const TMenuList& List, TStream& S) {
  F().WriteInteger(static_cast<std::int32_t>(List.size()), S);
  for (const auto& entry : List) {
    F().WriteInteger(entry->ID, S);
    F().WriteInteger(entry->ParentID, S);
    F().WriteByte(entry->Placement, S);
    F().WriteString(entry->Name, S);
    F().WriteString(entry->Caption, S);
    F().WriteByte(entry->Visible, S);
    F().WriteInteger(entry->Script->ID(), S);
    WriteBlock(Serialise(*entry->Script), S);
    F().WriteInteger(entry->Reserved, S);
    WriteMenuList(entry->Children, S);
  }
}

std::unique_ptr<TMediaData> ReadMedia(TStream& S, std::int32_t L) {
  auto media = std::make_unique<TMediaData>();
  media->ID = F().ReadInteger(S);
  media->Name = F().ReadString(S);
  ReadInto(media->Data, S, L);
  media->Reserved = ReadTrailingSkip(S);
  return media;
}

void WriteMedia(std::uint16_t Tag, const TMediaData& Media, TStream& S) {
  WriteHead(Tag, Len(Media.Data), S);
  F().WriteInteger(Media.ID, S);
  F().WriteString(Media.Name, S);
  Media.Data.SaveToStream(S);
  WriteTrailingSkip(Media.Reserved, S);
}

std::int32_t OptionWord(const TVnCustomJigsawProject& P) {
  std::int32_t word = 0;
  if (P.Options.Has(TProjectOption::NoHighScores)) word |= 1;
  if (P.Options.Has(TProjectOption::DragModeOff)) word |= 2;
  if (P.Options.Has(TProjectOption::GuideVisible)) word |= 4;
  word |= (P.EdgeShade & 7) << 3;
  if (P.Options.Has(TProjectOption::PreviewVisible)) word |= 64;
  word |= (P.PreviewSize & 7) << 7;
  return word;
}

}  // namespace

void TJigsawProject2::LoadFromFile(const std::string& FileName) {
  TFileStream file(FileName, TFileMode::fmOpenRead);
  LoadFromStream(&file);
}

void TJigsawProject2::LoadFromStream(TStream* Source) {
  if (!Source) return;
  // Preview part.
  std::uint8_t head[8];
  const std::int64_t start = Source->Position();
  const bool hasHead = Source->Read(head, 8) == 8;
  if (hasHead && (head[0] | (head[1] << 8)) == kPreviewMagic) {
    std::int32_t n;
    std::memcpy(&n, head + 4, 4);
    TMemoryStream preview(ReadBytes(*Source, n));
    for (;;) {
      const std::uint16_t tag = F().ReadWord(preview);
      if (tag == tagPreviewEnd) break;
      const std::int32_t l = F().ReadInteger(preview);
      if (tag == tagPreviewPicture) {
        PreviewColumns = F().ReadInteger(preview);
        PreviewRows = F().ReadInteger(preview);
        const std::int32_t size = F().ReadInteger(preview);
        const std::vector<std::uint8_t> bmp = ReadBytes(preview, size);
        PreviewPicture = bmp.empty() ? Bitmap32() : LoadBmp(bmp.data(), bmp.size());
        ReadTrailingSkip(preview);
      } else {
        Skip(preview, l);
      }
    }
  } else {
    Source->SetPosition(start);
  }

  // Body.
  TMemoryStream packed(ReadBytes(*Source, Source->Remaining()));
  ClearLists();
  FStartIndexesGiven = false;
  TMemoryStream body;
  F().DecompressStream(packed, body);
  packed.Clear();
  if (F().ReadInteger(body) != kBodyHeader) throw EExecDataError("Stream data contains invalid project format.");
  for (;;) {
    const std::uint16_t tag = F().ReadWord(body);
    ReadRecord(tag, body);
    if (tag == tagEnd) break;
  }

  CountPictures();
  if (!FStartIndexesGiven && (FWallpaperCount > 0 || !Skins.empty())) {
    if (FWallpaperCount > 0) {
      const auto it = std::find_if(Pictures.begin(), Pictures.end(), [](const auto& p) { return IsWallpaperID(p->ID); });
      WallpaperIndex = static_cast<std::int32_t>(it - Pictures.begin());
    }
    SkinIndex = 0;
  }
  FixUp();
}

void TJigsawProject2::ReadRecord(std::uint16_t Tag, TStream& S) {
  const std::int32_t L = F().ReadInteger(S);
  if (L < 0 && Tag != tagOptionBits && Tag != tagTemplateLibrary) throw EReadError();
  switch (Tag) {
    case tagPicture:
      Pictures.push_back(ReadMedia(S, L));
      break;
    case tagSound:
      Sounds.push_back(ReadMedia(S, L));
      break;
    case tagIdGroup: {
      TIdGroup group;
      group.Number = F().ReadInteger(S);
      const std::int32_t k = L / 4;
      if (std::int64_t(k) * 4 > S.Remaining()) throw EReadError();
      for (std::int32_t i = 0; i < k; ++i) group.Values.push_back(F().ReadInteger(S));
      group.Reserved = ReadTrailingSkip(S);
      IdGroups.push_back(std::move(group));
      break;
    }
    case tagSavedGame:
      if (L < 12) throw EReadError();
      SavedColumns = F().ReadInteger(S);
      SavedRows = F().ReadInteger(S);
      ReadInto(SavedPieces, S, L - 12);
      ReadTrailingSkip(S);
      break;
    case tagPreparedLayout: {
      if (L < 16) throw EReadError();
      auto layout = std::make_unique<TPreparedGame>();
      layout->ID = F().ReadInteger(S);
      layout->Columns = F().ReadInteger(S);
      layout->Rows = F().ReadInteger(S);
      ReadInto(layout->Pieces, S, L - 16);
      layout->Reserved = ReadTrailingSkip(S);
      PreparedLayouts.push_back(std::move(layout));
      break;
    }
    case tagLayout:
      if (!FixedRecordFits(S, L, 12)) break;
      LayoutScale = F().ReadByte(S);
      LayoutOption = F().ReadByte(S);
      LayoutEffect = F().ReadByte(S);
      Skip(S, 1);
      LayoutColor = F().ReadInteger(S);
      ReadTrailingSkip(S);
      break;
    case tagSimpleMenus: {
      SimpleMenus.clear();
      TMemoryStream block(ReadBytes(S, L));
      while (block.Remaining() > 0) {
        TMenuRec rec;
        rec.Text1 = F().ReadString(block);
        rec.Text2 = F().ReadString(block);
        rec.Flag = F().ReadByte(block);
        rec.Reserved = ReadTrailingSkip(block);
        SimpleMenus.push_back(std::move(rec));
      }
      break;
    }
    case tagPictureOrder:
      if (!FixedRecordFits(S, L, 8)) break;
      PictureOrder = F().ReadByte(S);
      Skip(S, 3);
      ReadTrailingSkip(S);
      break;
    case tagTimeLimit:
      if (!FixedRecordFits(S, L, 12)) break;
      TimeLimited = F().ReadByte(S);
      Skip(S, 3);
      TimeLimit = F().ReadInteger(S);
      ReadTrailingSkip(S);
      break;
    case tagPieceRange:
      if (!FixedRecordFits(S, L, 16)) break;
      PiecesMin = F().ReadInteger(S);
      PiecesMax = F().ReadInteger(S);
      PrepareGame = F().ReadByte(S);
      Skip(S, 3);
      ReadTrailingSkip(S);
      break;
    case tagPicturePieceRange: {
      if (!FixedRecordFits(S, L, 17)) break;
      TPieceRange range;
      range.ID = F().ReadInteger(S);
      range.PiecesMin = F().ReadInteger(S);
      range.PiecesMax = F().ReadInteger(S);
      range.Prepare = F().ReadByte(S);
      range.Reserved = ReadTrailingSkip(S);
      PieceRanges.push_back(range);
      break;
    }
    case tagWindowStyle:
      WindowStyle = ReadI16(S);
      InterfaceImage.Bytes() = ReadBlock(S);
      InterfaceImage.SetPosition(0);
      InterfaceReserved = ReadTrailingSkip(S);
      break;
    case tagSkinButton: {
      // The length field overstates the record by 16 bytes; the layout decides.
      TSkinButton button;
      button.ID = F().ReadInteger(S);
      button.Left = F().ReadInteger(S);
      button.Top = F().ReadInteger(S);
      button.Image = ReadBlock(S);
      button.UpImage = ReadBlock(S);
      button.DownImage = ReadBlock(S);
      button.ExtraImage = ReadBlock(S);
      button.Width = F().ReadInteger(S);
      button.Height = F().ReadInteger(S);
      button.Command = F().ReadInteger(S);
      button.Reserved = F().ReadInteger(S);
      SkinButtons.push_back(std::move(button));
      break;
    }
    case tagPlayArea:
      if (!FixedRecordFits(S, L, 20)) break;
      PlayAreaLeft = F().ReadInteger(S);
      PlayAreaTop = F().ReadInteger(S);
      PlayAreaWidth = F().ReadInteger(S);
      PlayAreaHeight = F().ReadInteger(S);
      PlayAreaReserved = ReadTrailingSkip(S);
      break;
    case tagDefaultWallpaperMode:
      if (!FixedRecordFits(S, L, 8)) break;
      DefaultWallpaperMode = F().ReadInteger(S);
      DefaultWallpaperReserved = ReadTrailingSkip(S);
      break;
    case tagSkin: {
      auto skin = std::make_unique<TSkin>();
      skin->ID = F().ReadInteger(S);
      skin->Kind = ReadI16(S);
      skin->Image.Bytes() = ReadBlock(S);
      skin->Reserved = F().ReadInteger(S);
      const std::int32_t k = F().ReadInteger(S);
      if (k < 0 || std::int64_t(k) * 4 > S.Remaining()) throw EReadError();
      for (std::int32_t i = 0; i < k; ++i) skin->ButtonIDs.push_back(F().ReadInteger(S));
      skin->AreaLeft = F().ReadInteger(S);
      skin->AreaTop = F().ReadInteger(S);
      skin->AreaWidth = F().ReadInteger(S);
      skin->AreaHeight = F().ReadInteger(S);
      skin->AreaReserved = F().ReadInteger(S);
      skin->Trailer = F().ReadInteger(S);
      Skins.push_back(std::move(skin));
      break;
    }
    case tagTitle:
      Title = F().ReadString(S);
      ReadTrailingSkip(S);
      break;
    case tagIcon:
      Icon.Bytes() = ReadBlock(S);
      Icon.SetPosition(0);
      ReadTrailingSkip(S);
      break;
    case tagWindowOptions:
      SoundEnabled = F().ReadByte(S);
      WindowPosition = F().ReadByte(S);
      ReadTrailingSkip(S);
      break;
    case tagWallpaperSetting: {
      if (!FixedRecordFits(S, L, 16)) break;
      TWallpaperSetting setting;
      setting.ID = F().ReadInteger(S);
      setting.Mode = F().ReadInteger(S);
      setting.Reserved = F().ReadInteger(S);
      setting.Skip = ReadTrailingSkip(S);
      WallpaperSettings.push_back(setting);
      break;
    }
    case tagActionGroup: {
      TMemoryStream block(ReadBlock(S));
      auto group = std::make_unique<TActionGroup>();
      group->LoadFromStream(block);
      ActionGroups.push_back(std::move(group));
      break;
    }
    case tagMenusOld:
    case tagMenus:
      Menus.clear();
      ReadMenuList(Menus, S, Tag == tagMenus, 0);
      break;
    case tagTimeDisplay: {
      auto display = std::make_unique<TTimeDisplay>();
      display->ID = F().ReadInteger(S);
      display->SkinID = F().ReadInteger(S);
      display->Left = F().ReadInteger(S);
      display->Top = F().ReadInteger(S);
      display->Width = F().ReadInteger(S);
      display->Height = F().ReadInteger(S);
      display->UseBackground = F().ReadByte(S);
      display->Reserved = F().ReadByte(S);
      display->Color = F().ReadInteger(S);
      display->Font.Color = F().ReadInteger(S);
      display->Font.Name = F().ReadString(S);
      display->Font.Height = F().ReadInteger(S);
      display->Font.Size = F().ReadInteger(S);
      display->Font.Style = F().ReadByte(S);
      display->ExtraData.Bytes() = ReadBlock(S);
      TimeDisplays.push_back(std::move(display));
      break;
    }
    case tagStartIndexes:
      WallpaperIndex = F().ReadInteger(S);
      SkinIndex = F().ReadInteger(S);
      FStartIndexesGiven = true;
      break;
    case tagEdgeList: {
      TEdgeList list;
      list.ID = F().ReadInteger(S);
      const std::int32_t k = F().ReadInteger(S);
      if (k < 0) throw EReadError();
      list.Entries = ReadBytes(S, std::int64_t(k) * 4);
      EdgeLists.push_back(std::move(list));
      break;
    }
    case tagFixedShapes:
      FixedShapes = F().ReadByte(S);
      break;
    case tagPieceOptions:
      NoRotation = F().ReadByte(S);
      PieceOption = F().ReadByte(S);
      OutlineMode = F().ReadByte(S);
      break;
    case tagBanner:
      FBanners->Add()->LoadFromStream(S);
      break;
    case tagBannerContainer:
      FBannerContainers->Add()->LoadFromStream(S);
      break;
    case tagSoundFormats: {
      TMemoryStream block(ReadBytes(S, L));
      SoundFormats.LoadFromStream(block);
      break;
    }
    case tagSkinButtonAction: {
      TSkinButtonAction action;
      action.ID = F().ReadInteger(S);
      action.ButtonID = F().ReadInteger(S);
      ReadScriptBlock(*action.Script, S);
      action.Reserved = F().ReadInteger(S);
      SkinButtonActions.push_back(std::move(action));
      break;
    }
    case tagStartScript:
    case tagExitScript:
    case tagWinScript: {
      TMemoryStream block(ReadBytes(S, L));
      TActionItem& item = Tag == tagStartScript ? *FStartScript : Tag == tagExitScript ? *FExitScript : *FWinScript;
      item.ClearScripts();
      item.LoadFromStream(block);
      break;
    }
    case tagHighScoreEntry:
      HighScoreEntry.HighScorePageEnabled = F().ReadByte(S);
      HighScoreEntry.ShowHighScoresAfterEntry = F().ReadByte(S);
      HighScoreEntry.HighScorePage = F().ReadString(S);
      HighScoreEntry.HighScorePageWidth = F().ReadInteger(S);
      HighScoreEntry.HighScorePageHeight = F().ReadInteger(S);
      break;
    case tagOptionBits: {
      if (L <= 0) break;
      const std::int32_t word = F().ReadInteger(S);
      Options = TProjectOptions{};
      Options.Set(TProjectOption::NoHighScores, word & 1);
      Options.Set(TProjectOption::DragModeOff, word & 2);
      Options.Set(TProjectOption::GuideVisible, word & 4);
      Options.Set(TProjectOption::PreviewVisible, word & 64);
      EdgeShade = (word >> 3) & 7;
      PreviewSize = (word >> 7) & 7;
      if (PreviewSize == 0) PreviewSize = 3;
      break;
    }
    case tagTemplateLibrary: {
      if (L <= 0) break;
      std::vector<std::uint8_t> bytes = ReadBytes(S, L);
      TemplateLibrary.Clear();
      F().WriteInteger(L, TemplateLibrary);
      TemplateLibrary.WriteBuffer(bytes.data(), L);
      TemplateLibrary.SetPosition(0);
      break;
    }
    case tagGuide:
      if (L != 6) {
        Skip(S, L);
        break;
      }
      GuideMode = F().ReadByte(S);
      GuideAlpha = F().ReadByte(S);
      GuideColor = F().ReadInteger(S);
      break;
    case tagHighScoreFile: {
      const std::int64_t end = S.Position() + L;
      if (L > S.Remaining()) throw EReadError();
      if (L > 0) HighScoreFile = F().ReadChars(S, F().ReadByte(S));
      if (S.Position() > end) throw EReadError();
      S.SetPosition(end);
      break;
    }
    case tagThemeBitmaps:
      // The length field is the sub-stream's own size.
      S.Seek(-4, TSeekOrigin::soCurrent);
      F().ReadStream(ThemeBitmaps, S);
      break;
    case tagProperties: {
      FPropertyDocument = ReadBytes(S, L);
      TMemoryStream document(FPropertyDocument);
      TVnProjectReflection().LoadFromStream(document, *this);
      break;
    }
    default:
      // Unknown tags, the reserved block and the end record are skipped by their length.
      Skip(S, L);
      break;
  }
}

void TJigsawProject2::SaveToStream(TStream& Dest) {
  // Everything derived is made before anything is written, so a failure writes nothing.
  MakeSaveData();
  // Preview part.
  MakePreview();
  std::vector<std::uint8_t> bmp;
  if (!PreviewPicture.Empty()) bmp = EncodeBmp(PreviewPicture, TBmpFormat::bf24);
  TMemoryStream preview;
  F().WriteWord(kPreviewMagic, preview);
  F().WriteWord(0, preview);
  F().WriteInteger(0, preview);
  const std::int32_t l = Len(bmp) + 16;
  WriteHead(tagPreviewPicture, l, preview);
  F().WriteInteger(PreviewColumns, preview);
  F().WriteInteger(PreviewRows, preview);
  WriteBlock(bmp, preview);
  F().WriteInteger(0, preview);
  WriteHead(tagPreviewEnd, 0, preview);
  const std::int32_t n = (6 + l) + 6;
  std::memcpy(preview.Memory() + 4, &n, 4);

  // Body.
  TMemoryStream body;
  WriteBody(body);
  TMemoryStream packed;
  if (!F().CompressStream(body, packed)) throw EWriteError();
  preview.SaveToStream(Dest);
  packed.SaveToStream(Dest);
}

void TJigsawProject2::WriteBody(TStream& S) {
  F().WriteInteger(kBodyHeader, S);
  // Pictures, in picture order.
  for (const auto& picture : Pictures) WriteMedia(tagPicture, *picture, S);
  for (const auto& sound : Sounds) WriteMedia(tagSound, *sound, S);
  for (const TIdGroup& group : IdGroups) {
    WriteHead(tagIdGroup, std::int64_t(group.Values.size()) * 4, S);
    F().WriteInteger(group.Number, S);
    for (const std::int32_t v : group.Values) F().WriteInteger(v, S);
    WriteTrailingSkip(group.Reserved, S);
  }
  if (SavedColumns >= 1 && SavedRows >= 1) {
    WriteHead(tagSavedGame, SavedPieces.Size() + 12, S);
    F().WriteInteger(SavedColumns, S);
    F().WriteInteger(SavedRows, S);
    SavedPieces.SaveToStream(S);
    F().WriteInteger(0, S);
  }
  for (const auto& layout : PreparedLayouts) {
    WriteHead(tagPreparedLayout, layout->Pieces.Size() + 16, S);
    F().WriteInteger(layout->ID, S);
    F().WriteInteger(layout->Columns, S);
    F().WriteInteger(layout->Rows, S);
    layout->Pieces.SaveToStream(S);
    WriteTrailingSkip(layout->Reserved, S);
  }
  WriteHead(tagLayout, 12, S);
  F().WriteByte(LayoutScale, S);
  F().WriteByte(LayoutOption, S);
  F().WriteByte(LayoutEffect, S);
  F().WriteByte(0, S);
  F().WriteInteger(LayoutColor, S);
  F().WriteInteger(0, S);

  WriteHead(tagPieceRange, 16, S);
  F().WriteInteger(PiecesMin, S);
  F().WriteInteger(PiecesMax, S);
  F().WriteByte(PrepareGame, S);
  for (int i = 0; i < 3; ++i) F().WriteByte(0, S);
  F().WriteInteger(0, S);

  for (const TPieceRange& range : PieceRanges) {
    WriteHead(tagPicturePieceRange, 17, S);
    F().WriteInteger(range.ID, S);
    F().WriteInteger(range.PiecesMin, S);
    F().WriteInteger(range.PiecesMax, S);
    F().WriteByte(range.Prepare, S);
    WriteTrailingSkip(range.Reserved, S);
  }

  WriteHead(tagPictureOrder, 8, S);
  F().WriteByte(PictureOrder, S);
  for (int i = 0; i < 3; ++i) F().WriteByte(0, S);
  F().WriteInteger(0, S);

  WriteHead(tagTimeLimit, 12, S);
  F().WriteByte(TimeLimited, S);
  for (int i = 0; i < 3; ++i) F().WriteByte(0, S);
  F().WriteInteger(TimeLimit, S);
  F().WriteInteger(0, S);

  WriteHead(tagWindowStyle, InterfaceImage.Size() + 10, S);
  F().WriteWord(static_cast<std::uint16_t>(WindowStyle), S);
  WriteBlock(InterfaceImage.Bytes(), S);
  WriteTrailingSkip(InterfaceReserved, S);

  for (const TSkinButton& b : SkinButtons) {
    // The length counts 16 bytes more than follow; readers go by the layout.
    WriteHead(tagSkinButton, std::int64_t(Len(b.Image)) + Len(b.UpImage) + Len(b.DownImage) + Len(b.ExtraImage) + 60, S);
    F().WriteInteger(b.ID, S);
    F().WriteInteger(b.Left, S);
    F().WriteInteger(b.Top, S);
    WriteBlock(b.Image, S);
    WriteBlock(b.UpImage, S);
    WriteBlock(b.DownImage, S);
    WriteBlock(b.ExtraImage, S);
    F().WriteInteger(b.Width, S);
    F().WriteInteger(b.Height, S);
    F().WriteInteger(b.Command, S);
    F().WriteInteger(b.Reserved, S);
  }

  if (PlayAreaWidth != 0 && PlayAreaHeight != 0) {
    WriteHead(tagPlayArea, 20, S);
    F().WriteInteger(PlayAreaLeft, S);
    F().WriteInteger(PlayAreaTop, S);
    F().WriteInteger(PlayAreaWidth, S);
    F().WriteInteger(PlayAreaHeight, S);
    WriteTrailingSkip(PlayAreaReserved, S);
  }

  WriteHead(tagReservedBlock, 8, S);
  F().WriteInteger(0, S);
  F().WriteInteger(0, S);

  WriteHead(tagDefaultWallpaperMode, 8, S);
  F().WriteInteger(DefaultWallpaperMode, S);
  WriteTrailingSkip(DefaultWallpaperReserved, S);

  for (const auto& skin : Skins) {
    WriteHead(tagSkin, skin->Image.Size() + std::int64_t(skin->ButtonIDs.size()) * 4 + 42, S);
    F().WriteInteger(skin->ID, S);
    F().WriteWord(static_cast<std::uint16_t>(skin->Kind), S);
    WriteBlock(skin->Image.Bytes(), S);
    F().WriteInteger(skin->Reserved, S);
    F().WriteInteger(static_cast<std::int32_t>(skin->ButtonIDs.size()), S);
    for (const std::int32_t id : skin->ButtonIDs) F().WriteInteger(id, S);
    F().WriteInteger(skin->AreaLeft, S);
    F().WriteInteger(skin->AreaTop, S);
    F().WriteInteger(skin->AreaWidth, S);
    F().WriteInteger(skin->AreaHeight, S);
    F().WriteInteger(skin->AreaReserved, S);
    F().WriteInteger(skin->Trailer, S);
  }

  WriteHead(tagTitle, Len(Title) + 8, S);
  F().WriteString(Title, S);
  F().WriteInteger(0, S);

  WriteHead(tagIcon, Icon.Size() + 8, S);
  WriteBlock(Icon.Bytes(), S);
  F().WriteInteger(0, S);

  WriteHead(tagWindowOptions, 6, S);
  F().WriteByte(SoundEnabled, S);
  F().WriteByte(WindowPosition, S);
  F().WriteInteger(0, S);

  for (const TWallpaperSetting& w : WallpaperSettings) {
    WriteHead(tagWallpaperSetting, 16, S);
    F().WriteInteger(w.ID, S);
    F().WriteInteger(w.Mode, S);
    F().WriteInteger(w.Reserved, S);
    WriteTrailingSkip(w.Skip, S);
  }

  for (const auto& group : ActionGroups) {
    const std::vector<std::uint8_t> bytes = Serialise(*group);
    WriteHead(tagActionGroup, std::int64_t(bytes.size()) + 4, S);
    WriteBlock(bytes, S);
  }

  {
    TMemoryStream menus;
    WriteMenuList(Menus, menus);
    WriteHead(tagMenus, menus.Size(), S);
    menus.SaveToStream(S);
  }

  WriteHead(tagStartIndexes, 8, S);
  F().WriteInteger(WallpaperIndex, S);
  F().WriteInteger(SkinIndex, S);

  for (const TEdgeList& list : EdgeLists) {
    WriteHead(tagEdgeList, std::int64_t(list.Count()) * 4 + 8, S);
    F().WriteInteger(list.ID, S);
    F().WriteInteger(list.Count(), S);
    S.WriteBuffer(list.Entries.data(), std::int64_t(list.Count()) * 4);
  }

  WriteHead(tagFixedShapes, 1, S);
  F().WriteByte(FixedShapes, S);

  for (const auto& d : TimeDisplays) {
    WriteHead(tagTimeDisplay, d->ExtraData.Size() + Len(d->Font.Name) + 51, S);
    F().WriteInteger(d->ID, S);
    F().WriteInteger(d->SkinID, S);
    F().WriteInteger(d->Left, S);
    F().WriteInteger(d->Top, S);
    F().WriteInteger(d->Width, S);
    F().WriteInteger(d->Height, S);
    F().WriteByte(d->UseBackground, S);
    F().WriteByte(d->Reserved, S);
    F().WriteInteger(d->Color, S);
    F().WriteInteger(d->Font.Color, S);
    F().WriteString(d->Font.Name, S);
    F().WriteInteger(d->Font.Height, S);
    F().WriteInteger(d->Font.Size, S);
    F().WriteByte(d->Font.Style, S);
    WriteBlock(d->ExtraData.Bytes(), S);
  }

  WriteHead(tagPieceOptions, 3, S);
  F().WriteByte(NoRotation, S);
  F().WriteByte(PieceOption, S);
  F().WriteByte(OutlineMode, S);

  for (int i = 0; i < FBanners->Count(); ++i) FBanners->Items(i)->SaveToStream(S);
  for (int i = 0; i < FBannerContainers->Count(); ++i) FBannerContainers->Items(i)->SaveToStream(S);

  {
    TMemoryStream table;
    SoundFormats.SaveToStream(table);
    WriteHead(tagSoundFormats, table.Size(), S);
    table.SaveToStream(S);
  }

  for (const TSkinButtonAction& a : SkinButtonActions) {
    const std::vector<std::uint8_t> script = Serialise(*a.Script);
    WriteHead(tagSkinButtonAction, std::int64_t(script.size()) + 16, S);
    F().WriteInteger(a.ID, S);
    F().WriteInteger(a.ButtonID, S);
    WriteBlock(script, S);
    F().WriteInteger(a.Reserved, S);
  }

  const std::pair<std::uint16_t, const TActionItem*> scripts[] = {
      {tagStartScript, FStartScript.get()}, {tagExitScript, FExitScript.get()}, {tagWinScript, FWinScript.get()}};
  for (const auto& [tag, item] : scripts) {
    const std::vector<std::uint8_t> bytes = Serialise(*item);
    if (bytes.empty()) continue;
    WriteHead(tag, Len(bytes), S);
    WriteBytes(bytes, S);
  }

  WriteHead(tagHighScoreEntry, Len(HighScoreEntry.HighScorePage) + 14, S);
  F().WriteByte(HighScoreEntry.HighScorePageEnabled, S);
  F().WriteByte(HighScoreEntry.ShowHighScoresAfterEntry, S);
  F().WriteString(HighScoreEntry.HighScorePage, S);
  F().WriteInteger(HighScoreEntry.HighScorePageWidth, S);
  F().WriteInteger(HighScoreEntry.HighScorePageHeight, S);

  WriteHead(tagOptionBits, 4, S);
  F().WriteInteger(OptionWord(*this), S);

  // The member already holds the length in front of the zlib data.
  if (TemplateLibrary.Size() >= 4) {
    F().WriteWord(tagTemplateLibrary, S);
    TemplateLibrary.SaveToStream(S);
  } else {
    WriteHead(tagTemplateLibrary, 0, S);
  }

  // Members that used to be lost on saving: written only when they differ from the defaults,
  // so projects that never had them keep their exact bytes.
  if (GuideMode != 2 || GuideAlpha != 255 || GuideColor != clAppWorkSpace) {
    WriteHead(tagGuide, 6, S);
    F().WriteByte(GuideMode, S);
    F().WriteByte(GuideAlpha, S);
    F().WriteInteger(GuideColor, S);
  }
  if (HighScoreFile != kDefaultHighScoreFile) {
    const std::string name = HighScoreFile.substr(0, 255);
    WriteHead(tagHighScoreFile, Len(name) + 1, S);
    F().WriteByte(static_cast<std::uint8_t>(name.size()), S);
    S.WriteBuffer(name.data(), Len(name));
  }
  if (ThemeBitmaps.Size() > 0) {
    F().WriteWord(tagThemeBitmaps, S);
    F().WriteStream(&ThemeBitmaps, S);
  }

  std::vector<std::uint8_t> document = FPropertyDocument;
  if (document.empty()) {
    TMemoryStream m;
    TVnProjectReflection().SaveToStream(m, *this);
    document = std::move(m.Bytes());
  }
  WriteHead(tagProperties, Len(document), S);
  WriteBytes(document, S);

  WriteHead(tagEnd, 0, S);
}

void TJigsawProject2::Assign(TJigsawProject2& Source) {
  TMemoryStream m;
  Source.SaveToStream(m);
  m.SetPosition(0);
  // A load keeps what no record sets; assigning into a used project must not mix the two.
  ResetToDefaults();
  LoadFromStream(&m);
}

}  // namespace tessellon

namespace tessellon {

bool TJigsawProject2::AssignFromClipboard() {
  if (!Clipboard().HasFormat(kProjectClipboardFormat)) return false;
  TMemoryStream m(Clipboard().GetData(kProjectClipboardFormat));
  ResetToDefaults();
  LoadFromStream(&m);
  return true;
}

void TJigsawProject2::AssignToClipboard() {
  TMemoryStream m;
  SaveToStream(m);
  if (!Clipboard().SetData(kProjectClipboardFormat, m.Bytes()))
    throw EExecDataError("Unable to copy data to clipboard");
}

}  // namespace tessellon
