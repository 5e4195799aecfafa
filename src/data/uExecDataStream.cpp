// Reading and writing the project container: the preview part and the compressed body of
// tagged records.
#include <algorithm>
#include <cstring>
#include <functional>

#include "core/Clipboard.h"
#include "core/ImageCodecs.h"
#include "data/TBanners.h"
#include "data/uExecData.h"
#include "data/uExecDataRecords.h"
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
  // A negative count or one past the end throws before the position moves, so a bad length never
  // leaves the stream half-skipped.
  if (Count < 0 || Count > S.Remaining()) throw EReadError();
  S.Seek(Count, TSeekOrigin::soCurrent);
}

// The trailing skip of a record: read S, then skip S bytes.
std::int32_t ReadTrailingSkip(TStream& S) {
  // The skip value is returned so callers can keep it and write the same count back, which keeps a
  // round trip byte-identical.
  const std::int32_t skip = F().ReadInteger(S);
  Skip(S, skip);
  return skip;
}

// Writes a trailing skip value; the bytes it announces follow as zeros so readers land right.
void WriteTrailingSkip(std::int32_t Value, TStream& S) {
  F().WriteInteger(Value, S);
  // A zero or negative value writes the integer alone, matching a reader that skips nothing for
  // it.
  if (Value > 0) {
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(Value), 0);
    S.WriteBuffer(zeros.data(), Value);
  }
}

std::vector<std::uint8_t> ReadBytes(TStream& S, std::int64_t Count) {
  if (Count < 0 || Count > S.Remaining()) throw EReadError();
  // From memory (a project read whole, an executable's appended data): copied straight, without
  // clearing megabytes of pictures and sounds first.
  if (auto* memory = dynamic_cast<TMemoryStream*>(&S)) {
    // The copy starts at the stream's current position, and the seek below advances past exactly
    // the bytes taken, as a buffered read would.
    const std::uint8_t* from = memory->Memory() + memory->Position();
    std::vector<std::uint8_t> bytes(from, from + Count);
    memory->Seek(Count, TSeekOrigin::soCurrent);
    return bytes;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(Count));
  if (Count > 0) S.ReadBuffer(bytes.data(), Count);
  return bytes;
}

void ReadInto(TMemoryStream& Dest, TStream& S, std::int64_t Count) {
  // The stream's contents are replaced, not appended to, and rewound so its consumer reads from
  // the first byte.
  Dest.Bytes() = ReadBytes(S, Count);
  Dest.SetPosition(0);
}

// A block: i32 size then the bytes; 0 or less is empty.
std::vector<std::uint8_t> ReadBlock(TStream& S) {
  const std::int32_t size = F().ReadInteger(S);
  // Only the 4-byte size is consumed for an empty block, so a negative size cannot move the
  // position backwards.
  if (size <= 0) return {};
  return ReadBytes(S, size);
}

void WriteBytes(const std::vector<std::uint8_t>& Bytes, TStream& S) {
  if (!Bytes.empty()) S.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
}

void WriteBlock(const std::vector<std::uint8_t>& Bytes, TStream& S) {
  // An empty vector still writes its size, 4 zero bytes, which ReadBlock reads back as empty.
  F().WriteInteger(static_cast<std::int32_t>(Bytes.size()), S);
  WriteBytes(Bytes, S);
}

void WriteHead(std::uint16_t Tag, std::int64_t Length, TStream& S) {
  F().WriteWord(Tag, S);
  // The length is stored as 32 bits, so callers must keep record bodies below 2 GB.
  F().WriteInteger(static_cast<std::int32_t>(Length), S);
}

std::int32_t Len(const std::string& S) { return static_cast<std::int32_t>(S.size()); }
std::int32_t Len(const std::vector<std::uint8_t>& B) { return static_cast<std::int32_t>(B.size()); }
std::int32_t Len(const TMemoryStream& M) { return static_cast<std::int32_t>(M.Size()); }

template <class T>
std::vector<std::uint8_t> Serialise(const T& Object) {
  TMemoryStream m;
  Object.SaveToStream(m);
  // The buffer is moved out of the temporary stream, not copied.
  return std::move(m.Bytes());
}

void ReadScriptBlock(TScriptItem& Script, TStream& S) {
  const std::vector<std::uint8_t> block = ReadBlock(S);
  // An empty block leaves the script as it was instead of loading from nothing.
  if (block.empty()) return;
  TMemoryStream m(block);
  Script.LoadFromStream(m);
}

// Reads a described record by its layout, starting after its length field.
class TRecordReader {
public:
  // FStart is taken after the length field, so position minus FStart counts only this record's
  // bytes, as Tail needs.
  TRecordReader(TStream& S, std::int32_t Length) : FS(S), FLength(Length), FStart(S.Position()) {}

  // The name arguments describe the field for other visitors of the same layout functions; reading
  // ignores them.
  void Byte(const char*, std::uint8_t& Value) { Value = F().ReadByte(FS); }
  void Word(const char*, std::int16_t& Value) { Value = ReadI16(FS); }
  void Integer(const char*, std::int32_t& Value) { Value = F().ReadInteger(FS); }
  void Text(const char*, std::string& Value) { Value = F().ReadString(FS); }
  void Block(const char*, std::vector<std::uint8_t>& Value) { Value = ReadBlock(FS); }
  void Block(const char*, TMemoryStream& Value) {
    Value.Bytes() = ReadBlock(FS);
    Value.SetPosition(0);
  }
  void Padding(std::int32_t Count) { Skip(FS, Count); }
  void TrailingSkip() { ReadTrailingSkip(FS); }
  void TrailingSkip(std::int32_t& Kept) { Kept = ReadTrailingSkip(FS); }
  void TrailingSkip(const char*, std::int32_t& Kept) { Kept = ReadTrailingSkip(FS); }
  void IntegerList(const char*, std::vector<std::int32_t>& Values) {
    const std::int32_t count = F().ReadInteger(FS);
    // The product is computed in 64 bits and checked against what remains, so a huge count fails
    // before the vector grows.
    if (count < 0 || std::int64_t(count) * 4 > FS.Remaining()) throw EReadError();
    std::vector<std::int32_t> values;
    for (std::int32_t i = 0; i < count; ++i) values.push_back(F().ReadInteger(FS));
    Values = std::move(values);
  }
  void CountedBytes(const char*, const char*, std::vector<std::uint8_t>& Bytes, std::int32_t EntrySize) {
    const std::int32_t count = F().ReadInteger(FS);
    if (count < 0) throw EReadError();
    // The byte count is computed in 64 bits; ReadBytes then rejects one larger than the stream.
    Bytes = ReadBytes(FS, std::int64_t(count) * EntrySize);
  }
  void Script(const char*, TScriptItem& Value) { ReadScriptBlock(Value, FS); }
  // What the length leaves after the fields read so far and the closing trailing skip.
  void Tail(const char*, TMemoryStream& Value) { ReadInto(Value, FS, FLength - (FS.Position() - FStart) - 4); }
  template <class R>
  void Object(const char*, R& Part) {
    // The same Fields overload serves reader and writer, so a nested part's layout is stated once
    // for both directions.
    Fields(*this, Part);
  }

  // A fixed record must be exactly the size its fields take; any other length is skipped as
  // unknown. Described reports whether the fields were read.
  template <class Fn>
  bool ReadFixed(Fn&& Described);

private:
  TStream& FS;
  std::int32_t FLength;
  std::int64_t FStart;
};

// Writes a described record's fields into a buffer of its own, so that its length is measured.
class TRecordWriter {
public:
  // Measuring only leaves out the zeros that trailing skips announce, which the length does not count.
  explicit TRecordWriter(bool MeasureOnly = false) : FMeasureOnly(MeasureOnly) {}

  void Byte(const char*, std::uint8_t Value) { F().WriteByte(Value, FBody); }
  void Word(const char*, std::int16_t Value) { F().WriteWord(static_cast<std::uint16_t>(Value), FBody); }
  void Integer(const char*, std::int32_t Value) { F().WriteInteger(Value, FBody); }
  void Text(const char*, const std::string& Value) { F().WriteString(Value, FBody); }
  void Block(const char*, const std::vector<std::uint8_t>& Value) { WriteBlock(Value, FBody); }
  void Block(const char*, const TMemoryStream& Value) { WriteBlock(Value.Bytes(), FBody); }
  void Padding(std::int32_t Count) {
    // Padding is written as zero bytes; the reader skips the same count without looking at it.
    for (std::int32_t i = 0; i < Count; ++i) F().WriteByte(0, FBody);
  }
  // A fixed zero skip, so readers that skip by the value read nothing more.
  void TrailingSkip() { F().WriteInteger(0, FBody); }
  void TrailingSkip(std::int32_t Kept) {
    // While measuring, the zeros are left out, because the length field never counts them.
    if (FMeasureOnly) {
      F().WriteInteger(Kept, FBody);
      return;
    }
    WriteTrailingSkip(Kept, FBody);
    // Example: Kept 6 writes 4 + 6 bytes and adds 6 to FAnnounced, so Length counts only the 4.
    if (Kept > 0) FAnnounced += Kept;
  }
  void TrailingSkip(const char*, std::int32_t Kept) { TrailingSkip(Kept); }
  void IntegerList(const char*, const std::vector<std::int32_t>& Values) {
    F().WriteInteger(static_cast<std::int32_t>(Values.size()), FBody);
    for (const std::int32_t v : Values) F().WriteInteger(v, FBody);
  }
  void CountedBytes(const char*, const char*, const std::vector<std::uint8_t>& Bytes, std::int32_t EntrySize) {
    // Only whole entries are written: 10 bytes with EntrySize 4 give count 2 and 8 bytes written.
    const auto count = static_cast<std::int32_t>(Bytes.size() / static_cast<std::size_t>(EntrySize));
    F().WriteInteger(count, FBody);
    FBody.WriteBuffer(Bytes.data(), std::int64_t(count) * EntrySize);
  }
  void Script(const char*, const TScriptItem& Value) { WriteBlock(Serialise(Value), FBody); }
  void Tail(const char*, const TMemoryStream& Value) { Value.SaveToStream(FBody); }
  template <class R>
  void Object(const char*, const R& Part) {
    Fields(*this, Part);
  }

  // The length field: what was written, less the bytes trailing skips announced.
  std::int64_t Length() const { return FBody.Size() - FAnnounced; }
  const TMemoryStream& Body() const { return FBody; }

private:
  TMemoryStream FBody;
  std::int64_t FAnnounced = 0;
  bool FMeasureOnly;
};

template <class Fn>
bool TRecordReader::ReadFixed(Fn&& Described) {
  // The expected length is what writing the current field values would take; a fixed layout's size
  // does not depend on those values.
  TRecordWriter measured(true);
  Described(measured);
  if (FLength != measured.Length()) {
    // A wrong-sized record is skipped whole from just after its length field, and the project's
    // fields stay as they were.
    Skip(FS, FLength);
    return false;
  }
  // The same field description that was measured is now read, so the two can never disagree on
  // layout.
  Described(*this);
  return true;
}

// A described record: tag, measured length, fields. Excess is added to the length field for the
// one record whose length field overstates its bytes.
template <class Fn>
void WriteRecord(std::uint16_t Tag, TStream& S, Fn&& Described, std::int32_t Excess = 0) {
  TRecordWriter record;
  Described(record);
  // The header is written only after the body is complete, because its length depends on the body.
  WriteHead(Tag, record.Length() + Excess, S);
  record.Body().SaveToStream(S);
}

// A list element's record.
template <class R>
void WriteElement(std::uint16_t Tag, const R& Element, TStream& S, std::int32_t Excess = 0) {
  WriteRecord(Tag, S, [&](TRecordWriter& a) { Fields(a, Element); }, Excess);
}

// A record written by hand into a buffer of its own, so that its length is what was written.
template <class Fn>
void WriteMeasured(std::uint16_t Tag, TStream& S, Fn&& Fill) {
  TMemoryStream body;
  Fill(body);
  // The length is the buffer's size, so hand-written bodies need no counting of their own.
  WriteHead(Tag, body.Size(), S);
  body.SaveToStream(S);
}

void ReadMenuList(TMenuList& List, TStream& S, bool WithScripts, int Depth) {
  // Each nested child list raises Depth by one; past the limit the read fails instead of recursing
  // further.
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
    // The script ID is read in both layouts; only its block is missing from the old one.
    entry->Script->SetID(F().ReadInteger(S));
    if (WithScripts) ReadScriptBlock(*entry->Script, S);
    entry->Reserved = F().ReadInteger(S);
    // Every entry carries its own child list, even an empty one, which is a count of 0.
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
    // The block is written for every entry, so saved menus always take the layout with scripts,
    // tagMenus.
    WriteBlock(Serialise(*entry->Script), S);
    F().WriteInteger(entry->Reserved, S);
    WriteMenuList(entry->Children, S);
  }
}

// L is the length of the media bytes alone; the ID and name before them and the trailing skip
// after are not counted in it, which matches WriteMedia.
std::unique_ptr<TMediaData> ReadMedia(TStream& S, std::int32_t L) {
  auto media = std::make_unique<TMediaData>();
  media->ID = F().ReadInteger(S);
  media->Name = F().ReadString(S);
  ReadInto(media->Data, S, L);
  media->Reserved = ReadTrailingSkip(S);
  return media;
}

void WriteMedia(std::uint16_t Tag, const TMediaData& Media, TStream& S) {
  // The length field counts the data only, as ReadMedia expects.
  WriteHead(Tag, Len(Media.Data), S);
  F().WriteInteger(Media.ID, S);
  F().WriteString(Media.Name, S);
  Media.Data.SaveToStream(S);
  WriteTrailingSkip(Media.Reserved, S);
}

// Bits 0 to 2 are flags, 3 to 5 the edge shade, 6 a flag and 7 to 9 the preview size. Example:
// GuideVisible, EdgeShade 5 and PreviewSize 3 give 4 + 40 + 384 = 428.
std::int32_t OptionWord(const TVnCustomJigsawProject& P) {
  std::int32_t word = 0;
  if (P.Options.Has(TProjectOption::NoHighScores)) word |= 1;
  if (P.Options.Has(TProjectOption::DragModeOff)) word |= 2;
  if (P.Options.Has(TProjectOption::GuideVisible)) word |= 4;
  // Only the low 3 bits of each value fit; higher bits are dropped here.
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
  // A null source loads nothing and leaves the project unchanged.
  if (!Source) return;
  // Preview part.
  std::uint8_t head[8];
  const std::int64_t start = Source->Position();
  // A stream shorter than 8 bytes is treated as having no preview part and is rewound below.
  const bool hasHead = Source->Read(head, 8) == 8;
  // The first two bytes, low byte first, tell a preview part from a bare body; bytes 4 to 7 hold
  // the size of the preview records.
  if (hasHead && (head[0] | (head[1] << 8)) == kPreviewMagic) {
    std::int32_t n;
    std::memcpy(&n, head + 4, 4);
    // This read sits outside the try below, so a preview size beyond the stream fails the whole
    // load.
    TMemoryStream preview(ReadBytes(*Source, n));
    // The preview is a thumbnail for file choosers: a damaged one is dropped, the game is read.
    try {
      // Records are read until tagPreviewEnd; any other tag is skipped by its length.
      for (;;) {
        const std::uint16_t tag = F().ReadWord(preview);
        if (tag == tagPreviewEnd) break;
        const std::int32_t l = F().ReadInteger(preview);
        if (tag == tagPreviewPicture) {
          PreviewColumns = F().ReadInteger(preview);
          PreviewRows = F().ReadInteger(preview);
          const std::int32_t size = F().ReadInteger(preview);
          const std::vector<std::uint8_t> bmp = ReadBytes(preview, size);
          // A picture block of size 0 gives an empty bitmap instead of decoding nothing.
          PreviewPicture = bmp.empty() ? Bitmap32() : LoadBmp(bmp.data(), bmp.size());
          ReadTrailingSkip(preview);
        } else {
          Skip(preview, l);
        }
      }
    } catch (const EVnError&) {
      // All three preview values are cleared together, so a half-read preview never survives.
      PreviewPicture = Bitmap32();
      PreviewColumns = 0;
      PreviewRows = 0;
    }
  } else {
    // Without a preview part, the body starts where the stream started.
    Source->SetPosition(start);
  }

  // Body.
  TMemoryStream packed(ReadBytes(*Source, Source->Remaining()));
  // Lists are cleared only after the whole preview and body bytes were read, so a read failure
  // before this point leaves the lists intact.
  ClearLists();
  // Reset so the default start indexes below apply unless this body has the record.
  FStartIndexesGiven = false;
  TMemoryStream body;
  bool tooLarge = false;
  // Decompression stops at kMaxContentsSize and sets tooLarge instead of growing without bound.
  F().DecompressStream(packed, body, kMaxContentsSize, &tooLarge);
  // The packed bytes are freed before the records are read, so both copies are not held at the
  // same time.
  packed.Clear();
  // Its records are copied out of the body: the project needs about twice its contents.
  if (tooLarge)
    throw EExecDataError("The project is too large: its contents would need more than 1 GB of memory.");
  // The body must open with kBodyHeader; anything else is refused before any record is read.
  if (F().ReadInteger(body) != kBodyHeader) throw EExecDataError("Stream data contains invalid project format.");
  // The loop ends only at tagEnd or when a read throws.
  for (;;) {
    const std::int64_t at = body.Position();
    const std::uint16_t tag = F().ReadWord(body);
    ReadRecord(tag, body);
    // A span covers the tag, the length and the record's bytes, measured from before the tag.
    if (FRecordSpans) FRecordSpans->push_back({tag, at, body.Position() - at});
    if (tag == tagEnd) break;
  }

  CountPictures();
  // Without a start-indexes record, the first wallpaper picture and the first skin are chosen.
  if (!FStartIndexesGiven && (FWallpaperCount > 0 || !Skins.empty())) {
    if (FWallpaperCount > 0) {
      const auto it = std::find_if(Pictures.begin(), Pictures.end(), [](const auto& p) { return IsWallpaperID(p->ID); });
      // The index is that of the first picture whose ID is a wallpaper ID.
      WallpaperIndex = static_cast<std::int32_t>(it - Pictures.begin());
    }
    SkinIndex = 0;
  }
  // FixUp runs after every record, including the start indexes, has been read.
  FixUp();
}

std::vector<TJigsawProject2::TRecordSpan> TJigsawProject2::ListRecords(TStream* Source) {
  std::vector<TRecordSpan> spans;
  // While this points at the local vector, LoadFromStream records each record's span into it.
  FRecordSpans = &spans;
  try {
    LoadFromStream(Source);
  } catch (...) {
    // Cleared on both paths, so the member never keeps pointing at a vector that no longer exists.
    FRecordSpans = nullptr;
    throw;
  }
  FRecordSpans = nullptr;
  return spans;
}

void TJigsawProject2::ReadRecord(std::uint16_t Tag, TStream& S) {
  const std::int32_t L = F().ReadInteger(S);
  // Only these two tags accept a negative length; both of them then ignore any length of 0 or
  // less.
  if (L < 0 && Tag != tagOptionBits && Tag != tagTemplateLibrary) throw EReadError();
  TRecordReader in(S, L);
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
      // The length counts only the values, not the number or the trailing skip: L 12 gives 3
      // values, read after the number.
      const std::int32_t k = L / 4;
      if (std::int64_t(k) * 4 > S.Remaining()) throw EReadError();
      for (std::int32_t i = 0; i < k; ++i) group.Values.push_back(F().ReadInteger(S));
      group.Reserved = ReadTrailingSkip(S);
      IdGroups.push_back(std::move(group));
      break;
    }
    case tagSavedGame:
      SavedGameFields(in, *this);
      break;
    case tagPreparedLayout: {
      auto layout = std::make_unique<TPreparedGame>();
      Fields(in, *layout);
      PreparedLayouts.push_back(std::move(layout));
      break;
    }
    case tagLayout:
      in.ReadFixed([&](auto& a) { LayoutFields(a, *this); });
      break;
    case tagSimpleMenus: {
      SimpleMenus.clear();
      // The records are read until the L bytes are used up; reads past the block's end fail within
      // the block, not in the body.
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
      in.ReadFixed([&](auto& a) { PictureOrderFields(a, *this); });
      break;
    case tagTimeLimit:
      in.ReadFixed([&](auto& a) { TimeLimitFields(a, *this); });
      break;
    case tagPieceRange:
      in.ReadFixed([&](auto& a) { PieceRangeFields(a, *this); });
      break;
    case tagPicturePieceRange: {
      TPieceRange range;
      // The range is added only when its record had the expected size.
      if (in.ReadFixed([&](auto& a) { Fields(a, range); })) PieceRanges.push_back(range);
      break;
    }
    case tagWindowStyle:
      WindowStyleFields(in, *this);
      break;
    case tagSkinButton: {
      TSkinButton button;
      Fields(in, button);
      SkinButtons.push_back(std::move(button));
      break;
    }
    case tagPlayArea:
      in.ReadFixed([&](auto& a) { PlayAreaFields(a, *this); });
      break;
    case tagDefaultWallpaperMode:
      in.ReadFixed([&](auto& a) { DefaultWallpaperModeFields(a, *this); });
      break;
    case tagSkin: {
      auto skin = std::make_unique<TSkin>();
      Fields(in, *skin);
      Skins.push_back(std::move(skin));
      break;
    }
    case tagTitle:
      TitleFields(in, *this);
      break;
    case tagIcon:
      IconFields(in, *this);
      break;
    case tagWindowOptions:
      WindowOptionsFields(in, *this);
      break;
    case tagWallpaperSetting: {
      TWallpaperSetting setting;
      if (in.ReadFixed([&](auto& a) { Fields(a, setting); })) WallpaperSettings.push_back(setting);
      break;
    }
    case tagActionGroup: {
      // The record holds a size-prefixed block, as written at its save, so ReadBlock rather than L
      // bounds the bytes.
      TMemoryStream block(ReadBlock(S));
      auto group = std::make_unique<TActionGroup>();
      group->LoadFromStream(block);
      ActionGroups.push_back(std::move(group));
      break;
    }
    case tagMenusOld:
    case tagMenus:
      Menus.clear();
      // The old tag has no script blocks; both tags replace any menus read before.
      ReadMenuList(Menus, S, Tag == tagMenus, 0);
      break;
    case tagTimeDisplay: {
      auto display = std::make_unique<TTimeDisplay>();
      Fields(in, *display);
      TimeDisplays.push_back(std::move(display));
      break;
    }
    case tagStartIndexes:
      StartIndexesFields(in, *this);
      FStartIndexesGiven = true;
      break;
    case tagEdgeList: {
      TEdgeList list;
      Fields(in, list);
      EdgeLists.push_back(std::move(list));
      break;
    }
    case tagFixedShapes:
      FixedShapesFields(in, *this);
      break;
    case tagPieceOptions:
      PieceOptionsFields(in, *this);
      break;
    case tagBanner:
      // The banner reads its record from just after the length field; L does not bound that read.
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
      Fields(in, action);
      SkinButtonActions.push_back(std::move(action));
      break;
    }
    case tagStartScript:
    case tagExitScript:
    case tagWinScript: {
      TMemoryStream block(ReadBytes(S, L));
      // Each of the three tags loads into its own script item, whose old scripts are cleared
      // first.
      TActionItem& item = Tag == tagStartScript ? *FStartScript : Tag == tagExitScript ? *FExitScript : *FWinScript;
      item.ClearScripts();
      item.LoadFromStream(block);
      break;
    }
    case tagHighScoreEntry:
      Fields(in, HighScoreEntry);
      break;
    case tagOptionBits: {
      // Only the first 4 bytes are read as the option word.
      if (L <= 0) break;
      const std::int32_t word = F().ReadInteger(S);
      Options = TProjectOptions{};
      Options.Set(TProjectOption::NoHighScores, word & 1);
      Options.Set(TProjectOption::DragModeOff, word & 2);
      Options.Set(TProjectOption::GuideVisible, word & 4);
      Options.Set(TProjectOption::PreviewVisible, word & 64);
      EdgeShade = (word >> 3) & 7;
      PreviewSize = (word >> 7) & 7;
      // A preview size of 0 reads as 3.
      if (PreviewSize == 0) PreviewSize = 3;
      break;
    }
    case tagTemplateLibrary: {
      if (L <= 0) break;
      std::vector<std::uint8_t> bytes = ReadBytes(S, L);
      TemplateLibrary.Clear();
      // The stored form is the length followed by the bytes, which saving writes straight after
      // the tag, so it doubles as the record's length field.
      F().WriteInteger(L, TemplateLibrary);
      TemplateLibrary.WriteBuffer(bytes.data(), L);
      TemplateLibrary.SetPosition(0);
      break;
    }
    case tagGuide:
      in.ReadFixed([&](auto& a) { GuideFields(a, *this); });
      break;
    case tagHighScoreFile: {
      const std::int64_t end = S.Position() + L;
      if (L > S.Remaining()) throw EReadError();
      // A single length byte, then that many characters.
      if (L > 0) HighScoreFile = F().ReadChars(S, F().ReadByte(S));
      if (S.Position() > end) throw EReadError();
      // Whatever the name took, reading resumes at the end the length set.
      S.SetPosition(end);
      break;
    }
    case tagThemeBitmaps:
      // The length field is the sub-stream's own size.
      S.Seek(-4, TSeekOrigin::soCurrent);
      F().ReadStream(ThemeBitmaps, S);
      break;
    case tagProperties: {
      // The raw bytes are kept so saving can write the same document back.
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
  // No bitmap is encoded for an empty picture, and its block is then written as size 0.
  if (!PreviewPicture.Empty()) bmp = EncodeBmp(PreviewPicture, TBmpFormat::bf24);
  TMemoryStream preview;
  F().WriteWord(kPreviewMagic, preview);
  F().WriteWord(0, preview);
  // Zero for now; the size of the preview records is patched in below, once they are written.
  F().WriteInteger(0, preview);
  WriteMeasured(tagPreviewPicture, preview, [&](TStream& R) {
    F().WriteInteger(PreviewColumns, R);
    F().WriteInteger(PreviewRows, R);
    WriteBlock(bmp, R);
    // A trailing skip of 0, so the reader skips nothing after the picture.
    F().WriteInteger(0, R);
  });
  WriteHead(tagPreviewEnd, 0, preview);
  // The size of the preview records, after the 8 bytes in front of them.
  const auto n = static_cast<std::int32_t>(preview.Size() - 8);
  // Patched into bytes 4 to 7, where loading reads it.
  std::memcpy(preview.Memory() + 4, &n, 4);

  // Body.
  TMemoryStream body;
  WriteBody(body);
  TMemoryStream packed;
  // A compression failure throws before any byte reaches Dest.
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
    // The length counts the values alone.
    WriteHead(tagIdGroup, std::int64_t(group.Values.size()) * 4, S);
    F().WriteInteger(group.Number, S);
    for (const std::int32_t v : group.Values) F().WriteInteger(v, S);
    WriteTrailingSkip(group.Reserved, S);
  }
  // The described records see the project as const while they are written.
  const TJigsawProject2& P = *this;
  // A saved game is written only when it has at least one column and one row.
  if (SavedColumns >= 1 && SavedRows >= 1) WriteRecord(tagSavedGame, S, [&](auto& a) { SavedGameFields(a, P); });
  for (const auto& layout : PreparedLayouts) WriteElement(tagPreparedLayout, *layout, S);
  WriteRecord(tagLayout, S, [&](auto& a) { LayoutFields(a, P); });
  WriteRecord(tagPieceRange, S, [&](auto& a) { PieceRangeFields(a, P); });
  for (const TPieceRange& range : PieceRanges) WriteElement(tagPicturePieceRange, range, S);
  WriteRecord(tagPictureOrder, S, [&](auto& a) { PictureOrderFields(a, P); });
  WriteRecord(tagTimeLimit, S, [&](auto& a) { TimeLimitFields(a, P); });
  WriteRecord(tagWindowStyle, S, [&](auto& a) { WindowStyleFields(a, P); });
  // The skin button's length field is raised by kSkinButtonLengthExcess over its measured body.
  for (const TSkinButton& button : SkinButtons) WriteElement(tagSkinButton, button, S, kSkinButtonLengthExcess);
  // The play area is written only when both of its sizes are nonzero.
  if (PlayAreaWidth != 0 && PlayAreaHeight != 0) WriteRecord(tagPlayArea, S, [&](auto& a) { PlayAreaFields(a, P); });
  // An empty block and a reserved value; readers skip the record.
  WriteMeasured(tagReservedBlock, S, [](TStream& R) {
    WriteBlock({}, R);
    F().WriteInteger(0, R);
  });
  WriteRecord(tagDefaultWallpaperMode, S, [&](auto& a) { DefaultWallpaperModeFields(a, P); });
  for (const auto& skin : Skins) WriteElement(tagSkin, *skin, S);
  WriteRecord(tagTitle, S, [&](auto& a) { TitleFields(a, P); });
  WriteRecord(tagIcon, S, [&](auto& a) { IconFields(a, P); });
  WriteRecord(tagWindowOptions, S, [&](auto& a) { WindowOptionsFields(a, P); });
  for (const TWallpaperSetting& setting : WallpaperSettings) WriteElement(tagWallpaperSetting, setting, S);
  for (const auto& group : ActionGroups)
    WriteMeasured(tagActionGroup, S, [&](TStream& R) { WriteBlock(Serialise(*group), R); });
  // Menus are always saved with their script blocks, under tagMenus.
  WriteMeasured(tagMenus, S, [&](TStream& R) { WriteMenuList(Menus, R); });
  WriteRecord(tagStartIndexes, S, [&](auto& a) { StartIndexesFields(a, P); });
  for (const TEdgeList& list : EdgeLists) WriteElement(tagEdgeList, list, S);
  WriteRecord(tagFixedShapes, S, [&](auto& a) { FixedShapesFields(a, P); });
  for (const auto& display : TimeDisplays) WriteElement(tagTimeDisplay, *display, S);
  WriteRecord(tagPieceOptions, S, [&](auto& a) { PieceOptionsFields(a, P); });

  // Banners and their containers write their records themselves, straight into the body.
  for (int i = 0; i < FBanners->Count(); ++i) FBanners->Items(i)->SaveToStream(S);
  for (int i = 0; i < FBannerContainers->Count(); ++i) FBannerContainers->Items(i)->SaveToStream(S);

  WriteMeasured(tagSoundFormats, S, [&](TStream& R) { SoundFormats.SaveToStream(R); });
  for (const TSkinButtonAction& action : SkinButtonActions) WriteElement(tagSkinButtonAction, action, S);

  const std::pair<std::uint16_t, const TActionItem*> scripts[] = {
      {tagStartScript, FStartScript.get()}, {tagExitScript, FExitScript.get()}, {tagWinScript, FWinScript.get()}};
  for (const auto& [tag, item] : scripts) {
    const std::vector<std::uint8_t> bytes = Serialise(*item);
    // A script item that serialises to nothing gets no record.
    if (bytes.empty()) continue;
    WriteHead(tag, Len(bytes), S);
    WriteBytes(bytes, S);
  }

  WriteElement(tagHighScoreEntry, HighScoreEntry, S);
  WriteMeasured(tagOptionBits, S, [&](TStream& R) { F().WriteInteger(OptionWord(*this), R); });

  // The member already holds the length in front of the zlib data.
  if (TemplateLibrary.Size() >= 4) {
    F().WriteWord(tagTemplateLibrary, S);
    TemplateLibrary.SaveToStream(S);
  } else {
    // Without a library, a record with length 0 is written, which loading ignores.
    WriteHead(tagTemplateLibrary, 0, S);
  }

  // Members that used to be lost on saving: written only when they differ from the defaults,
  // so projects that never had them keep their exact bytes.
  if (GuideMode != 2 || GuideAlpha != 255 || GuideColor != clAppWorkSpace)
    WriteRecord(tagGuide, S, [&](auto& a) { GuideFields(a, P); });
  if (HighScoreFile != kDefaultHighScoreFile) {
    // The name is cut to 255 bytes, so its length fits the single length byte.
    const std::string name = HighScoreFile.substr(0, 255);
    WriteMeasured(tagHighScoreFile, S, [&](TStream& R) {
      F().WriteByte(static_cast<std::uint8_t>(name.size()), R);
      R.WriteBuffer(name.data(), Len(name));
    });
  }
  // The theme bitmaps are written only when there are any, as a tag and a sized sub-stream.
  if (ThemeBitmaps.Size() > 0) {
    F().WriteWord(tagThemeBitmaps, S);
    F().WriteStream(&ThemeBitmaps, S);
  }

  // A document loaded with the project is written back byte for byte; a new one is generated only
  // when none was loaded.
  std::vector<std::uint8_t> document = FPropertyDocument;
  if (document.empty()) {
    TMemoryStream m;
    TVnProjectReflection().SaveToStream(m, *this);
    document = std::move(m.Bytes());
  }
  WriteHead(tagProperties, Len(document), S);
  WriteBytes(document, S);

  // The end record, with length 0, stops the loader's loop.
  WriteHead(tagEnd, 0, S);
}

void TJigsawProject2::Assign(TJigsawProject2& Source) {
  TMemoryStream m;
  // Copying goes through a full save and load, so Source's save data is rebuilt too.
  Source.SaveToStream(m);
  m.SetPosition(0);
  // A load keeps what no record sets; assigning into a used project must not mix the two.
  ResetToDefaults();
  LoadFromStream(&m);
}

}  // namespace tessellon

namespace tessellon {

bool TJigsawProject2::AssignFromClipboard() {
  // Without data in the project format, the project is left untouched.
  if (!Clipboard().HasFormat(kProjectClipboardFormat)) return false;
  TMemoryStream m(Clipboard().GetData(kProjectClipboardFormat));
  // Reset first for the same reason as Assign: a load keeps what no record sets.
  ResetToDefaults();
  LoadFromStream(&m);
  return true;
}

void TJigsawProject2::AssignToClipboard() {
  TMemoryStream m;
  SaveToStream(m);
  // A refused copy throws instead of returning a result.
  if (!Clipboard().SetData(kProjectClipboardFormat, m.Bytes()))
    throw EExecDataError("Unable to copy data to clipboard");
}

}  // namespace tessellon
