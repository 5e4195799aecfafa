// tessellon-tool dump PROJECT: the whole project as JSON, keyed by member names.
#include <zlib.h>

#include <iostream>

#include "Commands.h"
#include "Json.h"
#include "core/ImageCodecs.h"
#include "data/TBanners.h"
#include "data/uExecData.h"
#include "data/uScriptAction.h"
#include "data/uVnBGVClass.h"
#include "data/uVnStreamFunc.h"

namespace tessellon::tool {
namespace {

std::uint32_t Crc32(const std::uint8_t* Data, std::size_t Size) {
  return static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), Data, static_cast<uInt>(Size)));
}

void Block(JsonWriter& J, const std::uint8_t* Data, std::size_t Size) {
  J.BeginObject().Field("Size", static_cast<std::int64_t>(Size)).Field("CRC32", Crc32(Data, Size)).EndObject();
}
void Block(JsonWriter& J, const std::vector<std::uint8_t>& Bytes) { Block(J, Bytes.data(), Bytes.size()); }
void Block(JsonWriter& J, const TMemoryStream& M) { Block(J, M.Memory(), static_cast<std::size_t>(M.Size())); }

void Media(JsonWriter& J, const TMediaData& M, bool Picture) {
  J.BeginObject().Field("ID", M.ID).TextField("Name", M.Name);
  J.Field("Size", M.Data.Size()).Field("CRC32", Crc32(M.Data.Memory(), static_cast<std::size_t>(M.Data.Size())));
  if (Picture) {
    try {
      const TImageSize size = ReadJpegSize(M.Data.Memory(), static_cast<std::size_t>(M.Data.Size()));
      J.Field("Width", size.Width).Field("Height", size.Height);
    } catch (const EVnError&) {
      J.Key("Width").Null().Key("Height").Null();
    }
  }
  J.EndObject();
}

void Script(JsonWriter& J, const TScriptItem& S) {
  J.BeginObject().Field("ID", S.ID()).Key("Parameters").BeginArray();
  for (std::int32_t i = 0; i < S.Parameter().Count(); ++i) {
    const TScriptParam& p = S.Parameter().Items(i);
    J.BeginObject().Field("Kind", p.Kind).Key("Data").Utf8(HexOf(p.Data.data(), p.Data.size())).EndObject();
  }
  J.EndArray().EndObject();
}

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

// Integer, text and enumeration properties from a property table; objects are left to the caller.
void Properties(JsonWriter& J, const TVnPropertyTable& Table) {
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
  J.BeginObject().Field("Width", D.Width).Field("Height", D.Height).Field("Extra", D.Extra).Key("Items").BeginArray();
  for (std::int32_t i = 0; i < D.Items().Count(); ++i) {
    const TVnBGVBaseItem& item = *D.Items().Items(i);
    J.BeginObject().Key("Class").Utf8(item.ClassName()).Field("Tag", item.GetTag());
    J.Key("Properties").BeginObject();
    Properties(J, item.GetProperties());
    J.EndObject();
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
    TMemoryStream packed(std::vector<std::uint8_t>(M.Bytes().begin() + 4, M.Bytes().end())), plain;
    if (StreamFunc().DecompressStream(packed, plain)) {
      try {
        const int count = StreamFunc().ReadByte(plain);
        for (int i = 0; i < count; ++i) {
          const int w = StreamFunc().ReadByte(plain);
          sets.emplace_back(w, StreamFunc().ReadByte(plain));
        }
        templates = StreamFunc().ReadWord(plain);
      } catch (const EReadError&) {
        templates = -1;
      }
    }
  }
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
  J.BeginObject();
  J.TextField("Name", P.Name()).Field("Tag", P.Tag);
  J.TextField("Title", P.Title);
  J.Key("Options").BeginArray();
  const std::pair<TProjectOption, const char*> options[] = {{TProjectOption::NoHighScores, "NoHighScores"},
                                                           {TProjectOption::DragModeOff, "DragModeOff"},
                                                           {TProjectOption::GuideVisible, "GuideVisible"},
                                                           {TProjectOption::PreviewVisible, "PreviewVisible"}};
  for (const auto& [option, name] : options)
    if (P.Options.Has(option)) J.Utf8(name);
  J.EndArray();
  J.Field("EdgeShade", P.EdgeShade).Field("PreviewSize", P.PreviewSize);
  J.Key("TemplateLibrary");
  TemplateLibrary(J, P.TemplateLibrary);
  J.Key("Pictures").BeginArray();
  for (const auto& m : P.Pictures) Media(J, *m, true);
  J.EndArray();
  J.Field("OutlineColor", P.OutlineColor).Field("GuideMode", int(P.GuideMode)).Field("GuideAlpha", int(P.GuideAlpha));
  J.Field("GuideColor", P.GuideColor).TextField("HighScoreFile", P.HighScoreFile);
  J.Key("ThemeBitmaps");
  Block(J, P.ThemeBitmaps);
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
  J.Field("SavedColumns", P.SavedColumns).Field("SavedRows", P.SavedRows).Key("SavedPieces");
  Block(J, P.SavedPieces);
  J.Field("LayoutScale", int(P.LayoutScale)).Field("LayoutOption", int(P.LayoutOption));
  J.Field("LayoutEffect", int(P.LayoutEffect)).Field("LayoutColor", P.LayoutColor);
  J.Key("SimpleMenus").BeginArray();
  for (const TMenuRec& m : P.SimpleMenus)
    J.BeginObject().TextField("Text1", m.Text1).TextField("Text2", m.Text2).Field("Flag", int(m.Flag)).Field("Reserved", m.Reserved).EndObject();
  J.EndArray();
  J.Key("Menus");
  Menus(J, P.Menus);
  J.Field("PictureOrder", int(P.PictureOrder)).Field("TimeLimited", int(P.TimeLimited)).Field("TimeLimit", P.TimeLimit);
  J.Field("PiecesMin", P.PiecesMin).Field("PiecesMax", P.PiecesMax).Field("PrepareGame", int(P.PrepareGame));
  J.Key("PieceRanges").BeginArray();
  for (const TPieceRange& r : P.PieceRanges)
    J.BeginObject().Field("ID", r.ID).Field("PiecesMin", r.PiecesMin).Field("PiecesMax", r.PiecesMax)
        .Field("Prepare", int(r.Prepare)).Field("Reserved", r.Reserved).EndObject();
  J.EndArray();
  J.Key("PreparedLayouts").BeginArray();
  for (const auto& l : P.PreparedLayouts) {
    J.BeginObject().Field("ID", l->ID).Field("Columns", l->Columns).Field("Rows", l->Rows).Key("Pieces");
    Block(J, l->Pieces);
    J.Field("Reserved", l->Reserved).EndObject();
  }
  J.EndArray();
  J.Field("WindowStyle", int(P.WindowStyle)).Key("InterfaceImage");
  Block(J, P.InterfaceImage);
  J.Field("InterfaceReserved", P.InterfaceReserved);
  J.Key("SkinButtons").BeginArray();
  for (const TSkinButton& b : P.SkinButtons) {
    J.BeginObject().Field("ID", b.ID).Field("Left", b.Left).Field("Top", b.Top);
    const std::pair<const char*, const std::vector<std::uint8_t>*> images[] = {
        {"Image", &b.Image}, {"UpImage", &b.UpImage}, {"DownImage", &b.DownImage}, {"ExtraImage", &b.ExtraImage}};
    for (const auto& [name, bytes] : images) {
      J.Key(name);
      Block(J, *bytes);
    }
    J.Field("Width", b.Width).Field("Height", b.Height).Field("Command", b.Command).Field("Reserved", b.Reserved).EndObject();
  }
  J.EndArray();
  J.Field("PlayAreaLeft", P.PlayAreaLeft).Field("PlayAreaTop", P.PlayAreaTop);
  J.Field("PlayAreaWidth", P.PlayAreaWidth).Field("PlayAreaHeight", P.PlayAreaHeight);
  J.Field("DefaultWallpaperMode", P.DefaultWallpaperMode);
  J.Key("Skins").BeginArray();
  for (const auto& s : P.Skins) {
    J.BeginObject().Field("ID", s->ID).Field("Kind", int(s->Kind)).Key("Image");
    Block(J, s->Image);
    J.Field("Reserved", s->Reserved).Key("ButtonIDs").BeginArray();
    for (const std::int32_t id : s->ButtonIDs) J.Value(id);
    J.EndArray();
    J.Field("AreaLeft", s->AreaLeft).Field("AreaTop", s->AreaTop).Field("AreaWidth", s->AreaWidth);
    J.Field("AreaHeight", s->AreaHeight).Field("AreaReserved", s->AreaReserved).Field("Trailer", s->Trailer).EndObject();
  }
  J.EndArray();
  J.Key("Icon");
  Block(J, P.Icon);
  J.Field("SoundEnabled", int(P.SoundEnabled)).Field("WindowPosition", int(P.WindowPosition));
  J.Key("WallpaperSettings").BeginArray();
  for (const TWallpaperSetting& w : P.WallpaperSettings)
    J.BeginObject().Field("ID", w.ID).Field("Mode", w.Mode).Field("Reserved", w.Reserved).Field("Skip", w.Skip).EndObject();
  J.EndArray();
  J.Key("ActionGroups").BeginArray();
  for (const auto& g : P.ActionGroups) Group(J, *g);
  J.EndArray();
  J.Key("TimeDisplays").BeginArray();
  for (const auto& d : P.TimeDisplays) {
    J.BeginObject().Field("ID", d->ID).Field("SkinID", d->SkinID).Field("Left", d->Left).Field("Top", d->Top);
    J.Field("Width", d->Width).Field("Height", d->Height).Field("UseBackground", int(d->UseBackground));
    J.Field("Reserved", int(d->Reserved)).Field("Color", d->Color).Key("Font").BeginObject();
    J.Field("Color", d->Font.Color).TextField("Name", d->Font.Name).Field("Height", d->Font.Height);
    J.Field("Size", d->Font.Size).Field("Style", int(d->Font.Style)).EndObject().Key("ExtraData");
    Block(J, d->ExtraData);
    J.EndObject();
  }
  J.EndArray();
  J.Field("WallpaperIndex", P.WallpaperIndex).Field("SkinIndex", P.SkinIndex);
  J.Key("EdgeLists").BeginArray();
  for (const TEdgeList& e : P.EdgeLists)
    J.BeginObject().Field("ID", e.ID).Field("Count", e.Count()).Key("Entries").Utf8(HexOf(e.Entries.data(), e.Entries.size())).EndObject();
  J.EndArray();
  J.Field("FixedShapes", int(P.FixedShapes)).Field("NoRotation", int(P.NoRotation));
  J.Field("PieceOption", int(P.PieceOption)).Field("OutlineMode", int(P.OutlineMode));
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
    for (std::int32_t k = 0; k < c.Count(); ++k) J.Value(static_cast<std::int64_t>(c.Items(k)->ID()));
    J.EndArray().EndObject();
  }
  J.EndArray();
  J.Key("SoundFormats").BeginArray();
  for (const auto& [id, format] : P.SoundFormats.Entries)
    J.BeginObject().Field("ID", id).Field("Format", int(format)).EndObject();
  J.EndArray();
  J.Key("SkinButtonActions").BeginArray();
  for (const TSkinButtonAction& a : P.SkinButtonActions) {
    J.BeginObject().Field("ID", a.ID).Field("ButtonID", a.ButtonID).Key("Script");
    Script(J, *a.Script);
    J.Field("Reserved", a.Reserved).EndObject();
  }
  J.EndArray();
  J.Key("StartScript");
  Action(J, P.StartScript());
  J.Key("ExitScript");
  Action(J, P.ExitScript());
  J.Key("WinScript");
  Action(J, P.WinScript());
  J.Key("HighScoreEntry").BeginObject();
  J.Field("HighScorePageEnabled", int(P.HighScoreEntry.HighScorePageEnabled));
  J.Field("ShowHighScoresAfterEntry", int(P.HighScoreEntry.ShowHighScoresAfterEntry));
  J.TextField("HighScorePage", P.HighScoreEntry.HighScorePage);
  J.Field("HighScorePageWidth", P.HighScoreEntry.HighScorePageWidth);
  J.Field("HighScorePageHeight", P.HighScoreEntry.HighScorePageHeight).EndObject();
  J.Field("PreviewColumns", P.PreviewColumns).Field("PreviewRows", P.PreviewRows);
  J.Key("PreviewPicture").BeginObject().Field("Width", P.PreviewPicture.Width()).Field("Height", P.PreviewPicture.Height()).EndObject();
  J.EndObject();
}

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
