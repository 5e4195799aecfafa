// tessellon-tool dump PROJECT: the whole project as JSON, keyed by member names.
#include <zlib.h>

#include <iostream>

#include "Commands.h"
#include "Json.h"
#include "core/ImageCodecs.h"
#include "data/TBanners.h"
#include "data/uExecData.h"
#include "data/uExecDataRecords.h"
#include "data/uScriptAction.h"
#include "data/uVnBGVBitmapItem.h"
#include "data/uVnBGVClass.h"
#include "data/uVnBGVShape.h"
#include "data/uVnStreamFunc.h"

namespace tessellon::tool {
namespace {

// Prints a loaded jigsaw project as one JSON object on standard output. DumpProject walks the
// project's members in a fixed order, writing plain values itself and passing described records to
// TitleFields, GuideFields and the other *Fields helpers, or to Fields through Object and Array,
// with a JsonFields as the receiver of each named field. Binary payloads are not listed byte by
// byte but reduced to a Size and a CRC32, pictures also get their JPEG width and height, and
// script parameters appear as hex text. The JsonWriter is driven as a builder, so every Begin
// needs its End and every value inside an object needs its Key first.
std::uint32_t Crc32(const std::uint8_t* Data, std::size_t Size) {
  // crc32(0, nullptr, 0) gives zlib's starting value, so an empty block gets a CRC32 of 0.
  return static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), Data, static_cast<uInt>(Size)));
}

// Equal blocks print the same Size and CRC32, and a changed byte almost surely changes the CRC, so
// two dumps can be compared without the payload itself.
void Block(JsonWriter& J, const std::uint8_t* Data, std::size_t Size) {
  J.BeginObject().Field("Size", static_cast<std::int64_t>(Size)).Field("CRC32", Crc32(Data, Size)).EndObject();
}
void Block(JsonWriter& J, const std::vector<std::uint8_t>& Bytes) { Block(J, Bytes.data(), Bytes.size()); }
// A stream's Size() is converted to size_t before being passed to the pointer overload.
void Block(JsonWriter& J, const TMemoryStream& M) { Block(J, M.Memory(), static_cast<std::size_t>(M.Size())); }

// Picture is true for the project's pictures and false for its sounds. Sounds get no Width or
// Height keys at all.
void Media(JsonWriter& J, const TMediaData& M, bool Picture) {
  J.BeginObject().Field("ID", M.ID).TextField("Name", M.Name);
  J.Field("Size", M.Data.Size()).Field("CRC32", Crc32(M.Data.Memory(), static_cast<std::size_t>(M.Data.Size())));
  if (Picture) {
    try {
      // The dimensions come from the JPEG header. If it cannot be read, EVnError is caught and
      // both keys are printed as null, so every picture object keeps the same shape.
      const TImageSize size = ReadJpegSize(M.Data.Memory(), static_cast<std::size_t>(M.Data.Size()));
      J.Field("Width", size.Width).Field("Height", size.Height);
    } catch (const EVnError&) {
      J.Key("Width").Null().Key("Height").Null();
    }
  }
  J.EndObject();
}

// Each parameter is printed as its Kind plus its raw Data as one hex string, in parameter order.
void Script(JsonWriter& J, const TScriptItem& S) {
  J.BeginObject().Field("ID", S.ID()).Key("Parameters").BeginArray();
  for (std::int32_t i = 0; i < S.Parameter().Count(); ++i) {
    const TScriptParam& p = S.Parameter().Items(i);
    J.BeginObject().Field("Kind", p.Kind).Key("Data").Utf8(HexOf(p.Data.data(), p.Data.size())).EndObject();
  }
  J.EndArray().EndObject();
}

// An action is printed with its scripts nested in order, and a group with its actions, so the JSON
// mirrors the ownership tree.
void Action(JsonWriter& J, const TActionItem& A) {
  J.BeginObject().Field("ID", A.ID()).TextField("Caption", A.Caption()).Key("Scripts").BeginArray();
  for (std::int32_t i = 0; i < A.ScriptCount(); ++i) Script(J, *A.Scripts(i));
  J.EndArray().EndObject();
}

void Group(JsonWriter& J, const TActionGroup& G) {
  J.BeginObject().TextField("Caption", G.Caption()).Key("Actions").BeginArray();
  for (std::int32_t i = 0; i < G.ActionCount(); ++i) Action(J, *G.Actions(i));
  J.EndArray().EndObject();
}

// Children go through this same function, so the nesting depth of the arrays equals the depth of
// the menu tree. Every menu must carry a Script, because it is dereferenced without a check.
void Menus(JsonWriter& J, const TMenuList& List) {
  J.BeginArray();
  for (const auto& m : List) {
    J.BeginObject().Field("ID", m->ID).Field("ParentID", m->ParentID).Field("Placement", int(m->Placement));
    J.TextField("Name", m->Name).TextField("Caption", m->Caption).Field("Visible", int(m->Visible));
    J.Key("Script");
    Script(J, *m->Script);
    J.Field("Reserved", m->Reserved).Key("Children");
    Menus(J, m->Children);
    J.EndObject();
  }
  J.EndArray();
}

// Lists a described record's fields under their names, as the reader and writer see them.
class JsonFields {
public:
  // Keeps a reference to the writer, so it must not outlive J.
  explicit JsonFields(JsonWriter& J) : J(J) {}

  void Byte(const char* Name, std::uint8_t Value) { J.Field(Name, int(Value)); }
  void Word(const char* Name, std::int16_t Value) { J.Field(Name, int(Value)); }
  void Integer(const char* Name, std::int32_t Value) { J.Field(Name, Value); }
  void Text(const char* Name, const std::string& Value) { J.TextField(Name, Value); }
  void Block(const char* Name, const std::vector<std::uint8_t>& Value) {
    J.Key(Name);
    tool::Block(J, Value);
  }
  void Block(const char* Name, const TMemoryStream& Value) {
    J.Key(Name);
    tool::Block(J, Value);
  }
  // Padding and the first two TrailingSkip overloads print nothing. Only the named TrailingSkip
  // shows the count that was kept.
  void Padding(std::int32_t) {}
  void TrailingSkip() {}
  void TrailingSkip(std::int32_t) {}
  void TrailingSkip(const char* Name, std::int32_t Kept) { J.Field(Name, Kept); }
  void IntegerList(const char* Name, const std::vector<std::int32_t>& Values) {
    J.Key(Name).BeginArray();
    for (const std::int32_t v : Values) J.Value(v);
    J.EndArray();
  }
  void CountedBytes(const char* CountName, const char* Name, const std::vector<std::uint8_t>& Bytes,
                    std::int32_t EntrySize) {
    // The count is derived from the byte size, for example 12 bytes with an EntrySize of 4 prints
    // 3. EntrySize must not be zero.
    J.Field(CountName, static_cast<std::int32_t>(Bytes.size() / static_cast<std::size_t>(EntrySize)));
    J.Key(Name).Utf8(HexOf(Bytes.data(), Bytes.size()));
  }
  void Script(const char* Name, const TScriptItem& Value) {
    J.Key(Name);
    tool::Script(J, Value);
  }
  void Tail(const char* Name, const TMemoryStream& Value) { Block(Name, Value); }
  template <class R>
  void Object(const char* Name, const R& Part) {
    J.Key(Name).BeginObject();
    Fields(*this, Part);
    J.EndObject();
  }

  // A list of described elements (held by value or by pointer) as an array of objects.
  template <class List>
  void Array(const char* Name, const List& Elements) {
    J.Key(Name).BeginArray();
    for (const auto& e : Elements) {
      J.BeginObject();
      // Elements that can be dereferenced, such as smart or raw pointers, are passed as *e.
      // Elements held by value are passed as they are.
      if constexpr (requires { *e; })
        Fields(*this, *e);
      else
        Fields(*this, e);
      J.EndObject();
    }
    J.EndArray();
  }

private:
  JsonWriter& J;
};

// Integer, text and enumeration properties from a property table; objects are left to the caller.
void Properties(JsonWriter& J, const TVnPropertyTable& Table) {
  // Strings go through TextField, while enumerations write their Text through Key and Utf8. Object
  // entries print nothing here.
  for (const TVnProperty& p : Table) {
    switch (p.Kind) {
      case TVnPropertyKind::pkInteger: J.Field(p.Name, p.Integer); break;
      case TVnPropertyKind::pkString: J.TextField(p.Name, p.Text); break;
      case TVnPropertyKind::pkEnum: J.Key(p.Name).Utf8(p.Text); break;
      case TVnPropertyKind::pkObject: break;
    }
  }
}

void Animation(JsonWriter& J, const TVnBGVClass& D) {
  // Width, Height and Extra come first, then one object per item with its class name, tag and
  // properties.
  J.BeginObject().Field("Width", D.Width).Field("Height", D.Height).Field("Extra", D.Extra).Key("Items").BeginArray();
  for (std::int32_t i = 0; i < D.Items().Count(); ++i) {
    const TVnBGVBaseItem& item = *D.Items().Items(i);
    J.BeginObject().Key("Class").Utf8(item.ClassName()).Field("Tag", item.GetTag());
    J.Key("Properties").BeginObject();
    Properties(J, item.GetProperties());
    J.EndObject();
    // What the properties leave out: a shape's outline and a bitmap's size.
    if (const auto* shape = dynamic_cast<const TVnBGVShape*>(&item)) {
      J.Key("Points").BeginArray();
      // Each outline point is a two-element array [X, Y].
      for (const TFixedPoint& p : shape->Polygon) J.BeginArray().Value(p.X).Value(p.Y).EndArray();
      J.EndArray();
    } else if (const auto* bitmap = dynamic_cast<const TVnBGVBitmapItem*>(&item)) {
      J.Field("Width", bitmap->Image.Width()).Field("Height", bitmap->Image.Height());
    }
    J.EndObject();
  }
  J.EndArray().EndObject();
}

void TemplateLibrary(JsonWriter& J, const TMemoryStream& M) {
  J.BeginObject().Field("Size", M.Size());
  // Parsed first, so that a damaged block prints as not inflating rather than half a list.
  std::vector<std::pair<int, int>> sets;
  int templates = -1;
  if (M.Size() >= 4) {
    // The first four bytes are skipped and the rest is inflated. What remains after inflating is a
    // byte count, then that many width and height byte pairs, then a word with the template count.
    TMemoryStream packed(std::vector<std::uint8_t>(M.Bytes().begin() + 4, M.Bytes().end())), plain;
    if (StreamFunc().DecompressStream(packed, plain)) {
      try {
        const int count = StreamFunc().ReadByte(plain);
        for (int i = 0; i < count; ++i) {
          // Reading the width in its own statement fixes that it comes before the height. Two
          // ReadByte calls used as arguments of one call could run in either order.
          const int w = StreamFunc().ReadByte(plain);
          sets.emplace_back(w, StreamFunc().ReadByte(plain));
        }
        templates = StreamFunc().ReadWord(plain);
      } catch (const EReadError&) {
        // This also covers a list that was read in full but then ran out before the template-count
        // word.
        templates = -1;
      }
    }
  }
  // Templates stay at -1 when the block is under four bytes, will not inflate, or is cut short. In
  // each of those cases both keys are null, never a partial list.
  if (templates < 0) {
    J.Key("SizeSets").Null().Key("TemplateCount").Null();
  } else {
    J.Key("SizeSets").BeginArray();
    for (const auto& [w, h] : sets) J.BeginObject().Field("Width", w).Field("Height", h).EndObject();
    J.EndArray().Field("TemplateCount", templates);
  }
  J.EndObject();
}

void DumpProject(JsonWriter& J, const TJigsawProject2& P) {
  // The JsonFields shares J, so its fields land in the same object as the direct writes between
  // them. The order of the calls below is the order of the keys.
  JsonFields a(J);
  J.BeginObject();
  J.TextField("Name", P.Name()).Field("Tag", P.Tag);
  TitleFields(a, P);
  J.Key("Options").BeginArray();
  const std::pair<TProjectOption, const char*> options[] = {{TProjectOption::NoHighScores, "NoHighScores"},
                                                           {TProjectOption::DragModeOff, "DragModeOff"},
                                                           {TProjectOption::GuideVisible, "GuideVisible"},
                                                           {TProjectOption::PreviewVisible, "PreviewVisible"}};
  // Only the options that are set are listed, by name, in this fixed order. Other option bits do
  // not appear.
  for (const auto& [option, name] : options)
    if (P.Options.Has(option)) J.Utf8(name);
  J.EndArray();
  J.Field("EdgeShade", P.EdgeShade).Field("PreviewSize", P.PreviewSize);
  J.Key("TemplateLibrary");
  TemplateLibrary(J, P.TemplateLibrary);
  J.Key("Pictures").BeginArray();
  for (const auto& m : P.Pictures) Media(J, *m, true);
  J.EndArray();
  J.Field("OutlineColor", P.OutlineColor);
  GuideFields(a, P);
  J.TextField("HighScoreFile", P.HighScoreFile);
  J.Key("ThemeBitmaps");
  Block(J, P.ThemeBitmaps);
  // The three animation documents are each printed by Animation under their own key.
  const std::pair<const char*, const TVnBGVClass*> docs[] = {
      {"Splash2", &P.Splash2()}, {"About2", &P.About2()}, {"Icon2", &P.Icon2()}};
  for (const auto& [name, doc] : docs) {
    J.Key(name);
    Animation(J, *doc);
  }
  J.Key("Language").BeginArray();
  for (const std::string& line : P.Language) J.Text(line);
  J.EndArray();

  J.Key("Sounds").BeginArray();
  for (const auto& m : P.Sounds) Media(J, *m, false);
  J.EndArray();
  J.Key("IdGroups").BeginArray();
  for (const TIdGroup& g : P.IdGroups) {
    J.BeginObject().Field("Number", g.Number).Key("Values").BeginArray();
    for (const std::int32_t v : g.Values) J.Value(v);
    J.EndArray().Field("Reserved", g.Reserved).EndObject();
  }
  J.EndArray();
  SavedGameFields(a, P);
  LayoutFields(a, P);
  J.Key("SimpleMenus").BeginArray();
  for (const TMenuRec& m : P.SimpleMenus)
    J.BeginObject().TextField("Text1", m.Text1).TextField("Text2", m.Text2).Field("Flag", int(m.Flag)).Field("Reserved", m.Reserved).EndObject();
  J.EndArray();
  J.Key("Menus");
  Menus(J, P.Menus);
  PictureOrderFields(a, P);
  TimeLimitFields(a, P);
  PieceRangeFields(a, P);
  a.Array("PieceRanges", P.PieceRanges);
  a.Array("PreparedLayouts", P.PreparedLayouts);
  WindowStyleFields(a, P);
  a.Array("SkinButtons", P.SkinButtons);
  PlayAreaFields(a, P);
  DefaultWallpaperModeFields(a, P);
  a.Array("Skins", P.Skins);
  IconFields(a, P);
  WindowOptionsFields(a, P);
  a.Array("WallpaperSettings", P.WallpaperSettings);
  J.Key("ActionGroups").BeginArray();
  for (const auto& g : P.ActionGroups) Group(J, *g);
  J.EndArray();
  a.Array("TimeDisplays", P.TimeDisplays);
  StartIndexesFields(a, P);
  a.Array("EdgeLists", P.EdgeLists);
  FixedShapesFields(a, P);
  PieceOptionsFields(a, P);
  J.Key("Banners").BeginArray();
  for (std::int32_t i = 0; i < P.Banners().Count(); ++i) {
    const TBanner& b = *P.Banners().Items(i);
    J.BeginObject();
    Properties(J, b.GetProperties());
    J.Key("Data");
    Block(J, b.Data());
    J.Key("Script");
    Script(J, b.Script());
    J.EndObject();
  }
  J.EndArray();
  J.Key("BannerContainers").BeginArray();
  for (std::int32_t i = 0; i < P.BannerContainers().Count(); ++i) {
    const TBannerContainer& c = *P.BannerContainers().Items(i);
    J.BeginObject();
    Properties(J, c.GetProperties());
    J.Key("Banners").BeginArray();
    // A container lists only the IDs of its banners, which can be matched to the Banners array
    // above.
    for (std::int32_t k = 0; k < c.Count(); ++k) J.Value(static_cast<std::int64_t>(c.Items(k)->ID()));
    J.EndArray().EndObject();
  }
  J.EndArray();
  J.Key("SoundFormats").BeginArray();
  for (const auto& [id, format] : P.SoundFormats.Entries)
    J.BeginObject().Field("ID", id).Field("Format", int(format)).EndObject();
  J.EndArray();
  a.Array("SkinButtonActions", P.SkinButtonActions);
  J.Key("StartScript");
  Action(J, P.StartScript());
  J.Key("ExitScript");
  Action(J, P.ExitScript());
  J.Key("WinScript");
  Action(J, P.WinScript());
  a.Object("HighScoreEntry", P.HighScoreEntry);
  J.Field("PreviewColumns", P.PreviewColumns).Field("PreviewRows", P.PreviewRows);
  // Only the preview picture's size is printed, not its pixels.
  J.Key("PreviewPicture").BeginObject().Field("Width", P.PreviewPicture.Width()).Field("Height", P.PreviewPicture.Height()).EndObject();
  J.EndObject();
}

// The command is registered while statics are set up. It needs exactly one argument, otherwise it
// throws UsageError, and any error from LoadFromFile propagates out of the lambda. Only after a
// successful load does it print and return 0.
const RegisterCommand kDump{{"dump", "PROJECT", [](const std::vector<std::string>& Args) {
                               if (Args.size() != 1) throw UsageError{"dump takes one project file"};
                               TJigsawProject2 project;
                               project.LoadFromFile(Args[0]);
                               JsonWriter json(std::cout);
                               DumpProject(json, project);
                               return 0;
                             }}};

}  // namespace
}  // namespace tessellon::tool
