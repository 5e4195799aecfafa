// Reading a game folder's project.json into a project. Every key is checked before it is used;
// the first problem ends the pack with a message that names the key path or the file.
#include "PackManifest.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "core/Blend.h"
#include "core/ImageCodecs.h"
#include "core/Windows1252.h"
#include "data/TBanners.h"
#include "data/uExecData.h"
#include "data/uScriptAction.h"
#include "data/uScriptCommands.h"
#include "data/uVnBGVBitmapItem.h"
#include "data/uVnBGVClass.h"
#include "data/uVnBGVCommonItem.h"
#include "data/uVnBGVShape.h"
#include "data/uWindowStyles.h"
#include "gui/uVnDefaultTheme.h"
#include "gui/uVnThemeBitmap.h"
#include "jigsaw/uVnDifficulty.h"
#include "services/uVnConfig.h"
#include "sound/uVnSoundEvents.h"

namespace tessellon::tool {

using json = nlohmann::json;

// Hex digits (at most eight) as a number; false for anything else.
bool ParseHexDigits(std::string_view Digits, std::uint32_t& Value) {
  // Shifts each digit in four bits at a time: "1aF" gives 0x1AF. Empty Digits gives true with
  // Value 0, so callers fix the length before calling.
  Value = 0;
  for (const char c : Digits) {
    std::uint32_t d;
    if (c >= '0' && c <= '9') d = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<std::uint32_t>(c - 'A' + 10);
    else return false;
    Value = Value << 4 | d;
  }
  return true;
}

// Turns "#RRGGBB" into a colour value with red in the low byte: "#112233" is stored as 0x332211.
// Anything other than '#' and six hex digits returns false and leaves Color unchanged.
bool ParseHtmlColor(std::string_view Text, std::int32_t& Color) {
  if (Text.size() != 7 || Text[0] != '#') return false;
  std::uint32_t rgb = 0;
  if (!ParseHexDigits(Text.substr(1), rgb)) return false;
  Color = static_cast<std::int32_t>((rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16));
  return true;
}

namespace {

// Files above 256 MiB (268435456 bytes) are refused before they are read.
constexpr std::int64_t kMaxFileSize = 256ll << 20;
// The largest identifier drawn or accepted for most kinds, one below INT32_MAX.
constexpr std::int32_t kMaxID = 2147483646;
// The largest piece count that a picture or the project may name.
constexpr std::int32_t kMaxPieces = 10000;

// The manifest being read: where it is, for the messages and the file names.
struct TContext {
  // Folder resolves relative file names, and Manifest starts every message. Warnings may be null,
  // and then warnings are dropped.
  std::string Folder;
  std::string Manifest;  // Folder/project.json, as the messages name it
  std::vector<std::string>* Warnings = nullptr;
};

// Every error ends the pack here as "Folder/project.json: Path: Message", with a Path such as
// "Sounds[2].File".
[[noreturn]] void Fail(const TContext& C, const std::string& Path, const std::string& Message) {
  throw EPackError(C.Manifest + ": " + Path + ": " + Message);
}

// Something the author should know that does not stop the pack.
void Warn(const TContext& C, const std::string& Path, const std::string& Message) {
  // Uses the same "manifest: path: message" form as Fail, but only collects the text.
  if (C.Warnings) C.Warnings->push_back(C.Manifest + ": " + Path + ": " + Message);
}

// "Sounds" and 2 give "Sounds[2]", the element form of a key path.
std::string Index(const std::string& Path, std::size_t I) { return Path + "[" + std::to_string(I) + "]"; }

// "a, b or c": the text of each entry of a table, for a message that lists what may be given.
template <class Table, class TextOf>
std::string Choices(const Table& Entries, TextOf Text) {
  // One entry gives "a", two give "a or b", and three give "a, b or c".
  std::string out;
  for (std::size_t i = 0; i < std::size(Entries); ++i)
    out += (i == 0 ? "" : i + 1 == std::size(Entries) ? " or " : ", ") + Text(Entries[i]);
  return out;
}

// Names a JSON value's type for messages. Signed and unsigned integers both read "a number", and
// floating-point values read "a fraction".
const char* TypeName(const json& V) {
  switch (V.type()) {
    case json::value_t::null: return "null";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "an array";
    case json::value_t::string: return "a string";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::number_float: return "a fraction";
    default: return "a number";
  }
}

// One JSON object of the manifest: its path and the keys it may hold.
class TObj {
public:
  // The constructor checks that V is an object and that it holds no key outside Allowed, so a
  // misspelt key fails before any value is read. TObj keeps references to C and V, so both must
  // outlive it. When more than twelve keys are allowed, the message points to the authoring notes
  // instead of listing them.
  TObj(const TContext& C, const json& V, std::string Path, std::initializer_list<const char*> Allowed)
      : FC(C), FV(V), FPath(std::move(Path)) {
    if (!V.is_object()) Fail(C, FPath.empty() ? "(top level)" : FPath, std::string("must be an object, not ") + TypeName(V));
    for (const auto& [key, value] : V.items()) {
      if (std::none_of(Allowed.begin(), Allowed.end(), [&](const char* a) { return key == a; })) {
        std::string list;
        for (const char* a : Allowed) list += (list.empty() ? "" : ", ") + std::string(a);
        if (Allowed.size() > 12) list = "the keys of docs/authoring.md";
        Fail(C, Sub(key), "unknown key (this object takes " + list + ")");
      }
    }
  }
  // Returns null when the key is absent. The getters below use that to fall back to their Default.
  const json* Find(const char* Key) const {
    const auto it = FV.find(Key);
    return it == FV.end() ? nullptr : &*it;
  }
  bool Has(const char* Key) const { return Find(Key) != nullptr; }
  std::string Sub(const std::string& Key) const { return FPath.empty() ? Key : FPath + "." + Key; }
  const std::string& Path() const { return FPath; }
  const TContext& Context() const { return FC; }

  // A missing key gives Default without any range check, so Default may lie outside Lo..Hi.
  // Callers that check Has first use an unreachable Default such as 0.
  std::int64_t Int(const char* Key, std::int64_t Lo, std::int64_t Hi, std::int64_t Default) const {
    const json* v = Find(Key);
    return v ? IntOf(*v, Sub(Key), Lo, Hi) : Default;
  }
  std::int64_t IntOf(const json& V, const std::string& P, std::int64_t Lo, std::int64_t Hi) const {
    if (!V.is_number_integer()) Fail(FC, P, std::string("must be a whole number, not ") + TypeName(V));
    // An unsigned value too large for int64 is clamped to INT64_MAX, so it fails the range check
    // instead of wrapping to a negative number.
    const std::int64_t n = V.is_number_unsigned() && V.get<std::uint64_t>() > std::uint64_t(INT64_MAX)
                               ? INT64_MAX
                               : V.get<std::int64_t>();
    if (n < Lo || n > Hi)
      Fail(FC, P, std::to_string(n) + " is out of range (" + std::to_string(Lo) + " to " + std::to_string(Hi) + ")");
    return n;
  }
  // A byte switch: true/false or 1/0.
  std::uint8_t Flag(const char* Key, std::uint8_t Default) const {
    const json* v = Find(Key);
    if (!v) return Default;
    // true and false map to 1 and 0, an integer must be 0 or 1, and anything else fails. Fail
    // never returns, so no value is needed after it.
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_number_integer()) return static_cast<std::uint8_t>(IntOf(*v, Sub(Key), 0, 1));
    Fail(FC, Sub(Key), std::string("must be true or false, not ") + TypeName(*v));
  }
  std::string Text(const char* Key, const std::string& Default) const {
    const json* v = Find(Key);
    return v ? TextOf(*v, Sub(Key)) : Default;
  }
  // Converts the manifest's UTF-8 to the single-byte Windows-1252 that the game stores. Any
  // character that had to be replaced is an error.
  std::string TextOf(const json& V, const std::string& P) const {
    if (!V.is_string()) Fail(FC, P, std::string("must be a string, not ") + TypeName(V));
    TCp1252Text text = Utf8ToCp1252(V.get_ref<const std::string&>());
    if (text.Replaced != 0)
      Fail(FC, P, "holds a character that the game's single-byte text (Windows-1252) cannot show");
    return std::move(text.Bytes);
  }
  // A missing key yields one shared empty array, so callers can loop over it without a presence
  // check. A present value that is not an array fails.
  const json& Array(const char* Key) const {
    const json* v = Find(Key);
    static const json empty = json::array();
    if (!v) return empty;
    if (!v->is_array()) Fail(FC, Sub(Key), std::string("must be an array, not ") + TypeName(*v));
    return *v;
  }
  std::int32_t Color(const char* Key, std::int32_t Default) const {
    const json* v = Find(Key);
    if (!v) return Default;
    if (v->is_string()) {
      std::int32_t c;
      if (!ParseHtmlColor(v->get_ref<const std::string&>(), c))
        Fail(FC, Sub(Key), "must be \"#RRGGBB\" or a colour value, not \"" + v->get<std::string>() + "\"");
      return c;
    }
    // A number may run from INT32_MIN to UINT32_MAX and is wrapped through uint32, so 4294967295
    // and -1 store the same value. A string must be "#RRGGBB".
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(IntOf(*v, Sub(Key), INT32_MIN, UINT32_MAX)));
  }
  std::int32_t Command(const char* Key, std::int32_t Default) const {
    const json* v = Find(Key);
    return v ? CommandOf(*v, Sub(Key)) : Default;
  }
  // A string must name a command from the script command table, which gives its ID. A number is
  // taken as a raw ID from cmd::kNone to cmd::kLast.
  std::int32_t CommandOf(const json& V, const std::string& P) const {
    if (V.is_string()) {
      if (const TScriptCommandName* c = FindScriptCommand(V.get_ref<const std::string&>())) return c->ID;
      Fail(FC, P, "unknown command \"" + V.get<std::string>() + "\" (see the command table)");
    }
    return static_cast<std::int32_t>(IntOf(V, P, cmd::kNone, cmd::kLast));
  }

private:
  const TContext& FC;
  const json& FV;
  std::string FPath;
};

// --- files ---------------------------------------------------------------------------------------

struct TFile {
  // The name as opened: an absolute name as given, and any other name joined to the game folder.
  std::string FullName;
  std::string BaseName;  // without folder and extension
  std::string Extension;  // lower case, with the dot
  // The whole file, read at once.
  std::vector<std::uint8_t> Bytes;
};

// Precondition: O has Key, because the value is dereferenced without a check, so callers test Has
// or Find first. In order, it checks that the name is a non-empty string, that the file exists, is
// a regular file and is at most 256 MiB, and then reads it whole.
TFile ReadFile(const TObj& O, const char* Key) {
  const json& v = *O.Find(Key);
  const std::string path = O.Sub(Key);
  if (!v.is_string() || v.get_ref<const std::string&>().empty())
    Fail(O.Context(), path, std::string("must be a file name, not ") + (v.is_string() ? "empty" : TypeName(v)));
  const std::string& name = v.get_ref<const std::string&>();
  TFile f;
  // Only a leading '/' marks an absolute name. Anything else, "../x" included, is relative to the
  // game folder.
  f.FullName = !name.empty() && name[0] == '/' ? name : O.Context().Folder + "/" + name;
  struct stat st{};
  if (::stat(f.FullName.c_str(), &st) != 0) Fail(O.Context(), path, "file not found: " + f.FullName);
  if (!S_ISREG(st.st_mode)) Fail(O.Context(), path, "not a file: " + f.FullName);
  if (st.st_size > kMaxFileSize) Fail(O.Context(), path, "file too large (over 256 MiB): " + f.FullName);
  std::ifstream in(f.FullName, std::ios::binary);
  f.Bytes.resize(static_cast<std::size_t>(st.st_size));
  if (!in || !in.read(reinterpret_cast<char*>(f.Bytes.data()), st.st_size))
    Fail(O.Context(), path, "cannot read " + f.FullName);
  const auto slash = name.find_last_of('/');
  // BaseName and Extension come from the name as written in the manifest, not from FullName.
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const auto dot = base.find_last_of('.');
  // dot > 0 keeps a name such as ".wav" whole, with no extension. "Song.MP3" gives the base name
  // "Song" and the extension ".mp3".
  if (dot != std::string::npos && dot > 0) {
    f.Extension = base.substr(dot);
    for (char& c : f.Extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    base.resize(dot);
  }
  f.BaseName = base;
  return f;
}

// The name a media entry gets when the manifest gives none: its file's name.
std::string DefaultName(const TObj& O, const TFile& F) {
  // The file name must map to Windows-1252 exactly. Otherwise the author has to give a Name.
  TCp1252Text name = Utf8ToCp1252(F.BaseName);
  if (name.Replaced != 0) Fail(O.Context(), O.Sub("Name"), "the file name cannot be a name; give a Name");
  return std::move(name.Bytes);
}

Bitmap32 DecodePicture(const TObj& O, const char* Key, const TFile& F, TImageFormat* Format = nullptr) {
  // The format is sniffed from the bytes, not from the extension, so a PNG named .jpg is taken as
  // a PNG. Any other format fails before decoding is tried.
  const TImageFormat format = DetectImageFormat(F.Bytes.data(), F.Bytes.size());
  if (format != TImageFormat::ifJpeg && format != TImageFormat::ifBmp && format != TImageFormat::ifPng)
    Fail(O.Context(), O.Sub(Key), F.FullName + " is not a JPEG, BMP or PNG picture");
  if (Format) *Format = format;
  try {
    return LoadImageAuto(F.Bytes.data(), F.Bytes.size());
  } catch (const EVnError& e) {
    // A decoder error becomes a manifest error naming the key. Fail never returns, so nothing
    // follows the catch.
    Fail(O.Context(), O.Sub(Key), F.FullName + " cannot be decoded: " + e.what());
  }
}

// A puzzle picture as the project stores it: JPEG bytes as they are, anything else re-encoded. A
// camera's JPEG is turned upright as its EXIF orientation says (the game shows the stored pixels);
// transparent parts are laid over grey (pieces cannot show what lies behind the picture).
std::vector<std::uint8_t> PictureAsJpeg(const TObj& O, const char* Key, const TFile& F, Bitmap32* Decoded = nullptr) {
  TImageFormat format;
  Bitmap32 bitmap = DecodePicture(O, Key, F, &format);
  // Only a JPEG with orientation 1 keeps its exact bytes. A turned JPEG, and every BMP or PNG, is
  // encoded anew at quality 90.
  bool reencode = format != TImageFormat::ifJpeg;
  if (format == TImageFormat::ifJpeg) {
    const int orientation = ReadJpegOrientation(F.Bytes.data(), F.Bytes.size());
    if (orientation != 1) {
      bitmap = ApplyOrientation(bitmap, orientation);
      reencode = true;
    }
  } else if (HasTransparency(bitmap)) {
    // This branch runs only for BMP and PNG. The flattened bitmap is what gets encoded, and the
    // author is warned.
    bitmap = FlattenOnto(bitmap, kPictureBackground);
    Warn(O.Context(), O.Sub(Key),
         F.FullName + " has transparent parts; they are laid over grey, as the pieces cannot show through");
  }
  std::vector<std::uint8_t> out = reencode ? EncodeJpeg(bitmap, 90) : F.Bytes;
  // Decoded, when asked for, gets the bitmap after turning and flattening, that is, what the
  // stored JPEG shows.
  if (Decoded) *Decoded = std::move(bitmap);
  return out;
}

// --- identifiers ---------------------------------------------------------------------------------

// A random identifier Lo + k * Step (within [Lo, Hi]) that Accept takes. Drawing inside the range
// keeps narrow kinds (WAV sounds below 256) from taking millions of rejected draws.
std::int32_t DrawID(const std::function<bool(std::int32_t)>& Accept, std::int64_t Lo = 1, std::int64_t Hi = kMaxID,
                    std::int64_t Step = 1) {
  // The number of admissible values. For MIDI sounds, with Lo 256, Hi 65280 and Step 256, it is
  // 65024 / 256 + 1 = 255, which are 256, 512, ..., 65280.
  const std::int64_t count = (Hi - Lo) / Step + 1;
  for (int tries = 0;; ++tries) {
    // More than a million rejected draws end the pack with an error that names the range.
    if (tries > 1000000) throw EPackError("no free identifier left in " + std::to_string(Lo) + " to " + std::to_string(Hi));
    const std::int64_t hi = StandardFunc().RandomInt(32768);
    const std::int64_t lo = StandardFunc().RandomInt(65536);
    // Two random draws are joined into one larger number, which is reduced modulo count and scaled
    // by Step. The result is therefore Lo plus a multiple of Step, and never above Hi.
    const auto v = static_cast<std::int32_t>(Lo + ((hi << 16 | lo) % count) * Step);
    if (Accept(v)) return v;
  }
}

// The identifiers a list gives, checked for range and repeats, so that fresh ones avoid them.
std::set<std::int32_t> GivenIDs(const TContext& C, const json& List, const std::string& Path, std::int64_t Lo,
                                std::int64_t Hi, const char* Key = "ID") {
  std::set<std::int32_t> ids;
  // A missing or non-array list gives no IDs. Array, or the caller's own loop, reports the wrong
  // type.
  if (!List.is_array()) return ids;
  for (std::size_t i = 0; i < List.size(); ++i) {
    const json& e = List[i];
    // Entries that are not objects, or that lack the key, are left to the per-entry reader, which
    // fails on them or draws a fresh ID.
    if (!e.is_object() || !e.contains(Key)) continue;
    const std::string p = Index(Path, i) + "." + Key;
    const json& v = e[Key];
    if (!v.is_number_integer()) Fail(C, p, std::string("must be a whole number, not ") + TypeName(v));
    const std::int64_t n = v.get<std::int64_t>();
    if (n < Lo || n > Hi)
      Fail(C, p, std::to_string(n) + " is out of range (" + std::to_string(Lo) + " to " + std::to_string(Hi) + ")");
    // Repeats within one list fail here, so later code may cast a given ID without checking it
    // again.
    if (!ids.insert(static_cast<std::int32_t>(n)).second) Fail(C, p, std::to_string(n) + " is given twice");
  }
  return ids;
}

// The identifier of an entry: the given one, or a fresh one no other entry has or is given.
std::int32_t EntryID(const TObj& O, std::set<std::int32_t>& Used, const std::set<std::int32_t>& Given,
                     std::int64_t Lo = 1, std::int64_t Hi = kMaxID, std::int64_t Step = 1) {
  // A given ID was checked for range and repeats by GivenIDs on the same list, so it is used as it
  // is. It is not added to Used, but Given already keeps fresh draws off it.
  if (const json* v = O.Find("ID")) return static_cast<std::int32_t>(v->get<std::int64_t>());
  // A fresh ID avoids both the IDs drawn so far for this list and those the manifest gives, and is
  // then recorded in Used.
  const std::int32_t id = DrawID([&](std::int32_t v) { return !Used.count(v) && !Given.count(v); }, Lo, Hi, Step);
  Used.insert(id);
  return id;
}

// --- scripts and menus ---------------------------------------------------------------------------

void ReadScript(const TObj& Parent, const char* Key, TScriptItem& Script);

void ReadScriptValue(const TContext& C, const json& V, const std::string& Path, TScriptItem& Script) {
  if (V.is_string() || V.is_number()) {
    // The short form: just the command.
    const json wrapper = {{"ID", V}};
    // The wrapper exists only so that a TObj is there to call CommandOf. Path, not the empty TObj
    // path, names the value in messages.
    TObj o(C, wrapper, "", {"ID"});
    Script.SetID(o.CommandOf(V, Path));
    return;
  }
  // The long form is an object: a command ID and an optional list of parameters.
  TObj o(C, V, Path, {"ID", "Parameters"});
  Script.SetID(o.Command("ID", cmd::kNone));
  const json& params = o.Array("Parameters");
  for (std::size_t i = 0; i < params.size(); ++i) {
    const json& p = params[i];
    const std::string pp = Index(o.Sub("Parameters"), i);
    // Each parameter's JSON type decides how it is added: a string as text, an integer as a 32-bit
    // integer, and an object as raw bytes of a given Kind.
    if (p.is_string()) {
      Script.Parameter().AddText(o.TextOf(p, pp));
    } else if (p.is_number_integer()) {
      Script.Parameter().AddInteger(static_cast<std::int32_t>(o.IntOf(p, pp, INT32_MIN, INT32_MAX)));
    } else if (p.is_object()) {
      TObj raw(C, p, pp, {"Kind", "Data"});
      const auto kind = static_cast<std::int32_t>(raw.Int("Kind", INT32_MIN, INT32_MAX, 0));
      // An absent Data gives no bytes. A Data that is not a string becomes "?", which the length
      // check below rejects.
      const std::string hex = raw.Find("Data") ? raw.Find("Data")->is_string() ? raw.Find("Data")->get<std::string>() : "?" : "";
      std::vector<std::uint8_t> bytes;
      auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
      };
      // Reads the pairs until the first character that is not a hex digit: "0aFF" gives 0x0A and
      // 0xFF.
      for (std::size_t k = 0; k + 1 < hex.size(); k += 2) {
        const int a = digit(hex[k]), b = digit(hex[k + 1]);
        if (a < 0 || b < 0) break;
        bytes.push_back(static_cast<std::uint8_t>(a << 4 | b));
      }
      // A bad digit stops the loop early and an odd last character is never read, so both leave
      // fewer bytes than half the text. "0a1" and "0g" both fail here.
      if (bytes.size() * 2 != hex.size()) Fail(C, raw.Sub("Data"), "must be a string of hexadecimal byte pairs");
      Script.Parameter().Add(kind, static_cast<std::int32_t>(bytes.size()), bytes.data());
    } else {
      Fail(C, pp, std::string("must be a string, a whole number or {\"Kind\", \"Data\"}, not ") + TypeName(p));
    }
  }
}

void ReadScript(const TObj& Parent, const char* Key, TScriptItem& Script) {
  if (const json* v = Parent.Find(Key)) ReadScriptValue(Parent.Context(), *v, Parent.Sub(Key), Script);
}

void ReadActionItem(const TContext& C, const json& V, const std::string& Path, TActionItem& Item) {
  TObj o(C, V, Path, {"Caption", "Scripts"});
  // Clearing first lets this reader replace the project's existing StartScript, ExitScript and
  // WinScript instead of adding to them.
  Item.ClearScripts();
  Item.SetCaption(o.Text("Caption", ""));
  const json& scripts = o.Array("Scripts");
  for (std::size_t i = 0; i < scripts.size(); ++i) ReadScriptValue(C, scripts[i], Index(o.Sub("Scripts"), i), *Item.AddScript());
}

// Gathers every menu ID given anywhere in the tree, down through Children, before any entry is
// made. Entries read early then draw fresh IDs that avoid IDs given deeper down or later. GivenIDs
// catches repeats within one list, and the insert catches repeats across lists.
void CollectMenuIDs(const TContext& C, const json& List, const std::string& Path, std::set<std::int32_t>& IDs) {
  if (!List.is_array()) return;
  for (const std::int32_t id : GivenIDs(C, List, Path, 1, kMaxID))
    if (!IDs.insert(id).second) Fail(C, Path, "menu ID " + std::to_string(id) + " is given twice");
  for (std::size_t i = 0; i < List.size(); ++i)
    if (List[i].is_object() && List[i].contains("Children"))
      CollectMenuIDs(C, List[i]["Children"], Index(Path, i) + ".Children", IDs);
}

void ReadMenus(TJigsawProject2& P, const TContext& C, const json& List, const std::string& Path, TMenuList& Into,
               std::int32_t ParentID, int ParentPlacement, const std::set<std::int32_t>& Given) {
  // Also runs for a Children value, which likewise must be an array.
  if (!List.is_array()) Fail(C, Path, std::string("must be an array, not ") + TypeName(List));
  for (std::size_t i = 0; i < List.size(); ++i) {
    const json& e = List[i];
    const std::string path = Index(Path, i);
    if (e.is_string()) {
      // The only string entry allowed is "-", which makes a separator.
      if (e.get<std::string>() != "-") Fail(C, path, "a menu entry given as a string must be \"-\" (a separator)");
      // At the top level a separator belongs where the entry before it does.
      const int placement = ParentPlacement >= 0 ? ParentPlacement : Into.empty() ? 0 : Into.back()->Placement;
      // NewMenuEntry assigns the ID itself. The loop after it redraws that ID while it clashes
      // with one given elsewhere in the manifest.
      TMenuExRec& sep = P.NewMenuEntry("", "-", Into, static_cast<std::uint8_t>(placement), cmd::kNone, ParentID, true);
      while (Given.count(sep.ID)) sep.ID = P.FreshMenuID();
      continue;
    }
    TObj o(C, e, path, {"ID", "Name", "Caption", "Placement", "Visible", "Script", "Children"});
    const std::string name = o.Text("Name", "");
    const std::string caption = o.Text("Caption", "");
    if (name.empty() && caption.empty()) Fail(C, path, "a menu entry needs a Caption or a Name");
    // Placement is 0 or 1. At the top level it defaults to 0. A child defaults to its parent's
    // placement and must equal it.
    int placement = static_cast<int>(o.Int("Placement", 0, 1, ParentPlacement < 0 ? 0 : ParentPlacement));
    if (ParentPlacement >= 0 && placement != ParentPlacement)
      Fail(C, o.Sub("Placement"), "must equal the parent's placement (" + std::to_string(ParentPlacement) + ")");
    TMenuExRec& entry = P.NewMenuEntry(name, caption, Into, static_cast<std::uint8_t>(placement), cmd::kNone, ParentID,
                                       o.Flag("Visible", 1) != 0);
    // A given ID is cast as it is, since CollectMenuIDs already checked its range and repeats.
    // Otherwise the assigned ID is redrawn while it clashes with a given one.
    if (const json* id = o.Find("ID")) entry.ID = static_cast<std::int32_t>(id->get<std::int64_t>());
    else while (Given.count(entry.ID)) entry.ID = P.FreshMenuID();
    ReadScript(o, "Script", *entry.Script);
    // Children are read with this entry's ID as their parent ID and its placement as theirs.
    if (const json* children = o.Find("Children"))
      ReadMenus(P, C, *children, o.Sub("Children"), entry.Children, entry.ID, placement, Given);
  }
}

// --- sounds --------------------------------------------------------------------------------------

std::uint8_t SoundFormat(const TObj& O, const TFile& F) {
  // Checks the first bytes against the extension and returns the format code stored with the
  // sound: 1 for WAV, 2 for MIDI, 3 for WMA and 4 for MP3.
  const auto& b = F.Bytes;
  auto starts = [&](const char* s, std::size_t at = 0) {
    const std::size_t n = std::char_traits<char>::length(s);
    return b.size() >= at + n && std::equal(s, s + n, b.begin() + static_cast<std::ptrdiff_t>(at));
  };
  std::uint8_t format;
  bool ok;
  if (F.Extension == ".wav") {
    format = 1;
    // "RIFF" at offset 0 and "WAVE" at offset 8.
    ok = starts("RIFF") && starts("WAVE", 8);
  } else if (F.Extension == ".mid" || F.Extension == ".midi") {
    format = 2;
    ok = starts("MThd");
  } else if (F.Extension == ".wma") {
    format = 3;
    static const std::uint8_t asf[4] = {0x30, 0x26, 0xB2, 0x75};
    // The file must hold at least 16 bytes, and its first four bytes must equal asf.
    ok = b.size() >= 16 && std::equal(asf, asf + 4, b.begin());
  } else if (F.Extension == ".mp3") {
    format = 4;
    // MP3 takes a leading "ID3" tag, or a frame whose first 11 bits are all set: 0xFF, then the
    // top three bits of the next byte.
    ok = starts("ID3") || (b.size() >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0);
  } else {
    // Fail never returns, so format and ok are always set once this chain is passed.
    Fail(O.Context(), O.Sub("File"), F.FullName + ": the extension must be .wav, .mid, .midi, .mp3 or .wma");
  }
  if (!ok) Fail(O.Context(), O.Sub("File"), F.FullName + " is not a " + F.Extension.substr(1) + " file");
  return format;
}

void ReadSounds(TJigsawProject2& P, const TObj& Top) {
  const TContext& C = Top.Context();
  const json& list = Top.Array("Sounds");
  // IDs are checked only against 1..kMaxID here. The per-format bands apply to fresh IDs alone, so
  // a given ID may lie outside its format's band.
  const std::set<std::int32_t> given = GivenIDs(C, list, "Sounds", 1, kMaxID);
  std::set<std::int32_t> used;
  // Maps each role group to the path of the sound that took it, for the message on a second claim.
  std::map<std::size_t, std::string> roleTaken;
  for (std::size_t i = 0; i < list.size(); ++i) {
    TObj o(C, list[i], Index("Sounds", i), {"File", "Name", "ID", "Role"});
    if (!o.Has("File")) Fail(C, o.Path(), "a sound needs a File");
    const TFile file = ReadFile(o, "File");
    const std::uint8_t format = SoundFormat(o, file);
    // Fresh identifiers follow the old convention (WAV below 256, MIDI in the second byte), so
    // readers that guess the format from the identifier guess right.
    const std::int32_t id = format == 1   ? EntryID(o, used, given, 1, 255)
                            : format == 2 ? EntryID(o, used, given, 256, 65280, 256)
                                          : EntryID(o, used, given, 65536, kMaxID);
    auto sound = std::make_unique<TWaveData>();
    sound->ID = id;
    sound->Name = o.Text("Name", DefaultName(o, file));
    sound->Data.Bytes() = file.Bytes;
    P.Sounds.push_back(std::move(sound));
    // Each sound's format code is recorded under its ID, in the same order as Sounds.
    P.SoundFormats.Entries.emplace_back(id, format);
    if (const json* r = o.Find("Role")) {
      // Role is one name or an array of names. A single value is wrapped so that both forms go
      // through one loop.
      const std::vector<json> roles = r->is_array() ? r->get<std::vector<json>>() : std::vector<json>{*r};
      for (std::size_t k = 0; k < roles.size(); ++k) {
        const std::string rp = r->is_array() ? Index(o.Sub("Role"), k) : o.Sub("Role");
        if (!roles[k].is_string()) Fail(C, rp, std::string("must be a role name, not ") + TypeName(roles[k]));
        const std::string& name = roles[k].get_ref<const std::string&>();
        const TSoundRole* role = FindSoundRole(name);
        if (!role) {
          const std::string names = Choices(kSoundRoles, [](const TSoundRole& n) { return std::string(n.Name); });
          Fail(C, rp, "unknown role \"" + name + "\" (" + names + ")");
        }
        // Each group holds one sound. A second role from the same group fails, even on the same
        // sound.
        if (roleTaken.count(role->Group)) Fail(C, rp, "role " + name + " is already given to " + roleTaken[role->Group]);
        roleTaken[role->Group] = o.Path();
        // Assigning replaces the group's values with this sound's ID alone.
        P.IdGroups[role->Group].Values = {id};
      }
    }
  }
}

// --- pictures ------------------------------------------------------------------------------------

// The game cuts a picture in the band its own range names exactly (band 0 when none does), and
// keeps best times only for ranges inside one high-score level: ranges that fall between say so.
void WarnAboutRange(const TObj& O, std::int32_t Lo, std::int32_t Hi, std::int32_t ScoreLo, std::int32_t ScoreHi) {
  const std::string range = "pieces " + std::to_string(Lo) + " to " + std::to_string(Hi);
  bool banded = false;
  // A range counts as banded when any band's PictureRange matches it. Otherwise the author only
  // gets a warning.
  for (const TDifficultyBand& band : kDifficultyBands) banded = banded || band.PictureRange.Matches(Lo, Hi);
  if (!banded)
    Warn(O.Context(), O.Path(),
         range + " is not one of the six bands (see the bands in docs/authoring.md); the game will cut it in band 0, \"" +
             kDifficultyBands[0].Caption + "\"");
  std::uint8_t level = 0;
  // The score range may differ from the cutting range: the caller passes the project's range
  // unless the project's PiecesMin is -1.
  if (!HighScoreLevelOfRange(ScoreLo, ScoreHi, level))
    Warn(O.Context(), O.Path(),
         "pieces " + std::to_string(ScoreLo) + " to " + std::to_string(ScoreHi) +
             " fall in no high-score level (see docs/authoring.md); no best times are kept for this picture");
}

// RangeMin and RangeMax are the defaults for a picture that has no PiecesMin or PiecesMax of its
// own.
void ReadPictures(TJigsawProject2& P, const TObj& Top, std::int32_t RangeMin, std::int32_t RangeMax) {
  const TContext& C = Top.Context();
  const json& list = Top.Array("Pictures");
  // Given IDs are checked here against 1..INT32_MAX, and the per-kind bands are checked below.
  const std::set<std::int32_t> given = GivenIDs(C, list, "Pictures", 1, INT32_MAX);
  for (std::size_t i = 0; i < list.size(); ++i) {
    TObj o(C, list[i], Index("Pictures", i), {"File", "Name", "ID", "Kind", "PiecesMin", "PiecesMax", "Prepare", "Mode"});
    if (!o.Has("File")) Fail(C, o.Path(), "a picture needs a File");
    // Kind defaults to "Puzzle". The comparison is exact, so "puzzle" fails.
    const std::string kindName = o.Find("Kind") ? o.TextOf(*o.Find("Kind"), o.Sub("Kind")) : "Puzzle";
    if (kindName != "Puzzle" && kindName != "Wallpaper") Fail(C, o.Sub("Kind"), "must be \"Puzzle\" or \"Wallpaper\"");
    const int kind = kindName == "Wallpaper" ? 1 : 0;
    // Named arrays: a braced list inside ?: would not outlive the condition.
    static const std::vector<const char*> kPuzzleOnly{"PiecesMin", "PiecesMax", "Prepare"};
    static const std::vector<const char*> kWallpaperOnly{"Mode"};
    // kind is 1 for a wallpaper, so a wallpaper is checked against the puzzle-only keys and a
    // puzzle against Mode.
    for (const char* key : kind ? kPuzzleOnly : kWallpaperOnly)
      if (o.Has(key)) Fail(C, o.Sub(key), std::string("only a ") + (kind ? "puzzle picture" : "wallpaper") + " takes this key");
    std::int32_t id = 0;
    if (const json* v = o.Find("ID")) {
      id = static_cast<std::int32_t>(v->get<std::int64_t>());
      // Puzzle and wallpaper IDs come from separate bands, checked by IsPuzzlePictureID and
      // IsWallpaperID.
      if (kind == 0 && !IsPuzzlePictureID(id)) Fail(C, o.Sub("ID"), "a puzzle picture's ID must be 1 to 65535");
      if (kind == 1 && !IsWallpaperID(id)) Fail(C, o.Sub("ID"), "a wallpaper's ID must be a multiple of 65536");
    } else {
      const auto free = [&](std::int32_t v) {
        return !given.count(v) && std::none_of(P.Pictures.begin(), P.Pictures.end(), [&](const auto& p) { return p->ID == v; });
      };
      // A fresh wallpaper ID is 65536 times a number from 1 to 32767, giving (32767 * 65536 -
      // 65536) / 65536 + 1 = 32767 choices. Fresh IDs avoid both the given IDs and the pictures
      // already added.
      id = kind == 0 ? DrawID(free, 1, 65535) : DrawID(free, 65536, 32767ll * 65536, 65536);
    }
    // The file is read only after the ID is settled, so an ID error is reported before any file
    // error.
    const TFile file = ReadFile(o, "File");
    std::vector<std::uint8_t> jpeg = PictureAsJpeg(o, "File", file);
    TBMPData& picture = P.AddPicture(kind, id);
    picture.Name = o.Text("Name", DefaultName(o, file));
    picture.Data.Bytes() = std::move(jpeg);
    if (kind == 0) {
      TPieceRange& range = *P.FindPieceRange(id);
      range.PiecesMin = static_cast<std::int32_t>(o.Int("PiecesMin", 0, kMaxPieces, RangeMin));
      range.PiecesMax = static_cast<std::int32_t>(o.Int("PiecesMax", 0, kMaxPieces, RangeMax));
      // Checked after both keys are read, so a PiecesMin that is larger only because of a default
      // also fails.
      if (range.PiecesMin > range.PiecesMax) Fail(C, o.Path(), "PiecesMin is larger than PiecesMax");
      range.Prepare = o.Flag("Prepare", 0);
      // Best times go by the project's range, or by the picture's when the project's minimum is -1.
      const bool ownScores = P.PiecesMin == -1;
      WarnAboutRange(o, range.PiecesMin, range.PiecesMax, ownScores ? range.PiecesMin : P.PiecesMin,
                     ownScores ? range.PiecesMax : P.PiecesMax);
    } else {
      // Mode defaults to the project's DefaultWallpaperMode, which BuildProjectFromFolder reads
      // before the pictures. It goes on the last WallpaperSettings entry.
      P.WallpaperSettings.back().Mode = static_cast<std::int32_t>(o.Int("Mode", 0, 3, P.DefaultWallpaperMode));
    }
  }
}

// --- skins, buttons, clocks, banners -------------------------------------------------------------

// Pure black is outside a skinned window; a PNG's transparent parts become black for that reason.
std::vector<std::uint8_t> SkinImage(const TObj& O, const TFile& F, Bitmap32& Decoded) {
  TImageFormat format;
  Decoded = DecodePicture(O, "Image", F, &format);
  // A BMP keeps its exact bytes. Only Decoded is used for its size.
  if (format == TImageFormat::ifBmp) return F.Bytes;
  Bitmap32 opaque = Decoded;
  for (int y = 0; y < opaque.Height(); ++y)
    for (TColor32* p = opaque.ScanLine(y), *e = p + opaque.Width(); p < e; ++p)
      *p = AlphaComponent(*p) < 128 ? 0xFF000000u : (*p | 0xFF000000u);
  // Every pixel is opaque by now, so 24 bits are enough.
  return EncodeBmp(opaque, TBmpFormat::bf24);
}

// Rows go top to bottom with four bytes per pixel, so a 2 x 1 bitmap gives 8 bytes.
std::vector<std::uint8_t> RawPixels(const Bitmap32& B) {
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(B.Width()) * B.Height() * 4);
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) {
      const TColor32 c = B.Pixel(x, y);
      // Little-endian 0xAARRGGBB, as the game's 32-bit bitmaps hold them in memory.
      out.insert(out.end(), {BlueComponent(c), GreenComponent(c), RedComponent(c), AlphaComponent(c)});
    }
  return out;
}

// ButtonIDs receives every button's ID for ReadSkins and ReadSkinButtonActions, which must
// therefore run after this.
void ReadSkinButtons(TJigsawProject2& P, const TObj& Top, std::set<std::int32_t>& ButtonIDs) {
  const TContext& C = Top.Context();
  const json& list = Top.Array("SkinButtons");
  const std::set<std::int32_t> given = GivenIDs(C, list, "SkinButtons", 1, kMaxID);
  std::set<std::int32_t> used;
  for (std::size_t i = 0; i < list.size(); ++i) {
    TObj o(C, list[i], Index("SkinButtons", i),
           {"ID", "Left", "Top", "Image", "UpImage", "DownImage", "ExtraImage", "Command"});
    if (!o.Has("Image")) Fail(C, o.Path(), "a skin button needs an Image");
    TSkinButton b;
    b.ID = EntryID(o, used, given);
    b.Left = static_cast<std::int32_t>(o.Int("Left", -32768, 32767, 0));
    b.Top = static_cast<std::int32_t>(o.Int("Top", -32768, 32767, 0));
    b.Command = o.Command("Command", cmd::kNone);
    // Image comes first in this list, so its size is known before the other three images are
    // compared with it.
    const std::pair<const char*, std::vector<std::uint8_t>*> images[] = {
        {"Image", &b.Image}, {"UpImage", &b.UpImage}, {"DownImage", &b.DownImage}, {"ExtraImage", &b.ExtraImage}};
    for (const auto& [key, bytes] : images) {
      // The up, down and extra images are optional. A missing one leaves its bytes empty.
      if (!o.Has(key)) continue;
      const Bitmap32 bitmap = DecodePicture(o, key, ReadFile(o, key));
      if (key == std::string("Image")) {
        b.Width = bitmap.Width();
        b.Height = bitmap.Height();
      } else if (bitmap.Width() != b.Width || bitmap.Height() != b.Height) {
        Fail(C, o.Sub(key), "must be as large as the Image (" + std::to_string(b.Width) + " x " + std::to_string(b.Height) + ")");
      }
      *bytes = RawPixels(bitmap);
    }
    ButtonIDs.insert(b.ID);
    P.SkinButtons.push_back(std::move(b));
  }
}

// Needs ButtonIDs from ReadSkinButtons. Fills SkinIDs for the clock displays and banner
// containers, which are read after it.
void ReadSkins(TJigsawProject2& P, const TObj& Top, const std::set<std::int32_t>& ButtonIDs, std::set<std::int32_t>& SkinIDs) {
  const TContext& C = Top.Context();
  const json& list = Top.Array("Skins");
  const std::set<std::int32_t> given = GivenIDs(C, list, "Skins", 1, kMaxID);
  for (std::size_t i = 0; i < list.size(); ++i) {
    TObj o(C, list[i], Index("Skins", i),
           {"ID", "Kind", "Image", "ButtonIDs", "AreaLeft", "AreaTop", "AreaWidth", "AreaHeight"});
    TSkin& skin = P.NewSkin();
    // NewSkin gives the skin an ID. A given ID replaces it, and an assigned one is redrawn while
    // it clashes with an ID the manifest gives.
    if (const json* v = o.Find("ID")) skin.ID = static_cast<std::int32_t>(v->get<std::int64_t>());
    else while (given.count(skin.ID)) skin.ID = P.FreshSkinID();
    skin.Kind = static_cast<std::int16_t>(o.Int("Kind", 0, 32767, 19));
    int width = 0, height = 0;
    if (o.Has("Image")) {
      Bitmap32 decoded;
      skin.Image.Bytes() = SkinImage(o, ReadFile(o, "Image"), decoded);
      width = decoded.Width();
      height = decoded.Height();
    }
    const json& buttons = o.Array("ButtonIDs");
    for (std::size_t k = 0; k < buttons.size(); ++k) {
      const std::string bp = Index(o.Sub("ButtonIDs"), k);
      // Each entry must be a whole number of an existing skin button. Repeats are kept as given.
      const auto id = static_cast<std::int32_t>(o.IntOf(buttons[k], bp, 1, kMaxID));
      if (!ButtonIDs.count(id)) Fail(C, bp, "no skin button has the ID " + std::to_string(id));
      skin.ButtonIDs.push_back(id);
    }
    skin.AreaLeft = static_cast<std::int32_t>(o.Int("AreaLeft", 0, 32767, 0));
    skin.AreaTop = static_cast<std::int32_t>(o.Int("AreaTop", 0, 32767, 0));
    skin.AreaWidth = static_cast<std::int32_t>(o.Int("AreaWidth", 0, 32767, 0));
    skin.AreaHeight = static_cast<std::int32_t>(o.Int("AreaHeight", 0, 32767, 0));
    // The play area is checked only when an Image is given. Without one, width stays 0 and any
    // area passes. With a 640 x 480 Image, AreaLeft 600 and AreaWidth 50 fail, since 650 > 640.
    if (width > 0 && (skin.AreaLeft + skin.AreaWidth > width || skin.AreaTop + skin.AreaHeight > height))
      Fail(C, o.Path(), "the play area reaches outside the " + std::to_string(width) + " x " + std::to_string(height) + " Image");
    SkinIDs.insert(skin.ID);
  }
}

void ReadSkinButtonActions(TJigsawProject2& P, const TObj& Top, const std::set<std::int32_t>& ButtonIDs) {
  const TContext& C = Top.Context();
  const json& list = Top.Array("SkinButtonActions");
  const std::set<std::int32_t> given = GivenIDs(C, list, "SkinButtonActions", 1, kMaxID);
  std::set<std::int32_t> withAction;
  for (std::size_t i = 0; i < list.size(); ++i) {
    TObj o(C, list[i], Index("SkinButtonActions", i), {"ID", "ButtonID", "Script"});
    if (!o.Has("ButtonID")) Fail(C, o.Path(), "a skin button action needs a ButtonID");
    // The default 0 is never used, because ButtonID was checked to be present. It must name a
    // button read by ReadSkinButtons.
    const auto button = static_cast<std::int32_t>(o.Int("ButtonID", 1, kMaxID, 0));
    if (!ButtonIDs.count(button)) Fail(C, o.Sub("ButtonID"), "no skin button has the ID " + std::to_string(button));
    TSkinButtonAction& a = P.NewSkinButtonAction();
    if (const json* v = o.Find("ID")) a.ID = static_cast<std::int32_t>(v->get<std::int64_t>());
    else while (given.count(a.ID)) a.ID = P.FreshSkinButtonActionID();
    a.ButtonID = button;
    ReadScript(o, "Script", *a.Script);
    // Remembers the buttons that have an explicit action, so the loop below skips them.
    withAction.insert(button);
  }
  // A button without an action runs its Command.
  for (const TSkinButton& b : P.SkinButtons) {
    if (withAction.count(b.ID)) continue;
    // The automatic actions also keep off the manifest's given action IDs.
    TSkinButtonAction& a = P.NewSkinButtonAction();
    while (given.count(a.ID)) a.ID = P.FreshSkinButtonActionID();
    a.ButtonID = b.ID;
    // The script is the button's Command alone, which is kNone when none was given.
    a.Script->SetID(b.Command);
  }
}

// Needs SkinIDs from ReadSkins, since every clock display must name an existing skin.
void ReadTimeDisplays(TJigsawProject2& P, const TObj& Top, const std::set<std::int32_t>& SkinIDs) {
  const TContext& C = Top.Context();
  const json& list = Top.Array("TimeDisplays");
  const std::set<std::int32_t> given = GivenIDs(C, list, "TimeDisplays", 1, kMaxID);
  std::set<std::int32_t> used;
  for (std::size_t i = 0; i < list.size(); ++i) {
    TObj o(C, list[i], Index("TimeDisplays", i),
           {"ID", "SkinID", "Left", "Top", "Width", "Height", "UseBackground", "Color", "Font"});
    auto d = std::make_unique<TTimeDisplay>();
    d->ID = EntryID(o, used, given);
    if (!o.Has("SkinID")) Fail(C, o.Path(), "a clock display needs the SkinID of the skin it is shown on");
    d->SkinID = static_cast<std::int32_t>(o.Int("SkinID", 1, kMaxID, 0));
    if (!SkinIDs.count(d->SkinID)) Fail(C, o.Sub("SkinID"), "no skin has the ID " + std::to_string(d->SkinID));
    d->Left = static_cast<std::int32_t>(o.Int("Left", -32768, 32767, 0));
    d->Top = static_cast<std::int32_t>(o.Int("Top", -32768, 32767, 0));
    d->Width = static_cast<std::int32_t>(o.Int("Width", 1, 32767, 100));
    d->Height = static_cast<std::int32_t>(o.Int("Height", 1, 32767, 24));
    d->UseBackground = o.Flag("UseBackground", 0);
    d->Color = o.Color("Color", 0);
    // These defaults hold when Font is absent. A given Font overrides them key by key, but its
    // Color falls back to 0.
    d->Font.Name = "Arial";
    d->Font.Height = -16;
    d->Font.Size = 12;
    if (const json* f = o.Find("Font")) {
      TObj font(C, *f, o.Sub("Font"), {"Name", "Color", "Height", "Size", "Style"});
      d->Font.Name = font.Text("Name", d->Font.Name);
      d->Font.Color = font.Color("Color", 0);
      d->Font.Height = static_cast<std::int32_t>(font.Int("Height", -1000, 1000, d->Font.Height));
      d->Font.Size = static_cast<std::int32_t>(font.Int("Size", 0, 1000, d->Font.Size));
      d->Font.Style = static_cast<std::uint8_t>(font.Int("Style", 0, 15, 0));
    }
    P.TimeDisplays.push_back(std::move(d));
  }
}

void ReadBanners(TJigsawProject2& P, const TObj& Top, const std::set<std::int32_t>& SkinIDs) {
  const TContext& C = Top.Context();
  const json& list = Top.Array("Banners");
  const std::set<std::int32_t> given = GivenIDs(C, list, "Banners", 1, kMaxID);
  std::set<std::uint32_t> bannerIDs;
  for (std::size_t i = 0; i < list.size(); ++i) {
    TObj o(C, list[i], Index("Banners", i), {"ID", "Name", "Data", "Left", "Top", "EventID", "Interval", "URL"});
    if (!o.Has("Data")) Fail(C, o.Path(), "a banner needs its picture file as Data");
    TBanner& b = *P.Banners().Add();
    // Add gives the banner an ID. A drawn one is redrawn while it clashes with a given ID, or lies
    // outside 1..kMaxID.
    if (const json* v = o.Find("ID")) b.SetID(static_cast<std::uint32_t>(v->get<std::int64_t>()));
    else while (given.count(static_cast<std::int32_t>(b.ID())) || b.ID() == 0 || b.ID() > std::uint32_t(kMaxID)) {
        // Add draws over the banners so far; the given IDs of later ones must stay free too.
        b.SetID(static_cast<std::uint32_t>(DrawID([&](std::int32_t v) {
          return !given.count(v) && !P.Banners().FindByID(static_cast<std::uint32_t>(v));
        })));
      }
    const TFile file = ReadFile(o, "Data");
    TImageFormat format;
    const Bitmap32 bitmap = DecodePicture(o, "Data", file, &format);
    // A BMP is stored as BMP bytes and a JPEG as its own bytes. Anything else, which can only be
    // PNG here, is encoded as JPEG at quality 90 and stored as JPEG.
    if (format == TImageFormat::ifBmp) {
      b.SetTypeData(TTypeData::tdBMP);
      b.Data().Bytes() = file.Bytes;
    } else {
      b.SetTypeData(TTypeData::tdJPG);
      b.Data().Bytes() = format == TImageFormat::ifJpeg ? file.Bytes : EncodeJpeg(bitmap, 90);
    }
    b.SetName(o.Text("Name", DefaultName(o, file)));
    b.SetLeft(static_cast<std::int32_t>(o.Int("Left", -32768, 32767, 0)));
    b.SetTop(static_cast<std::int32_t>(o.Int("Top", -32768, 32767, 0)));
    b.SetInterval(static_cast<std::int32_t>(o.Int("Interval", 0, INT32_MAX, 5000)));
    b.SetURL(o.Text("URL", ""));
    // After the URL: OpenDocumentHidden takes it as its parameter.
    b.SetEventID(o.Command("EventID", 0));
    b.Decode();
    // The banners read so far, the only IDs that a container's Banners may name.
    bannerIDs.insert(b.ID());
  }

  const json& containers = Top.Array("BannerContainers");
  const std::set<std::int32_t> givenContainers = GivenIDs(C, containers, "BannerContainers", 1, kMaxID);
  for (std::size_t i = 0; i < containers.size(); ++i) {
    TObj o(C, containers[i], Index("BannerContainers", i), {"ID", "Name", "SkinID", "Left", "Top", "Banners"});
    TBannerContainer& c = *P.BannerContainers().Add();
    if (const json* v = o.Find("ID")) {
      c.SetID(static_cast<std::uint32_t>(v->get<std::int64_t>()));
    } else {
      // A fresh container ID avoids the given ones and every container already added, except the
      // one just added itself.
      std::set<std::int32_t> taken(givenContainers);
      for (std::int32_t k = 0; k < P.BannerContainers().Count(); ++k)
        if (P.BannerContainers().Items(k) != &c) taken.insert(static_cast<std::int32_t>(P.BannerContainers().Items(k)->ID()));
      c.SetID(static_cast<std::uint32_t>(DrawID([&](std::int32_t v) { return !taken.count(v); })));
    }
    c.SetName(o.Text("Name", ""));
    // SkinID 0 means no skin. Any other value must be a skin read by ReadSkins.
    const auto skin = static_cast<std::int32_t>(o.Int("SkinID", 0, kMaxID, 0));
    if (skin != 0 && !SkinIDs.count(skin)) Fail(C, o.Sub("SkinID"), "no skin has the ID " + std::to_string(skin));
    c.SetSkinID(static_cast<std::uint32_t>(skin));
    c.SetLeft(static_cast<std::int32_t>(o.Int("Left", -32768, 32767, 0)));
    c.SetTop(static_cast<std::int32_t>(o.Int("Top", -32768, 32767, 0)));
    const json& ids = o.Array("Banners");
    for (std::size_t k = 0; k < ids.size(); ++k) {
      const std::string bp = Index(o.Sub("Banners"), k);
      // Each entry must name a banner read above, so FindByID finds it.
      const auto id = static_cast<std::uint32_t>(o.IntOf(ids[k], bp, 1, kMaxID));
      if (!bannerIDs.count(id)) Fail(C, bp, "no banner has the ID " + std::to_string(id));
      c.AddBanner(P.Banners().FindByID(id));
    }
  }
}

// --- animations ----------------------------------------------------------------------------------

// The largest side of an animation: the game shows nothing larger.
constexpr std::int64_t kMaxAnimationSide = 4096;
// Points lie within this many pixels of the origin, so that they fit 16.16 fixed point.
constexpr double kMaxPointPixels = 32767;

// "#RRGGBB" or "#RRGGBBAA" as 0xAARRGGBB (alpha 255 for the short form); false otherwise.
bool ParseRgba(std::string_view Text, TColor32& Color) {
  // Only the two lengths starting with '#' pass. "#11223380" gives v = 0x11223380 and so
  // 0x80112233, and "#112233" gives 0xFF112233.
  if ((Text.size() != 7 && Text.size() != 9) || Text[0] != '#') return false;
  std::uint32_t v = 0;
  if (!ParseHexDigits(Text.substr(1), v)) return false;
  Color = Text.size() == 7 ? 0xFF000000u | v : (v >> 8) | (v & 0xFF) << 24;
  return true;
}

std::int32_t FixedCoordinate(const TObj& O, const json& V, const std::string& Path) {
  if (!V.is_number()) Fail(O.Context(), Path, std::string("must be a number of pixels, not ") + TypeName(V));
  const double pixels = V.get<double>();
  // NaN fails too, since both comparisons are false for it.
  if (!(pixels >= -kMaxPointPixels && pixels <= kMaxPointPixels))
    Fail(O.Context(), Path, "is out of range (-32767 to 32767 pixels)");
  // The pixel value is scaled by kFixedOne and rounded to nearest, halves away from zero.
  return static_cast<std::int32_t>(std::lround(pixels * kFixedOne));
}

// One animation document: {"Width", "Height", "Items": [...]}, each item an object whose Kind is
// Bitmap, Shape, PlaceObject or ShowFrame (a frame marker may also be given as the string
// "ShowFrame"). Object IDs are checked across the document: a fill must name a bitmap and a
// placement a shape, and a document of items draws only when it has a frame marker.
void ReadAnimation(const TObj& Top, const char* Key, TVnBGVClass& Document) {
  const json* v = Top.Find(Key);
  if (!v) return;
  const TContext& C = Top.Context();
  const TObj doc(C, *v, Key, {"Width", "Height", "Items"});
  if (!doc.Has("Width") || !doc.Has("Height")) Fail(C, Key, "an animation needs its Width and Height");
  // Read after the Has check, so the default 0 never applies.
  const auto width = static_cast<std::int32_t>(doc.Int("Width", 1, kMaxAnimationSide, 0));
  const auto height = static_cast<std::int32_t>(doc.Int("Height", 1, kMaxAnimationSide, 0));
  const json& items = doc.Array("Items");
  static const char* const kKinds = "Bitmap, Shape, PlaceObject or ShowFrame";

  // First the identifiers, so that a fill or a placement may name an object given later.
  std::set<std::int32_t> bitmaps, shapes;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const json& e = items[i];
    // The first pass skips any malformed item, and the second pass reports it with its path.
    if (!e.is_object() || !e.contains("ObjectID") || !e.contains("Kind") || !e["Kind"].is_string()) continue;
    const std::string kind = e["Kind"];
    if (kind != "Bitmap" && kind != "Shape") continue;
    const std::string p = Index(doc.Sub("Items"), i) + ".ObjectID";
    const auto id = static_cast<std::int32_t>(doc.IntOf(e["ObjectID"], p, 0, INT32_MAX));
    // Bitmaps and shapes share one ObjectID space, so a shape cannot reuse a bitmap's number.
    if (bitmaps.count(id) || shapes.count(id)) Fail(C, p, std::to_string(id) + " is given twice");
    (kind == "Bitmap" ? bitmaps : shapes).insert(id);
  }

  // Document is cleared only after the first pass, so a repeated ObjectID fails before Document is
  // changed.
  Document.Clear();
  Document.Width = width;
  Document.Height = height;
  Document.Extra = 0;
  bool frame = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string path = Index(doc.Sub("Items"), i);
    if (items[i].is_string()) {
      if (items[i].get<std::string>() != "ShowFrame")
        Fail(C, path, "an item given as a string must be \"ShowFrame\" (a frame marker)");
      Document.Items().AddNew<TVnBGVShowFrame>();
      frame = true;
      continue;
    }
    if (!items[i].is_object()) Fail(C, path, std::string("must be an object, not ") + TypeName(items[i]));
    const json* kindValue = items[i].contains("Kind") ? &items[i]["Kind"] : nullptr;
    // An object item must have a Kind, which must be a string converted like any other text.
    if (!kindValue) Fail(C, path, std::string("an item needs a Kind (") + kKinds + ")");
    const std::string kind = doc.TextOf(*kindValue, path + ".Kind");
    if (kind == "ShowFrame") {
      // A ShowFrame object may hold no key but Kind.
      TObj o(C, items[i], path, {"Kind"});
      Document.Items().AddNew<TVnBGVShowFrame>();
      frame = true;
    } else if (kind == "Bitmap") {
      TObj o(C, items[i], path, {"Kind", "ObjectID", "File"});
      if (!o.Has("ObjectID")) Fail(C, path, "a bitmap needs an ObjectID");
      if (!o.Has("File")) Fail(C, path, "a bitmap needs a File");
      auto* bitmap = Document.Items().AddNew<TVnBGVBitmapItem>();
      bitmap->ObjectID = static_cast<std::int32_t>(o.Int("ObjectID", 0, INT32_MAX, 0));
      // Assigning the decoded bitmap would replace the item's draw mode, so the mode is saved and
      // put back.
      const TDrawMode mode = bitmap->Image.DrawMode;
      bitmap->Image = DecodePicture(o, "File", ReadFile(o, "File"));
      bitmap->Image.DrawMode = mode;
    } else if (kind == "Shape") {
      TObj o(C, items[i], path, {"Kind", "ObjectID", "Points", "FillColor", "FillID", "Alpha"});
      if (!o.Has("ObjectID")) Fail(C, path, "a shape needs an ObjectID");
      if (o.Has("FillColor") && o.Has("FillID")) Fail(C, path, "a shape takes a FillColor or a FillID, not both");
      auto* shape = Document.Items().AddNew<TVnBGVShape>();
      shape->ObjectID = static_cast<std::int32_t>(o.Int("ObjectID", 0, INT32_MAX, 0));
      std::uint8_t alpha = 255;
      if (const json* c = o.Find("FillColor")) {
        TColor32 color = 0;
        if (!c->is_string() || !ParseRgba(c->get_ref<const std::string&>(), color))
          Fail(C, o.Sub("FillColor"), std::string("must be \"#RRGGBB\" or \"#RRGGBBAA\", not ") +
                                          (c->is_string() ? "\"" + c->get<std::string>() + "\"" : TypeName(*c)));
        // The fill colour's own alpha becomes the default for Alpha. Without FillColor the default
        // stays 255.
        alpha = AlphaComponent(color);
        shape->FillColor = color;
      }
      if (o.Has("FillID")) {
        shape->FillID = static_cast<std::int32_t>(o.Int("FillID", 0, INT32_MAX, 0));
        if (!bitmaps.count(shape->FillID))
          Fail(C, o.Sub("FillID"), "no bitmap of this animation has the ObjectID " + std::to_string(shape->FillID));
      }
      // "#FF000080" without Alpha stores 0x80FF0000. With Alpha 255 it stores 0xFFFF0000.
      shape->Alpha = static_cast<std::uint8_t>(o.Int("Alpha", 0, 255, alpha));
      // The colour is stored with the opacity it is drawn at.
      shape->FillColor = (shape->FillColor & 0x00FFFFFFu) | TColor32(shape->Alpha) << 24;
      const json& points = o.Array("Points");
      if (points.size() < 3) Fail(C, o.Sub("Points"), "a shape needs at least 3 points, [x, y] in pixels");
      for (std::size_t k = 0; k < points.size(); ++k) {
        const std::string pp = Index(o.Sub("Points"), k);
        if (!points[k].is_array() || points[k].size() != 2) Fail(C, pp, "must be a point [x, y] in pixels");
        // Each point becomes a fixed-point pair, x then y.
        shape->Polygon.push_back({FixedCoordinate(o, points[k][0], pp), FixedCoordinate(o, points[k][1], pp)});
      }
    } else if (kind == "PlaceObject") {
      TObj o(C, items[i], path, {"Kind", "Depth", "SourceObjectID"});
      if (!o.Has("Depth") || !o.Has("SourceObjectID")) Fail(C, path, "a placement needs a Depth and a SourceObjectID");
      auto* place = Document.Items().AddNew<TVnBGVPlaceObject>();
      place->Depth = static_cast<std::uint8_t>(o.Int("Depth", 0, 255, 0));
      place->SourceObjectID = static_cast<std::int32_t>(o.Int("SourceObjectID", 0, INT32_MAX, 0));
      // A placement must name a shape. Naming a bitmap's ObjectID fails.
      if (!shapes.count(place->SourceObjectID))
        Fail(C, o.Sub("SourceObjectID"), "no shape of this animation has the ObjectID " + std::to_string(place->SourceObjectID));
    } else {
      Fail(C, path + ".Kind", "unknown item kind \"" + kind + "\" (" + kKinds + ")");
    }
  }
  // An empty Items list is accepted. A non-empty one needs at least one ShowFrame, given either as
  // an object or as the string.
  if (!items.empty() && !frame) Fail(C, doc.Sub("Items"), "has no ShowFrame, so nothing would be drawn");
}

// --- the rest ------------------------------------------------------------------------------------

void ReadTheme(TJigsawProject2& P, const TObj& Top) {
  const json* v = Top.Find("ThemeBitmaps");
  if (!v) return;
  // The string "default" stores the built-in theme. Any other value is taken as a file name by
  // ReadFile, which fails on anything but a string.
  if (v->is_string() && v->get<std::string>() == "default") {
    TVnThemeBitmapCollection theme;
    AddDefaultThemeItems(theme);
    P.ThemeBitmaps.Clear();
    theme.SaveToStream(P.ThemeBitmaps);
    return;
  }
  const TFile file = ReadFile(Top, "ThemeBitmaps");
  try {
    TMemoryStream m(file.Bytes);
    TVnThemeBitmapCollection theme;
    // The file is loaded only to prove that it parses. The loaded collection is dropped, and the
    // file's own bytes are stored.
    theme.LoadFromStream(m);
  } catch (const EVnError& e) {
    Fail(Top.Context(), "ThemeBitmaps", file.FullName + " is not a theme file: " + e.what());
  }
  P.ThemeBitmaps.Bytes() = file.Bytes;
}

void ReadIcon(TJigsawProject2& P, const TObj& Top) {
  if (!Top.Has("Icon")) return;
  const TFile file = ReadFile(Top, "Icon");
  // CheckIconFile builds its messages from this prefix, so they name the manifest, the key and the
  // file.
  CheckIconFile(file.Bytes, Top.Context().Manifest + ": Icon: " + file.FullName);
  P.Icon.Bytes() = file.Bytes;
}

void ReadOptions(TJigsawProject2& P, const TObj& Top) {
  const json* v = Top.Find("Options");
  // Without the key the project's options stay as they are. With it they are replaced entirely, so
  // [] clears them.
  if (!v) return;
  const json& list = Top.Array("Options");
  static const std::pair<const char*, TProjectOption> names[] = {{"NoHighScores", TProjectOption::NoHighScores},
                                                                {"DragModeOff", TProjectOption::DragModeOff},
                                                                {"GuideVisible", TProjectOption::GuideVisible},
                                                                {"PreviewVisible", TProjectOption::PreviewVisible}};
  TProjectOptions options;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string p = Index("Options", i);
    const std::string name = Top.TextOf(list[i], p);
    const auto it = std::find_if(std::begin(names), std::end(names), [&](const auto& n) { return name == n.first; });
    if (it == std::end(names)) Fail(Top.Context(), p, "unknown option \"" + name + "\" (NoHighScores, DragModeOff, GuideVisible or PreviewVisible)");
    if (options.Has(it->second)) Fail(Top.Context(), p, name + " is given twice");
    options.Include(it->second);
  }
  P.Options = options;
}

json ParseManifest(const TContext& C) {
  std::ifstream in(C.Manifest, std::ios::binary);
  if (!in) throw EPackError(C.Manifest + ": cannot read the manifest");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Exceptions are on, and the fourth argument makes the parser skip comments.
  try {
    // Comments are allowed: authors like to say why a value is what it is.
    return json::parse(text, nullptr, true, true);
  } catch (const json::parse_error& e) {
    std::string what = e.what();
    // Drops the library's bracketed exception id up to "] ", keeping the text that says where
    // parsing failed.
    if (const auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
    throw EPackError(C.Manifest + ": not valid JSON: " + what);
  }
}

}  // namespace

// Reads Folder/project.json into P in an order that some keys need. The piece range and wallpaper
// mode come before Pictures, and Pictures before WallpaperIndex. Skin buttons come before skins,
// and skins before SkinIndex, clocks and banners. Buttons come before their actions. An absent key
// mostly keeps P's current value, but the play area and HighScoreEntry fall back to fixed values.
// Language and ActionGroups are appended to. The first error throws EPackError, and warnings go to
// Warnings when it is not null.
void BuildProjectFromFolder(const std::string& Folder, TJigsawProject2& P, std::vector<std::string>* Warnings) {
  struct stat st{};
  // A folder that does not exist, or is not a directory, fails before the manifest is opened.
  if (::stat(Folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw EPackError(Folder + ": no such game folder");
  TContext C{Folder, Folder + "/project.json", Warnings};
  const json root = ParseManifest(C);
  // The top-level object allows more than twelve keys, so an unknown key's message points to the
  // authoring notes.
  const TObj top(C, root, "",
                 {"Name", "Tag", "Title", "Icon", "Options", "EdgeShade", "PreviewSize", "GuideMode", "GuideAlpha",
                  "GuideColor", "HighScoreFile", "ThemeBitmaps", "Language", "Pictures", "WallpaperIndex",
                  "DefaultWallpaperMode", "Sounds", "Menus", "PictureOrder", "TimeLimited", "TimeLimit", "PiecesMin",
                  "PiecesMax", "PrepareGame", "WindowStyle", "PlayAreaLeft", "PlayAreaTop", "PlayAreaWidth",
                  "PlayAreaHeight", "Skins", "SkinIndex", "SkinButtons", "SkinButtonActions", "TimeDisplays",
                  "SoundEnabled", "WindowPosition", "FixedShapes", "NoRotation", "PieceOption", "OutlineMode",
                  "Banners", "BannerContainers", "ActionGroups", "StartScript", "ExitScript", "WinScript",
                  "HighScoreEntry", "Splash2", "About2", "Icon2"});

  P.SetName(top.Text("Name", P.Name()));
  P.Tag = static_cast<std::int32_t>(top.Int("Tag", INT32_MIN, INT32_MAX, P.Tag));
  P.Title = top.Text("Title", P.Title);
  ReadIcon(P, top);
  ReadOptions(P, top);
  P.EdgeShade = static_cast<std::int32_t>(top.Int("EdgeShade", 0, 7, P.EdgeShade));
  P.PreviewSize = static_cast<std::int32_t>(top.Int("PreviewSize", 1, 7, P.PreviewSize));
  P.GuideMode = static_cast<std::uint8_t>(top.Int("GuideMode", 0, 255, P.GuideMode));
  P.GuideAlpha = static_cast<std::uint8_t>(top.Int("GuideAlpha", 0, 255, P.GuideAlpha));
  P.GuideColor = top.Color("GuideColor", P.GuideColor);
  if (top.Has("HighScoreFile")) {
    const std::string name = top.Text("HighScoreFile", "");
    // Must be a plain name of 1 to 255 Windows-1252 bytes, with neither '/' nor '\'.
    if (name.empty() || name.size() > 255 || name.find_first_of("/\\") != std::string::npos)
      Fail(C, "HighScoreFile", "must be a plain file name of 1 to 255 characters, without a folder");
    P.HighScoreFile = name;
  }
  ReadTheme(P, top);
  // Each animation is cleared and rebuilt only when its key is given.
  ReadAnimation(top, "Splash2", P.Splash2());
  ReadAnimation(top, "About2", P.About2());
  ReadAnimation(top, "Icon2", P.Icon2());
  const json& language = top.Array("Language");
  for (std::size_t i = 0; i < language.size(); ++i) {
    const std::string line = top.TextOf(language[i], Index("Language", i));
    // Each line must hold an '=' and no CR or LF. Lines are appended after any that P already has.
    if (line.find('=') == std::string::npos || line.find_first_of("\r\n") != std::string::npos)
      Fail(C, Index("Language", i), "must be one line of the form name=text");
    P.Language.push_back(line);
  }

  P.PictureOrder = static_cast<std::uint8_t>(top.Int("PictureOrder", 0, 2, P.PictureOrder));
  P.TimeLimited = top.Flag("TimeLimited", P.TimeLimited);
  // 359999 seconds is 99:59:59, that is, 99 * 3600 + 59 * 60 + 59.
  P.TimeLimit = static_cast<std::int32_t>(top.Int("TimeLimit", 0, 359999, P.TimeLimit));
  // Checked against the final values, so TimeLimited with an unchanged TimeLimit of 0 also fails.
  if (P.TimeLimited && P.TimeLimit == 0) Fail(C, "TimeLimit", "a TimeLimited game needs a TimeLimit above 0 seconds");
  // -1 is allowed only for the project's minimum. It makes each picture's own range decide its
  // best times, as ReadPictures does.
  P.PiecesMin = static_cast<std::int32_t>(top.Int("PiecesMin", -1, kMaxPieces, P.PiecesMin));
  P.PiecesMax = static_cast<std::int32_t>(top.Int("PiecesMax", 0, kMaxPieces, P.PiecesMax));
  if (P.PiecesMin > P.PiecesMax) Fail(C, "PiecesMin", "is larger than PiecesMax");
  P.PrepareGame = top.Flag("PrepareGame", P.PrepareGame);
  // A picture without its own range takes the project's, when the project sets one.
  const bool projectRange = (top.Has("PiecesMin") || top.Has("PiecesMax")) && P.PiecesMin >= 0;
  P.DefaultWallpaperMode = static_cast<std::int32_t>(top.Int("DefaultWallpaperMode", 0, 3, P.DefaultWallpaperMode));
  // Without a project range, pictures default to 0 to 50 pieces.
  ReadPictures(P, top, projectRange ? P.PiecesMin : 0, projectRange ? P.PiecesMax : 50);
  if (top.Has("WallpaperIndex")) {
    const auto index = top.Int("WallpaperIndex", 0, INT32_MAX, 0);
    // An index past Pictures, or one that points at a puzzle picture, fails.
    if (index >= static_cast<std::int64_t>(P.Pictures.size()) || !IsWallpaperID(P.Pictures[index]->ID))
      Fail(C, "WallpaperIndex", std::to_string(index) + " is not the index of a wallpaper in Pictures");
    P.WallpaperIndex = static_cast<std::int32_t>(index);
  } else {
    // As a load would choose: the first wallpaper.
    for (std::size_t i = 0; i < P.Pictures.size(); ++i)
      if (IsWallpaperID(P.Pictures[i]->ID)) {
        // Only the first wallpaper is taken. With none, WallpaperIndex keeps its value.
        P.WallpaperIndex = static_cast<std::int32_t>(i);
        break;
      }
  }
  ReadSounds(P, top);

  // Given Menus replace the project's menus entirely. All of their IDs are collected across the
  // tree first.
  if (const json* menus = top.Find("Menus")) {
    std::set<std::int32_t> given;
    CollectMenuIDs(C, *menus, "Menus", given);
    P.Menus.clear();
    // Parent ID 0 and placement -1 mark the top level.
    ReadMenus(P, C, *menus, "Menus", P.Menus, 0, -1, given);
  }

  // The range 0..32767 is checked first, then IsWindowStyle. The message lists every style in
  // kWindowStyles.
  const std::int64_t style = top.Int("WindowStyle", 0, 32767, P.WindowStyle);
  if (!IsWindowStyle(style)) {
    const std::string styles =
        Choices(kWindowStyles, [](const TWindowStyleInfo& s) { return std::to_string(s.Style); });
    Fail(C, "WindowStyle", std::to_string(style) + " is not a window style (" + styles + ")");
  }
  P.WindowStyle = static_cast<std::int16_t>(style);
  // The play area does not fall back to P's values: a missing key sets 0.
  P.PlayAreaLeft = static_cast<std::int32_t>(top.Int("PlayAreaLeft", 0, 32767, 0));
  P.PlayAreaTop = static_cast<std::int32_t>(top.Int("PlayAreaTop", 0, 32767, 0));
  P.PlayAreaWidth = static_cast<std::int32_t>(top.Int("PlayAreaWidth", 0, 32767, 0));
  P.PlayAreaHeight = static_cast<std::int32_t>(top.Int("PlayAreaHeight", 0, 32767, 0));
  std::set<std::int32_t> buttonIDs, skinIDs;
  // Buttons first, so that skins can name them, and skins before anything that names a skin.
  ReadSkinButtons(P, top, buttonIDs);
  ReadSkins(P, top, buttonIDs, skinIDs);
  if (top.Has("SkinIndex")) {
    const auto index = top.Int("SkinIndex", 0, INT32_MAX, 0);
    if (index >= static_cast<std::int64_t>(P.Skins.size())) Fail(C, "SkinIndex", std::to_string(index) + " is not the index of a skin in Skins");
    // SkinIndex sets both SkinIndex and CurrentSkin. Without the key both keep their values.
    P.SkinIndex = P.CurrentSkin = static_cast<std::int32_t>(index);
  }
  // Checked after the skins are read, since the skinned style needs at least one.
  if (P.WindowStyle == wsSkinned && P.Skins.empty())
    Fail(C, "WindowStyle",
         "the skinned window style " + std::to_string(wsSkinned) + " needs at least one skin in Skins");
  ReadSkinButtonActions(P, top, buttonIDs);
  ReadTimeDisplays(P, top, skinIDs);
  ReadBanners(P, top, skinIDs);

  P.SoundEnabled = top.Flag("SoundEnabled", P.SoundEnabled);
  P.WindowPosition = static_cast<std::uint8_t>(top.Int("WindowPosition", 0, 7, P.WindowPosition));
  P.FixedShapes = top.Flag("FixedShapes", P.FixedShapes);
  P.NoRotation = top.Flag("NoRotation", P.NoRotation);
  P.PieceOption = static_cast<std::uint8_t>(top.Int("PieceOption", 0, 255, P.PieceOption));
  P.OutlineMode = top.Flag("OutlineMode", P.OutlineMode);

  // Action groups are appended after any that P already has. Each action is a Caption and a list
  // of scripts.
  const json& groups = top.Array("ActionGroups");
  for (std::size_t i = 0; i < groups.size(); ++i) {
    TObj g(C, groups[i], Index("ActionGroups", i), {"Caption", "Actions"});
    auto group = std::make_unique<TActionGroup>();
    group->SetCaption(g.Text("Caption", ""));
    const json& actions = g.Array("Actions");
    for (std::size_t k = 0; k < actions.size(); ++k) ReadActionItem(C, actions[k], Index(g.Sub("Actions"), k), *group->AddAction());
    P.ActionGroups.push_back(std::move(group));
  }
  const std::pair<const char*, TActionItem*> scripts[] = {
      {"StartScript", &P.StartScript()}, {"ExitScript", &P.ExitScript()}, {"WinScript", &P.WinScript()}};
  // Each script that is present replaces the project's own, since ReadActionItem clears it first.
  for (const auto& [key, item] : scripts)
    if (const json* v = top.Find(key)) ReadActionItem(C, *v, key, *item);

  // A given HighScoreEntry resets every field it covers, with 0 or empty text for the keys it
  // lacks.
  if (const json* v = top.Find("HighScoreEntry")) {
    TObj h(C, *v, "HighScoreEntry",
           {"HighScorePageEnabled", "ShowHighScoresAfterEntry", "HighScorePage", "HighScorePageWidth", "HighScorePageHeight"});
    P.HighScoreEntry.HighScorePageEnabled = h.Flag("HighScorePageEnabled", 0);
    P.HighScoreEntry.ShowHighScoresAfterEntry = h.Flag("ShowHighScoresAfterEntry", 0);
    P.HighScoreEntry.HighScorePage = h.Text("HighScorePage", "");
    P.HighScoreEntry.HighScorePageWidth = static_cast<std::int32_t>(h.Int("HighScorePageWidth", 0, 32767, 0));
    P.HighScoreEntry.HighScorePageHeight = static_cast<std::int32_t>(h.Int("HighScorePageHeight", 0, 32767, 0));
  }
}

}  // namespace tessellon::tool
