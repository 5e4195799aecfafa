#pragma once
// The fields of the project container's records, each record described once. A description is
// handed an archive that reads the fields, writes them or lists them by name (the dump tool), so
// reading, writing and listing cannot drift apart. A writer measures a record's length from what
// it wrote.
//
// An archive offers these, in the order the bytes lie (Name is the field's name in a listing):
//   Byte, Word (i16), Integer (i32)   the value
//   Text                              a counted string
//   Block                             i32 size, then the bytes; a size of 0 or less is empty
//   Padding(Count)                    zero bytes, not kept
//   TrailingSkip()                    i32 S, written as 0; a reader then skips S bytes
//   TrailingSkip([Name,] Kept)        the same with S kept: written back followed by S zero bytes,
//                                     which the record length leaves out; listed only with a Name
//   IntegerList                       i32 count, then that many i32 values
//   CountedBytes(CountName, Name, Bytes, EntrySize)  i32 count, then count entries of EntrySize bytes
//   Script                            a block holding a script item (size 0: none)
//   Tail                              the bytes up to the record's closing trailing skip; the
//                                     record length says how many
//   Object(Name, Part)                a part with a description of its own
//
// Pictures and sounds (whose length counts only their data), ID groups (whose length counts only
// their values) and the records made of other streams (menus, scripts, action groups, banners,
// options, libraries) keep readers and writers of their own.
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "data/uExecData.h"

namespace tessellon {

// R is T for reading, const T for writing and listing.
template <class R, class T>
concept RecordOf = std::same_as<std::remove_const_t<R>, T>;

// --- list elements -------------------------------------------------------------------------------

template <class A, RecordOf<TPreparedGame> R>
void Fields(A& a, R& r) {
  a.Integer("ID", r.ID);
  a.Integer("Columns", r.Columns);
  a.Integer("Rows", r.Rows);
  a.Tail("Pieces", r.Pieces);
  a.TrailingSkip("Reserved", r.Reserved);
}

template <class A, RecordOf<TPieceRange> R>
void Fields(A& a, R& r) {
  a.Integer("ID", r.ID);
  a.Integer("PiecesMin", r.PiecesMin);
  a.Integer("PiecesMax", r.PiecesMax);
  a.Byte("Prepare", r.Prepare);
  a.TrailingSkip("Reserved", r.Reserved);
}

template <class A, RecordOf<TSkinButton> R>
void Fields(A& a, R& r) {
  a.Integer("ID", r.ID);
  a.Integer("Left", r.Left);
  a.Integer("Top", r.Top);
  a.Block("Image", r.Image);
  a.Block("UpImage", r.UpImage);
  a.Block("DownImage", r.DownImage);
  a.Block("ExtraImage", r.ExtraImage);
  a.Integer("Width", r.Width);
  a.Integer("Height", r.Height);
  a.Integer("Command", r.Command);
  a.Integer("Reserved", r.Reserved);
}
// The skin button's length field counts this many bytes more than follow; readers go by the layout.
constexpr std::int32_t kSkinButtonLengthExcess = 16;

template <class A, RecordOf<TSkin> R>
void Fields(A& a, R& r) {
  a.Integer("ID", r.ID);
  a.Word("Kind", r.Kind);
  a.Block("Image", r.Image);
  a.Integer("Reserved", r.Reserved);
  a.IntegerList("ButtonIDs", r.ButtonIDs);
  a.Integer("AreaLeft", r.AreaLeft);
  a.Integer("AreaTop", r.AreaTop);
  a.Integer("AreaWidth", r.AreaWidth);
  a.Integer("AreaHeight", r.AreaHeight);
  a.Integer("AreaReserved", r.AreaReserved);
  a.Integer("Trailer", r.Trailer);
}

template <class A, RecordOf<TWallpaperSetting> R>
void Fields(A& a, R& r) {
  a.Integer("ID", r.ID);
  a.Integer("Mode", r.Mode);
  a.Integer("Reserved", r.Reserved);
  a.TrailingSkip("Skip", r.Skip);
}

template <class A, RecordOf<TFontDesc> R>
void Fields(A& a, R& r) {
  a.Integer("Color", r.Color);
  a.Text("Name", r.Name);
  a.Integer("Height", r.Height);
  a.Integer("Size", r.Size);
  a.Byte("Style", r.Style);
}

template <class A, RecordOf<TTimeDisplay> R>
void Fields(A& a, R& r) {
  a.Integer("ID", r.ID);
  a.Integer("SkinID", r.SkinID);
  a.Integer("Left", r.Left);
  a.Integer("Top", r.Top);
  a.Integer("Width", r.Width);
  a.Integer("Height", r.Height);
  a.Byte("UseBackground", r.UseBackground);
  a.Byte("Reserved", r.Reserved);
  a.Integer("Color", r.Color);
  a.Object("Font", r.Font);
  a.Block("ExtraData", r.ExtraData);
}

template <class A, RecordOf<TEdgeList> R>
void Fields(A& a, R& r) {
  a.Integer("ID", r.ID);
  a.CountedBytes("Count", "Entries", r.Entries, 4);
}

template <class A, RecordOf<TSkinButtonAction> R>
void Fields(A& a, R& r) {
  a.Integer("ID", r.ID);
  a.Integer("ButtonID", r.ButtonID);
  a.Script("Script", *r.Script);
  a.Integer("Reserved", r.Reserved);
}

template <class A, RecordOf<TCustomHighscoreEntryDlg> R>
void Fields(A& a, R& r) {
  a.Byte("HighScorePageEnabled", r.HighScorePageEnabled);
  a.Byte("ShowHighScoresAfterEntry", r.ShowHighScoresAfterEntry);
  a.Text("HighScorePage", r.HighScorePage);
  a.Integer("HighScorePageWidth", r.HighScorePageWidth);
  a.Integer("HighScorePageHeight", r.HighScorePageHeight);
}

// --- records of the project's own members ------------------------------------------------------

template <class A, RecordOf<TJigsawProject2> P>
void SavedGameFields(A& a, P& p) {
  a.Integer("SavedColumns", p.SavedColumns);
  a.Integer("SavedRows", p.SavedRows);
  a.Tail("SavedPieces", p.SavedPieces);
  a.TrailingSkip();
}

template <class A, RecordOf<TJigsawProject2> P>
void LayoutFields(A& a, P& p) {
  a.Byte("LayoutScale", p.LayoutScale);
  a.Byte("LayoutOption", p.LayoutOption);
  a.Byte("LayoutEffect", p.LayoutEffect);
  a.Padding(1);
  a.Integer("LayoutColor", p.LayoutColor);
  a.TrailingSkip();
}

template <class A, RecordOf<TJigsawProject2> P>
void PieceRangeFields(A& a, P& p) {
  a.Integer("PiecesMin", p.PiecesMin);
  a.Integer("PiecesMax", p.PiecesMax);
  a.Byte("PrepareGame", p.PrepareGame);
  a.Padding(3);
  a.TrailingSkip();
}

template <class A, RecordOf<TJigsawProject2> P>
void PictureOrderFields(A& a, P& p) {
  a.Byte("PictureOrder", p.PictureOrder);
  a.Padding(3);
  a.TrailingSkip();
}

template <class A, RecordOf<TJigsawProject2> P>
void TimeLimitFields(A& a, P& p) {
  a.Byte("TimeLimited", p.TimeLimited);
  a.Padding(3);
  a.Integer("TimeLimit", p.TimeLimit);
  a.TrailingSkip();
}

template <class A, RecordOf<TJigsawProject2> P>
void WindowStyleFields(A& a, P& p) {
  a.Word("WindowStyle", p.WindowStyle);
  a.Block("InterfaceImage", p.InterfaceImage);
  a.TrailingSkip("InterfaceReserved", p.InterfaceReserved);
}

template <class A, RecordOf<TJigsawProject2> P>
void PlayAreaFields(A& a, P& p) {
  a.Integer("PlayAreaLeft", p.PlayAreaLeft);
  a.Integer("PlayAreaTop", p.PlayAreaTop);
  a.Integer("PlayAreaWidth", p.PlayAreaWidth);
  a.Integer("PlayAreaHeight", p.PlayAreaHeight);
  a.TrailingSkip(p.PlayAreaReserved);
}

template <class A, RecordOf<TJigsawProject2> P>
void DefaultWallpaperModeFields(A& a, P& p) {
  a.Integer("DefaultWallpaperMode", p.DefaultWallpaperMode);
  a.TrailingSkip(p.DefaultWallpaperReserved);
}

template <class A, RecordOf<TJigsawProject2> P>
void TitleFields(A& a, P& p) {
  a.Text("Title", p.Title);
  a.TrailingSkip();
}

template <class A, RecordOf<TJigsawProject2> P>
void IconFields(A& a, P& p) {
  a.Block("Icon", p.Icon);
  a.TrailingSkip();
}

template <class A, RecordOf<TJigsawProject2> P>
void WindowOptionsFields(A& a, P& p) {
  a.Byte("SoundEnabled", p.SoundEnabled);
  a.Byte("WindowPosition", p.WindowPosition);
  a.TrailingSkip();
}

template <class A, RecordOf<TJigsawProject2> P>
void StartIndexesFields(A& a, P& p) {
  a.Integer("WallpaperIndex", p.WallpaperIndex);
  a.Integer("SkinIndex", p.SkinIndex);
}

template <class A, RecordOf<TJigsawProject2> P>
void FixedShapesFields(A& a, P& p) {
  a.Byte("FixedShapes", p.FixedShapes);
}

template <class A, RecordOf<TJigsawProject2> P>
void PieceOptionsFields(A& a, P& p) {
  a.Byte("NoRotation", p.NoRotation);
  a.Byte("PieceOption", p.PieceOption);
  a.Byte("OutlineMode", p.OutlineMode);
}

template <class A, RecordOf<TJigsawProject2> P>
void GuideFields(A& a, P& p) {
  a.Byte("GuideMode", p.GuideMode);
  a.Byte("GuideAlpha", p.GuideAlpha);
  a.Integer("GuideColor", p.GuideColor);
}

}  // namespace tessellon
