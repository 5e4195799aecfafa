// tessellon-tool pack: a folder's manifest packed, then dumped, reads back as the manifest said;
// bad manifests fail with one message naming the key or file and leave no file; a packed project
// appended to a program comes back byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <nlohmann/json.hpp>

#include "PackManifest.h"
#include "core/ImageCodecs.h"
#include "core/Windows1252.h"
#include "data/uExecData.h"
#include "data/uScriptAction.h"
#include "data/uScriptCommands.h"
#include "data/uVnBGVBitmapItem.h"
#include "data/uVnBGVCommonItem.h"
#include "data/uVnBGVShape.h"
#include "present/uVnBGVPlayer.h"
#include "support/Bytes.h"
#include "support/CodecTestUtil.h"
#include "support/TempDir.h"

using namespace tessellon;
using namespace tessellon::tool;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

using testsupport::TTempDir;
using testsupport::ReadBytes;
using testsupport::ReadText;
using testsupport::WriteBytes;
using testsupport::WriteText;

// Result of one tool run: the exit code (-1 when the process did not exit normally, for instance
// when a signal killed it), then everything it wrote to standard output and to standard error,
// each read back as text.
struct ToolRun {
  int Status;
  std::string Out, Err;
};

// Runs the built tool through the shell with Args pasted in as they are, so callers wrap every
// path with Q. Standard output and error go to two files in a fresh temporary folder. Both are
// read in the return expression, before that folder is destroyed at the end of the call.
ToolRun Tool(const std::string& Args) {
  TTempDir io;
  const std::string out = io / "out", err = io / "err";
  // Only the program path is quoted here, so spaces or shell characters inside Args are seen by
  // the shell. On POSIX, std::system returns a wait status, not the exit code itself.
  const int raw = std::system((std::string("'") + TESSELLON_TOOL + "' " + Args + " >'" + out + "' 2>'" + err + "'").c_str());
  // WEXITSTATUS gives the code passed to exit. A run that ended any other way reports -1, which no
  // test expects.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(out), ReadText(err)};
}

// Wraps a shell argument in single quotes. An argument that itself holds a single quote would end
// the quoting early, so test paths must not contain one.
std::string Q(const std::string& S) { return "'" + S + "'"; }

// --- fixtures made by our own writers --------------------------------------------------------------

Bitmap32 Gradient(int W, int H, int Seed) {
  // Red grows with x, green with y, and blue is fixed by Seed; the uint8 cast wraps, so Seed 7
  // gives 280 mod 256 = 24. For W = 160, x = 80 gives red 127. Different seeds give different
  // pixels, so files made with different seeds never share a CRC by accident.
  Bitmap32 b(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      b.SetPixel(x, y, Color32(std::uint8_t(x * 255 / W), std::uint8_t(y * 255 / H), std::uint8_t(Seed * 40)));
  return b;
}

// Builds a complete in-memory WAV file: the fixed header bytes above, followed by the sample bytes
// appended below.
std::vector<std::uint8_t> Wav() {
  // 8-bit mono PCM, 100 samples.
  std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F', 136, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 100, 0, 0, 0};
  // The 100 sample bytes form a sawtooth: 128, 132, ..., 204, then it starts again every 20
  // samples.
  for (int i = 0; i < 100; ++i) b.push_back(static_cast<std::uint8_t>(128 + (i % 20) * 4));
  return b;
}

// A fixed, minimal MIDI byte sequence, written wherever a test needs a .mid or .midi file. Only
// its extension decides which sound format the tests expect.
std::vector<std::uint8_t> Midi() {
  return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 12,
          0, 0x90, 60, 100, 96, 0x80, 60, 0, 0, 0xFF, 0x2F, 0};
}

// A 64-byte file that begins with the letters "ID3" and is otherwise zero. Under a .mp3 name it
// lands in the catch-all sound format 4.
std::vector<std::uint8_t> Mp3() {
  std::vector<std::uint8_t> b = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
  // Pads the 10 tag bytes with zeros up to 64 bytes.
  b.resize(64, 0);
  return b;
}

// zlib CRC-32 of the whole buffer, starting from the library's own initial value crc32(0, nullptr,
// 0). This is the number dump prints as "CRC32" for every stored block. The uInt cast limits the
// buffer to what zlib can take in one call.
std::uint32_t Crc(const std::vector<std::uint8_t>& B) {
  return static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), B.data(), static_cast<uInt>(B.size())));
}

// Runs "dump" on a packed project and parses its standard output. A non-zero status is reported
// but the test goes on; if the output is not JSON, json::parse throws and the test stops there.
json Dump(const std::string& Project) {
  const ToolRun r = Tool("dump " + Q(Project));
  EXPECT_EQ(r.Status, 0) << r.Err;
  return json::parse(r.Out);
}

// --- comparing a dump with the manifest it was packed from -----------------------------------------

int AsInt(const json& V) { return V.is_boolean() ? (V.get<bool>() ? 1 : 0) : V.get<int>(); }

// A manifest colour is either an HTML-style string, read by ParseHtmlColor, or a plain number.
// Numbers are read as 64 bits and then narrowed to the 32-bit value the dump holds, so 4294967295
// compares as -1.
std::int32_t AsColor(const json& V) {
  std::int32_t c = 0;
  if (V.is_string()) {
    EXPECT_TRUE(ParseHtmlColor(V.get<std::string>(), c));
    return c;
  }
  return static_cast<std::int32_t>(V.get<std::int64_t>());
}

// Returns a script command's ID: a number is taken as it is, and a name is looked up in the
// command table. An unknown name fails the test and returns -2, which differs from the -1 this
// file uses for "no command".
int CommandID(const json& V) {
  if (V.is_number()) return V.get<int>();
  if (const TScriptCommandName* c = FindScriptCommand(V.get<std::string>())) return c->ID;
  ADD_FAILURE() << "unknown command " << V;
  return -2;
}

// The single-byte text the project stores.
std::string CpBytes(const std::string& Utf8) {
  // Converts to the one-byte-per-character code page. Replaced counts the characters that have no
  // byte there, and every manifest text in these tests must convert with none replaced.
  const TCp1252Text text = Utf8ToCp1252(Utf8);
  EXPECT_EQ(text.Replaced, 0u) << Utf8;
  return text.Bytes;
}

// Dump shows stored text as UTF-8 again, so a round trip gives back the manifest's text.
std::string Cp(const std::string& Utf8) {
  // Called only for its conversion check; the return value is the unchanged UTF-8, because that is
  // what dump prints.
  CpBytes(Utf8);
  return Utf8;
}

// Lower-case hex, two digits per byte, high nibble first. For example, the bytes 0x00 0xFF give
// "00ff", the form dump uses for parameter Data and the form raw parameters take in the manifest.
std::string Hex(const std::string& Bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : Bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// A script as the manifest gives it (a command, or ID and Parameters) against the dumped one.
void ExpectScript(const json& M, const json& D, const std::string& Where) {
  // Every failure below is reported with Where, so a mismatch points to the menu, action or button
  // that owns the script.
  SCOPED_TRACE(Where);
  // A script given as a bare name or number is just a command, with no parameters.
  if (!M.is_object()) {
    EXPECT_EQ(D["ID"], CommandID(M));
    EXPECT_TRUE(D["Parameters"].empty());
    return;
  }
  // An object without an ID stores -1, meaning no command.
  EXPECT_EQ(D["ID"], M.contains("ID") ? CommandID(M["ID"]) : -1);
  const json params = M.value("Parameters", json::array());
  ASSERT_EQ(D["Parameters"].size(), params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    const json& p = params[i];
    // A string parameter is stored as Kind 2, holding its code-page bytes with no terminator.
    if (p.is_string()) {
      EXPECT_EQ(D["Parameters"][i]["Kind"], 2);
      EXPECT_EQ(D["Parameters"][i]["Data"], Hex(CpBytes(p.get<std::string>())));
    } else if (p.is_number()) {
      const auto v = static_cast<std::uint32_t>(p.get<std::int32_t>());
      EXPECT_EQ(D["Parameters"][i]["Kind"], 1);
      EXPECT_EQ(D["Parameters"][i]["Data"], Hex(std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}));
    } else {
      EXPECT_EQ(D["Parameters"][i]["Kind"], p["Kind"]);
      EXPECT_EQ(D["Parameters"][i]["Data"], p["Data"]);
    }
  }
}

// Compares one action: its caption (empty when absent) and its script list, one script at a time,
// in order.
void ExpectAction(const json& M, const json& D, const std::string& Where) {
  EXPECT_EQ(D["Caption"], M.value("Caption", "")) << Where;
  const json scripts = M.value("Scripts", json::array());
  ASSERT_EQ(D["Scripts"].size(), scripts.size()) << Where;
  for (std::size_t i = 0; i < scripts.size(); ++i) ExpectScript(scripts[i], D["Scripts"][i], Where + ".Scripts");
}

// Walks the menu tree. Top-level entries are passed ParentPlacement -1 and ParentID 0. Each dumped
// entry must carry its parent's ID and a non-zero ID of its own, even when the manifest gives
// none.
void ExpectMenus(const json& M, const json& D, int ParentPlacement, int ParentID, const std::string& Where) {
  ASSERT_EQ(D.size(), M.size()) << Where;
  for (std::size_t i = 0; i < M.size(); ++i) {
    const std::string w = Where + "[" + std::to_string(i) + "]";
    const json& d = D[i];
    EXPECT_EQ(d["ParentID"], ParentID) << w;
    EXPECT_NE(d["ID"], 0) << w;
    // A plain string entry, such as "-", is a separator: its caption is "-" and it has no script.
    if (M[i].is_string()) {
      EXPECT_EQ(d["Caption"], "-") << w;
      EXPECT_EQ(d["Script"]["ID"], -1) << w;
      // Inside a submenu, a separator takes its parent's placement. At top level it takes the
      // previous entry's, and the first entry takes 0. For example, the top-level "-" after "Ctx"
      // (Placement 1) gets 1.
      EXPECT_EQ(d["Placement"], ParentPlacement >= 0 ? ParentPlacement : i == 0 ? 0 : D[i - 1]["Placement"].get<int>()) << w;
      continue;
    }
    const json& m = M[i];
    if (m.contains("ID")) { EXPECT_EQ(d["ID"], m["ID"]) << w; }
    EXPECT_EQ(d["Caption"], Cp(m.value("Caption", ""))) << w;
    EXPECT_EQ(d["Name"], Cp(m.value("Name", ""))) << w;
    // An entry without its own Placement inherits its parent's; at top level it gets 0, since
    // max(-1, 0) = 0.
    EXPECT_EQ(d["Placement"], m.contains("Placement") ? m["Placement"].get<int>() : std::max(ParentPlacement, 0)) << w;
    // Visible defaults to 1, and a JSON bool counts as 0 or 1.
    EXPECT_EQ(d["Visible"], m.contains("Visible") ? AsInt(m["Visible"]) : 1) << w;
    if (m.contains("Script")) ExpectScript(m["Script"], d["Script"], w + ".Script");
    else EXPECT_EQ(d["Script"]["ID"], -1) << w;
    // Children are checked against this entry's dumped placement and ID. A child's placement
    // therefore follows its parent, which is also why a manifest child with a different Placement
    // is rejected.
    ExpectMenus(m.value("Children", json::array()), d["Children"], d["Placement"].get<int>(), d["ID"].get<int>(),
                w + ".Children");
  }
}

// The file name without its folders and its last extension, so "art/one.jpg" gives "one".
// Pictures, sounds and banners take this as their default Name.
std::string BaseName(const std::string& File) {
  std::string b = fs::path(File).stem().string();
  return b;
}

// An animation as the manifest gives it against the dumped document.
void ExpectAnimation(const json& M, const json& D, const std::string& Folder, const std::string& Where) {
  // Width and Height must match the manifest exactly, Extra must be 0, and the dump must have one
  // item per manifest item, in the same order.
  SCOPED_TRACE(Where);
  EXPECT_EQ(D["Width"], M["Width"]);
  EXPECT_EQ(D["Height"], M["Height"]);
  EXPECT_EQ(D["Extra"], 0);
  const json items = M.value("Items", json::array());
  ASSERT_EQ(D["Items"].size(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    const json& d = D["Items"][i];
    const json& m = items[i];
    // An item is either a bare kind name, such as "ShowFrame", or an object with a Kind key.
    const std::string kind = m.is_string() ? m.get<std::string>() : m["Kind"].get<std::string>();
    if (kind == "ShowFrame") {
      EXPECT_EQ(d["Class"], "TVnBGVShowFrame");
    } else if (kind == "PlaceObject") {
      EXPECT_EQ(d["Class"], "TVnBGVPlaceObject");
      EXPECT_EQ(d["Properties"]["Depth"], m["Depth"]);
      EXPECT_EQ(d["Properties"]["SourceObjectID"], m["SourceObjectID"]);
    } else if (kind == "Bitmap") {
      EXPECT_EQ(d["Class"], "TVnBGVBitmapItem");
      EXPECT_EQ(d["Properties"]["ObjectID"], m["ObjectID"]);
      const auto bytes = ReadBytes(Folder + "/" + m["File"].get<std::string>());
      // A bitmap's dumped size comes from the image file's own header, since the manifest gives no
      // size for it.
      const TImageSize size = ReadImageSize(bytes.data(), bytes.size());
      EXPECT_EQ(d["Width"], size.Width);
      EXPECT_EQ(d["Height"], size.Height);
    } else {
      // Any kind not handled above must be Shape; the ASSERT stops the item's checks otherwise.
      ASSERT_EQ(kind, "Shape");
      EXPECT_EQ(d["Class"], "TVnBGVShape");
      EXPECT_EQ(d["Properties"]["ObjectID"], m["ObjectID"]);
      // A FillID of -1, the default, means a solid colour rather than a bitmap fill.
      EXPECT_EQ(d["Properties"]["FillID"], m.value("FillID", -1));
      ASSERT_EQ(d["Points"].size(), m["Points"].size());
      for (std::size_t k = 0; k < m["Points"].size(); ++k)
        for (int c = 0; c < 2; ++c)
          EXPECT_EQ(d["Points"][k][c], std::lround(m["Points"][k][c].get<double>() * 65536)) << "point " << k;
      // The opacity: Alpha, else the colour's own, else opaque; the stored colour carries it.
      std::uint32_t color = 0xFF0000FFu;
      // Without FillColor, the colour stays at the opaque default set just above.
      if (m.contains("FillColor")) {
        const std::string text = m["FillColor"];
        // Parses the hex digits after the '#'.
        const auto v = static_cast<std::uint32_t>(std::stoul(text.substr(1), nullptr, 16));
        // "#RRGGBB" gets alpha 0xFF in the top byte. "#RRGGBBAA" is rotated so AA moves to the
        // top: "#10203080" gives 0x80102030, and "#C08040" gives 0xFFC08040.
        color = text.size() == 7 ? 0xFF000000u | v : (v >> 8) | (v & 0xFF) << 24;
      }
      // An explicit Alpha overrides the colour's own. For example, "#10203080" with Alpha 12
      // stores Alpha 12 and colour 0x0C102030.
      const int alpha = m.value("Alpha", static_cast<int>(color >> 24));
      EXPECT_EQ(d["Properties"]["Alpha"], alpha);
      // The dump prints the colour as a signed number, so it is cast back to 32 bits before the
      // comparison.
      EXPECT_EQ(static_cast<std::uint32_t>(d["Properties"]["FillColor"].get<std::int64_t>()),
                (color & 0xFFFFFFu) | static_cast<std::uint32_t>(alpha) << 24);
    }
  }
}

// Every key the manifest sets, compared with the dump. Keys this function does not know fail the
// test, so a new manifest key cannot go unchecked.
void ExpectDumpMatches(const json& M, const json& D, const std::string& Folder) {
  // Reads a file named in the manifest, relative to the project folder.
  const auto file = [&](const json& Name) { return ReadBytes(Folder + "/" + Name.get<std::string>()); };
  // A stored byte block appears in the dump only as its Size and CRC32, so both are compared with
  // the source bytes.
  const auto block = [&](const json& Dumped, const std::vector<std::uint8_t>& Bytes) {
    EXPECT_EQ(Dumped["Size"], Bytes.size());
    EXPECT_EQ(Dumped["CRC32"], Crc(Bytes));
  };
  // Every manifest key that is compared goes into this set; the last loop of the function fails
  // for any key left out.
  std::set<std::string> checked;
  // Compares a top-level scalar key. Strings go through the code-page check and compare as UTF-8;
  // numbers and bools compare as integers. An absent key is skipped and not recorded.
  const auto same = [&](const char* Key) {
    if (!M.contains(Key)) return;
    checked.insert(Key);
    if (M[Key].is_string()) { EXPECT_EQ(D[Key], Cp(M[Key].get<std::string>())) << Key; }
    else EXPECT_EQ(D[Key], AsInt(M[Key])) << Key;
  };
  for (const char* key : {"Name", "Tag", "Title", "EdgeShade", "PreviewSize", "GuideMode", "GuideAlpha", "HighScoreFile",
                          "PictureOrder", "TimeLimited", "TimeLimit", "PiecesMin", "PiecesMax", "PrepareGame",
                          "WindowStyle", "PlayAreaLeft", "PlayAreaTop", "PlayAreaWidth", "PlayAreaHeight",
                          "DefaultWallpaperMode", "SoundEnabled", "WindowPosition", "FixedShapes", "NoRotation",
                          "PieceOption", "OutlineMode", "WallpaperIndex", "SkinIndex"})
    same(key);
  // Either colour form is accepted here; the packer stores a single integer.
  if (M.contains("GuideColor")) {
    checked.insert("GuideColor");
    EXPECT_EQ(D["GuideColor"], AsColor(M["GuideColor"]));
  }
  // Options are compared as a set: the same count, with each manifest option found anywhere in the
  // dumped list.
  if (M.contains("Options")) {
    checked.insert("Options");
    EXPECT_EQ(D["Options"].size(), M["Options"].size());
    for (const json& o : M["Options"]) EXPECT_NE(std::find(D["Options"].begin(), D["Options"].end(), o), D["Options"].end()) << o;
  }
  // Language lines must match one for one, in order.
  if (M.contains("Language")) {
    checked.insert("Language");
    ASSERT_EQ(D["Language"].size(), M["Language"].size());
    for (std::size_t i = 0; i < M["Language"].size(); ++i) EXPECT_EQ(D["Language"][i], Cp(M["Language"][i].get<std::string>()));
  }
  // The icon file is stored byte for byte.
  if (M.contains("Icon")) {
    checked.insert("Icon");
    block(D["Icon"], file(M["Icon"]));
  }
  if (M.contains("ThemeBitmaps")) {
    checked.insert("ThemeBitmaps");
    // "default" selects the built-in theme, whose bytes the test does not know, so only a size
    // above 1000 is required.
    if (M["ThemeBitmaps"] == "default") { EXPECT_GT(D["ThemeBitmaps"]["Size"], 1000); }
    else block(D["ThemeBitmaps"], file(M["ThemeBitmaps"]));
  }

  // Each picture has one dumped entry, in manifest order, plus one entry in PieceRanges (puzzles)
  // or WallpaperSettings (wallpapers).
  if (M.contains("Pictures")) {
    checked.insert("Pictures");
    const json& pics = M["Pictures"];
    ASSERT_EQ(D["Pictures"].size(), pics.size());
    // The project's own range acts as every puzzle's default only when PiecesMin or PiecesMax is
    // given and PiecesMin is not negative; otherwise the default is 0 to 50. In the every-key
    // manifest this gives art/two.png the range 25 to 50.
    const bool projectRange = (M.contains("PiecesMin") || M.contains("PiecesMax")) && M.value("PiecesMin", 0) >= 0;
    // Next index into PieceRanges and into WallpaperSettings; each list holds its pictures in
    // manifest order.
    std::size_t range = 0, wallpaper = 0;
    for (std::size_t i = 0; i < pics.size(); ++i) {
      SCOPED_TRACE("Pictures[" + std::to_string(i) + "]");
      const json& m = pics[i];
      const json& d = D["Pictures"][i];
      const std::vector<std::uint8_t> bytes = file(m["File"]);
      EXPECT_EQ(d["Name"], Cp(m.value("Name", BaseName(m["File"]))));
      if (m.contains("ID")) { EXPECT_EQ(d["ID"], m["ID"]); }
      // Width and Height come from the source file's header, whatever format it is stored in.
      const TImageSize size = ReadImageSize(bytes.data(), bytes.size());
      EXPECT_EQ(d["Width"], size.Width);
      EXPECT_EQ(d["Height"], size.Height);
      // Only a JPEG is stored byte for byte; other formats are converted, so only their size is
      // compared.
      if (DetectImageFormat(bytes.data(), bytes.size()) == TImageFormat::ifJpeg) block(d, bytes);
      const std::int64_t id = d["ID"];
      // Kind defaults to "Puzzle".
      if (m.value("Kind", "Puzzle") == "Wallpaper") {
        // Wallpaper IDs are non-zero multiples of 65536, such as 131072, while puzzle IDs lie
        // between 1 and 65535, so the two ranges never overlap.
        EXPECT_TRUE(id != 0 && id % 65536 == 0);
        const json& s = D["WallpaperSettings"][wallpaper++];
        EXPECT_EQ(s["ID"], id);
        // Mode comes from the picture, else from DefaultWallpaperMode, else 0.
        EXPECT_EQ(s["Mode"], m.value("Mode", M.value("DefaultWallpaperMode", 0)));
      } else {
        EXPECT_TRUE(id >= 1 && id <= 65535);
        const json& r = D["PieceRanges"][range++];
        EXPECT_EQ(r["ID"], id);
        EXPECT_EQ(r["PiecesMin"], m.value("PiecesMin", projectRange ? M.value("PiecesMin", 0) : 0));
        EXPECT_EQ(r["PiecesMax"], m.value("PiecesMax", projectRange ? M.value("PiecesMax", 0) : 50));
        // Prepare defaults to 0, and a bool counts as 0 or 1.
        EXPECT_EQ(r["Prepare"], m.contains("Prepare") ? AsInt(m["Prepare"]) : 0);
      }
    }
    // No entries beyond one per puzzle and one per wallpaper.
    EXPECT_EQ(D["PieceRanges"].size(), range);
    EXPECT_EQ(D["WallpaperSettings"].size(), wallpaper);
  }

  if (M.contains("Sounds")) {
    checked.insert("Sounds");
    const json& sounds = M["Sounds"];
    ASSERT_EQ(D["Sounds"].size(), sounds.size());
    // One SoundFormats entry per sound, in the same order, keyed by the sound's ID.
    ASSERT_EQ(D["SoundFormats"].size(), sounds.size());
    std::set<std::size_t> groupsUsed;
    for (std::size_t i = 0; i < sounds.size(); ++i) {
      SCOPED_TRACE("Sounds[" + std::to_string(i) + "]");
      const json& m = sounds[i];
      const json& d = D["Sounds"][i];
      // Sound files are stored byte for byte.
      block(d, file(m["File"]));
      EXPECT_EQ(d["Name"], Cp(m.value("Name", BaseName(m["File"]))));
      if (m.contains("ID")) { EXPECT_EQ(d["ID"], m["ID"]); }
      const std::string ext = fs::path(m["File"].get<std::string>()).extension().string();
      // The format comes from the extension, compared exactly: ".wav" gives 1, ".mid" and ".midi"
      // give 2, ".wma" gives 3, and anything else, ".mp3" included, gives 4.
      const int format = ext == ".wav" ? 1 : ext == ".mid" || ext == ".midi" ? 2 : ext == ".wma" ? 3 : 4;
      EXPECT_EQ(D["SoundFormats"][i]["ID"], d["ID"]);
      EXPECT_EQ(D["SoundFormats"][i]["Format"], format);
      // A sound without a Role belongs to no group.
      if (!m.contains("Role")) continue;
      // Role may be one name or a list of names; a single name is wrapped so both forms run
      // through the same loop.
      const json roles = m["Role"].is_array() ? m["Role"] : json::array({m["Role"]});
      // The groups the game looks each sound event up in (written out here, not taken from the
      // packer, so that a wrong table there is caught).
      static const std::map<std::string, std::size_t> kGroups = {{"Music", 0}, {"Preview", 3}, {"TimeOut", 5},
                                                                 {"Win", 6},   {"Join", 7},    {"Turn", 8},
                                                                 {"PickUp", 9}};
      // The ASSERT stops at an unknown role, so kGroups.at below never throws.
      for (const json& role : roles) {
        ASSERT_TRUE(kGroups.count(role.get<std::string>())) << role;
        const std::size_t group = kGroups.at(role.get<std::string>());
        // A role's group must hold exactly this one sound ID. A second sound with the same role
        // would fail here, and pack rejects it anyway.
        EXPECT_EQ(D["IdGroups"][group]["Values"], json::array({d["ID"]})) << role;
        groupsUsed.insert(group);
      }
    }
    // Groups that no role names must be empty, whatever their number in the dump.
    for (std::size_t g = 0; g < D["IdGroups"].size(); ++g)
      if (!groupsUsed.count(g)) { EXPECT_TRUE(D["IdGroups"][g]["Values"].empty()) << "group " << g; }
  }

  if (M.contains("Menus")) {
    checked.insert("Menus");
    // Top-level entries have no parent placement (-1) and parent ID 0.
    ExpectMenus(M["Menus"], D["Menus"], -1, 0, "Menus");
  }
  // The start, exit and win scripts are each one action.
  for (const char* key : {"StartScript", "ExitScript", "WinScript"})
    if (M.contains(key)) {
      checked.insert(key);
      ExpectAction(M[key], D[key], key);
    }
  if (M.contains("ActionGroups")) {
    checked.insert("ActionGroups");
    ASSERT_EQ(D["ActionGroups"].size(), M["ActionGroups"].size());
    for (std::size_t i = 0; i < M["ActionGroups"].size(); ++i) {
      const json& m = M["ActionGroups"][i];
      const json& d = D["ActionGroups"][i];
      // Group captions go through the code-page check; action captions are compared inside
      // ExpectAction.
      EXPECT_EQ(d["Caption"], Cp(m.value("Caption", "")));
      ASSERT_EQ(d["Actions"].size(), m.value("Actions", json::array()).size());
      // The loop uses the dumped count, which the ASSERT above has already made equal to the
      // manifest's.
      for (std::size_t k = 0; k < d["Actions"].size(); ++k) ExpectAction(m["Actions"][k], d["Actions"][k], "ActionGroups");
    }
  }
  if (M.contains("HighScoreEntry")) {
    checked.insert("HighScoreEntry");
    // Only keys the manifest sets are compared; strings as UTF-8, and bools or numbers as
    // integers.
    for (const auto& [key, value] : M["HighScoreEntry"].items())
      EXPECT_EQ(D["HighScoreEntry"][key], value.is_string() ? json(Cp(value.get<std::string>())) : json(AsInt(value))) << key;
  }

  if (M.contains("SkinButtons")) {
    checked.insert("SkinButtons");
    ASSERT_EQ(D["SkinButtons"].size(), M["SkinButtons"].size());
    for (std::size_t i = 0; i < M["SkinButtons"].size(); ++i) {
      const json& m = M["SkinButtons"][i];
      const json& d = D["SkinButtons"][i];
      if (m.contains("ID")) { EXPECT_EQ(d["ID"], m["ID"]); }
      EXPECT_EQ(d["Left"], m.value("Left", 0));
      EXPECT_EQ(d["Top"], m.value("Top", 0));
      // Command defaults to -1.
      EXPECT_EQ(d["Command"], m.contains("Command") ? CommandID(m["Command"]) : -1);
      // The button's Width and Height come from Image, the one image a button must have.
      const std::vector<std::uint8_t> image = file(m["Image"]);
      const TImageSize size = ReadImageSize(image.data(), image.size());
      EXPECT_EQ(d["Width"], size.Width);
      EXPECT_EQ(d["Height"], size.Height);
      // Each given image is stored as raw 32-bit pixels at Image's size, and absent ones are
      // empty. For example, 40 x 20 gives 3200 bytes for each of b1's four images.
      for (const char* key : {"Image", "UpImage", "DownImage", "ExtraImage"})
        EXPECT_EQ(d[key]["Size"], m.contains(key) ? size.Width * size.Height * 4 : 0) << key;
      // Every button has an action: the given one, or one that runs its Command.
      int actions = 0;
      // Counts the dumped actions that belong to this button; exactly one must be found.
      for (const json& a : D["SkinButtonActions"]) {
        if (a["ButtonID"] != d["ID"]) continue;
        ++actions;
        bool given = false;
        // Manifest actions are matched by ButtonID against the button's final ID, so they refer to
        // buttons by that ID.
        for (const json& ma : M.value("SkinButtonActions", json::array()))
          if (ma["ButtonID"] == d["ID"]) {
            given = true;
            if (ma.contains("ID")) { EXPECT_EQ(a["ID"], ma["ID"]); }
            if (ma.contains("Script")) ExpectScript(ma["Script"], a["Script"], "SkinButtonActions");
          }
        // Without a manifest action, the packer makes one that runs the button's Command. The
        // second button (Command 3) gets an action whose script ID is 3.
        if (!given) { EXPECT_EQ(a["Script"]["ID"], d["Command"]); }
      }
      EXPECT_EQ(actions, 1);
    }
  }
  // These actions were compared through their buttons above, so the key only needs marking.
  if (M.contains("SkinButtonActions")) checked.insert("SkinButtonActions");
  if (M.contains("Skins")) {
    checked.insert("Skins");
    ASSERT_EQ(D["Skins"].size(), M["Skins"].size());
    for (std::size_t i = 0; i < M["Skins"].size(); ++i) {
      const json& m = M["Skins"][i];
      const json& d = D["Skins"][i];
      if (m.contains("ID")) { EXPECT_EQ(d["ID"], m["ID"]); }
      // Kind defaults to 19, and ButtonIDs to an empty list.
      EXPECT_EQ(d["Kind"], m.value("Kind", 19));
      EXPECT_EQ(d["ButtonIDs"], m.value("ButtonIDs", json::array()));
      for (const char* key : {"AreaLeft", "AreaTop", "AreaWidth", "AreaHeight"}) EXPECT_EQ(d[key], m.value(key, 0)) << key;
      if (m.contains("Image")) {
        const std::vector<std::uint8_t> image = file(m["Image"]);
        // A BMP skin image is stored as given.
        if (DetectImageFormat(image.data(), image.size()) == TImageFormat::ifBmp) {
          block(d["Image"], image);
        } else {
          // Stored as a 24-bit BMP file of the same size.
          const TImageSize size = ReadImageSize(image.data(), image.size());
          // Any other format becomes a 24-bit BMP: a 54-byte header plus rows padded to 4 bytes.
          // skin.png at 300 x 240 gives 54 + 900 x 240 = 216054.
          EXPECT_EQ(d["Image"]["Size"], 54 + ((size.Width * 3 + 3) & ~3) * size.Height);
        }
      }
    }
  }
  if (M.contains("TimeDisplays")) {
    checked.insert("TimeDisplays");
    ASSERT_EQ(D["TimeDisplays"].size(), M["TimeDisplays"].size());
    for (std::size_t i = 0; i < M["TimeDisplays"].size(); ++i) {
      const json& m = M["TimeDisplays"][i];
      const json& d = D["TimeDisplays"][i];
      if (m.contains("ID")) { EXPECT_EQ(d["ID"], m["ID"]); }
      // Only the keys given are compared, as integers, with bools counted as 0 or 1.
      for (const char* key : {"SkinID", "Left", "Top", "Width", "Height", "UseBackground"})
        if (m.contains(key)) { EXPECT_EQ(d[key], AsInt(m[key])) << key; }
      if (m.contains("Color")) { EXPECT_EQ(d["Color"], AsColor(m["Color"])); }
      if (m.contains("Font")) {
        const json& f = m["Font"];
        if (f.contains("Name")) { EXPECT_EQ(d["Font"]["Name"], Cp(f["Name"].get<std::string>())); }
        if (f.contains("Color")) { EXPECT_EQ(d["Font"]["Color"], AsColor(f["Color"])); }
        // Height, Size and Style are compared as JSON values, without conversion.
        for (const char* key : {"Height", "Size", "Style"})
          if (f.contains(key)) { EXPECT_EQ(d["Font"][key], f[key]) << key; }
      }
    }
  }
  if (M.contains("Banners")) {
    checked.insert("Banners");
    ASSERT_EQ(D["Banners"].size(), M["Banners"].size());
    for (std::size_t i = 0; i < M["Banners"].size(); ++i) {
      const json& m = M["Banners"][i];
      const json& d = D["Banners"][i];
      if (m.contains("ID")) { EXPECT_EQ(d["ID"], m["ID"]); }
      // A banner's Name defaults to its Data file's stem.
      EXPECT_EQ(d["Name"], Cp(m.value("Name", BaseName(m["Data"]))));
      EXPECT_EQ(d["URL"], Cp(m.value("URL", "")));
      // EventID defaults to 0, and the banner's script always runs that same command.
      EXPECT_EQ(d["EventID"], m.contains("EventID") ? CommandID(m["EventID"]) : 0);
      EXPECT_EQ(d["Script"]["ID"], d["EventID"]);
      // Interval defaults to 5000.
      EXPECT_EQ(d["Interval"], m.value("Interval", 5000));
      EXPECT_EQ(d["Left"], m.value("Left", 0));
      EXPECT_EQ(d["Top"], m.value("Top", 0));
      const std::vector<std::uint8_t> bytes = file(m["Data"]);
      const TImageSize size = ReadImageSize(bytes.data(), bytes.size());
      EXPECT_EQ(d["Width"], size.Width);
      EXPECT_EQ(d["Height"], size.Height);
      const TImageFormat format = DetectImageFormat(bytes.data(), bytes.size());
      // A BMP is recorded as tdBMP and anything else as tdJPG.
      EXPECT_EQ(d["TypeData"], format == TImageFormat::ifBmp ? "tdBMP" : "tdJPG");
      // A PNG is not stored as given, so only its size is compared for it.
      if (format != TImageFormat::ifPng) block(d["Data"], bytes);
    }
  }
  if (M.contains("BannerContainers")) {
    checked.insert("BannerContainers");
    ASSERT_EQ(D["BannerContainers"].size(), M["BannerContainers"].size());
    for (std::size_t i = 0; i < M["BannerContainers"].size(); ++i) {
      const json& m = M["BannerContainers"][i];
      const json& d = D["BannerContainers"][i];
      if (m.contains("ID")) { EXPECT_EQ(d["ID"], m["ID"]); }
      EXPECT_EQ(d["Name"], Cp(m.value("Name", "")));
      // SkinID, Left and Top default to 0, and the Banners list must match exactly.
      for (const char* key : {"SkinID", "Left", "Top"}) EXPECT_EQ(d[key], m.value(key, 0)) << key;
      EXPECT_EQ(d["Banners"], m.value("Banners", json::array()));
    }
  }

  // Each animation is compared item for item by ExpectAnimation.
  for (const char* key : {"Splash2", "About2", "Icon2"}) {
    if (!M.contains(key)) continue;
    checked.insert(key);
    ExpectAnimation(M[key], D[key], Folder, key);
  }

  // Any manifest key not recorded in checked fails the test, naming the key.
  for (const auto& [key, value] : M.items()) EXPECT_TRUE(checked.count(key)) << "the test does not compare " << key;
}

json ParseManifest(const std::string& Folder) { return json::parse(ReadText(Folder + "/project.json"), nullptr, true, true); }

// Packs Folder and compares the dump with its manifest; returns the packed file.
std::string PackAndCompare(const std::string& Folder, const TTempDir& Out) {
  // The packed file always goes to game.prj in Out, so two calls with the same Out overwrite each
  // other.
  const std::string prj = Out / "game.prj";
  const ToolRun r = Tool("pack " + Q(Folder) + " -o " + Q(prj));
  EXPECT_EQ(r.Status, 0) << r.Err;
  // A failed pack is reported by the EXPECT above and then shows up as a dump failure.
  ExpectDumpMatches(ParseManifest(Folder), Dump(prj), Folder);
  return prj;
}

// A copy of the default game's folder with small pictures and sounds of our own, for builds that
// have not made the games.
std::string SmallDefaultGame(const TTempDir& Dir) {
  // Only the manifest is copied from the source tree; every file it names is generated below.
  const std::string folder = Dir / "default";
  fs::create_directories(folder);
  fs::copy_file(std::string(TESSELLON_SOURCE_DIR) + "/games/default/project.json", folder + "/project.json");
  const json m = ParseManifest(folder);
  int seed = 0;
  // Each picture becomes a 160 x 120 JPEG at quality 80, with its own seed so no two are alike.
  for (const json& p : m["Pictures"]) WriteBytes(folder + "/" + p["File"].get<std::string>(), EncodeJpeg(Gradient(160, 120, ++seed), 80));
  for (const json& s : m["Sounds"]) {
    const std::string name = s["File"];
    // Only the exact extension ".mid" gets MIDI bytes; every other sound gets the WAV.
    WriteBytes(folder + "/" + name, fs::path(name).extension() == ".mid" ? Midi() : Wav());
  }
  // The icon holds a 16 x 16 and a 32 x 32 image.
  WriteBytes(folder + "/" + m["Icon"].get<std::string>(), EncodeIcon({Gradient(16, 16, 1), Gradient(32, 32, 2)}));
  return folder;
}

}  // namespace

TEST(Pack, DefaultGameReadsBackAsItsManifestSays) {
  TTempDir dir;
  const std::string built = std::string(TESSELLON_BINARY_DIR) + "/games/default";
  // The built folder is used only when both its manifest and its icon exist; otherwise a small
  // copy is made in dir.
  const std::string folder = fs::exists(built + "/project.json") && fs::exists(built + "/tessellon.ico") ? built : SmallDefaultGame(dir);
  const std::string prj = PackAndCompare(folder, dir);

  // What the game needs from it, beyond matching the manifest.
  const json d = Dump(prj);
  // The default game's title and its first win-script command are fixed values the test requires.
  EXPECT_EQ(d["Title"], "Tessellon");
  EXPECT_EQ(d["WinScript"]["Scripts"][0]["ID"], 18);
  std::set<int> commands;
  // Collects every script ID in the menu tree, depth first through Children.
  std::function<void(const json&)> walk = [&](const json& list) {
    for (const json& e : list) {
      commands.insert(e["Script"]["ID"].get<int>());
      walk(e["Children"]);
    }
  };
  walk(d["Menus"]);
  // Each of these command IDs must be reachable from some menu entry.
  for (const int c : {15, 1, 2, 23, 6, 27, 28, 10, 7, 24, 25, 26, 8, 21, 22, 12, 4, 5, 3}) EXPECT_TRUE(commands.count(c)) << c;
  // The same seven groups that kGroups names, each holding exactly one sound.
  for (const std::size_t group : {0u, 3u, 5u, 6u, 7u, 8u, 9u}) EXPECT_EQ(d["IdGroups"][group]["Values"].size(), 1u) << group;
  // The packed project must carry at least one template and some edge lists.
  EXPECT_GE(d["TemplateLibrary"]["TemplateCount"], 1);
  EXPECT_FALSE(d["EdgeLists"].empty());

  // Packing the same folder again gives the same bytes: fresh identifiers follow the manifest.
  const std::string again = dir / "again.prj";
  // A second pack of the same folder must give identical bytes. This holds only if the IDs pack
  // assigns depend on the manifest alone.
  ASSERT_EQ(Tool("pack " + Q(folder) + " -o " + Q(again)).Status, 0);
  EXPECT_EQ(ReadBytes(again), ReadBytes(prj));
}

// The other games the build packs read back as their manifests say, and every place a manifest
// puts on a skin (play area, buttons, clocks, banner boxes) lies on the window: the skin's picture
// is drawn for those places, and a place off its outline would be cut away.
TEST(Pack, BuiltGamesReadBackAndFitTheirSkins) {
  const std::string built = std::string(TESSELLON_BINARY_DIR) + "/games/";
  int checked = 0;
  // Each game is checked only once the build has written its .prj.
  for (const std::string game : {"showcase", "fullscreen"}) {
    SCOPED_TRACE(game);
    // The folder is complete once the build has packed it.
    if (!fs::exists(built + game + ".prj")) continue;
    ++checked;
    TTempDir dir;
    const std::string folder = built + game;
    PackAndCompare(folder, dir);
    const json m = ParseManifest(folder);
    for (const json& skin : m.value("Skins", json::array())) {
      const auto bytes = ReadBytes(folder + "/" + skin["Image"].get<std::string>());
      // The skin picture is decoded whatever its format, so its pixels can be read.
      const Bitmap32 image = LoadImageAuto(bytes.data(), bytes.size());
      // Checks that a rectangle has positive size, lies wholly inside the skin picture, and has no
      // pixel whose colour bits (alpha masked off) are all zero. Such black pixels count as cut
      // away.
      auto onWindow = [&](int Left, int Top, int Width, int Height, const std::string& What) {
        SCOPED_TRACE(What);
        ASSERT_GT(Width, 0);
        ASSERT_GT(Height, 0);
        ASSERT_TRUE(Left >= 0 && Top >= 0 && Left + Width <= image.Width() && Top + Height <= image.Height());
        for (int y = Top; y < Top + Height; ++y)
          for (int x = Left; x < Left + Width; ++x)
            ASSERT_NE(image.Pixel(x, y) & 0x00FFFFFFu, 0u) << "cut away at " << x << "," << y;
      };
      // The play area of each skin.
      onWindow(skin["AreaLeft"], skin["AreaTop"], skin["AreaWidth"], skin["AreaHeight"], "the play area");
      for (const json& button : m["SkinButtons"]) {
        // Only buttons listed in this skin's ButtonIDs are checked, each at its Left and Top with
        // its own image's size.
        if (!std::count(skin["ButtonIDs"].begin(), skin["ButtonIDs"].end(), button["ID"])) continue;
        const auto picture = ReadBytes(folder + "/" + button["Image"].get<std::string>());
        const TImageSize size = ReadImageSize(picture.data(), picture.size());
        onWindow(button["Left"], button["Top"], size.Width, size.Height, "button " + button["Image"].get<std::string>());
      }
      for (const json& clock : m.value("TimeDisplays", json::array()))
        if (clock["SkinID"] == skin["ID"]) onWindow(clock["Left"], clock["Top"], clock["Width"], clock["Height"], "a clock");
      for (const json& box : m.value("BannerContainers", json::array())) {
        if (box["SkinID"] != skin["ID"]) continue;
        // Every banner in a box is drawn at the box's Left and Top, so each banner's image size
        // must fit there.
        for (const json& id : box["Banners"])
          for (const json& banner : m["Banners"])
            if (banner["ID"] == id) {
              const auto picture = ReadBytes(folder + "/" + banner["Data"].get<std::string>());
              const TImageSize size = ReadImageSize(picture.data(), picture.size());
              onWindow(box["Left"], box["Top"], size.Width, size.Height, "banner " + banner["Data"].get<std::string>());
            }
      }
    }
  }
  // The test is skipped, not passed, when neither game has been packed.
  if (checked == 0) GTEST_SKIP() << "the build has not packed the games";
}

TEST(Pack, EveryKeyReadsBackAsTheManifestSays) {
  TTempDir dir;
  const std::string folder = dir / "all";
  fs::create_directories(folder + "/art");
  // One source file per format and use, with distinct seeds so every stored block has its own CRC.
  WriteBytes(folder + "/art/one.jpg", EncodeJpeg(Gradient(200, 150, 1), 85));
  WriteBytes(folder + "/art/two.png", EncodePng(Gradient(120, 90, 2)));
  WriteBytes(folder + "/art/three.bmp", EncodeBmp(Gradient(100, 100, 3), TBmpFormat::bf24));
  WriteBytes(folder + "/art/wall.bmp", EncodeBmp(Gradient(64, 64, 4), TBmpFormat::bf24));
  // Quality left at the encoder's default.
  WriteBytes(folder + "/art/wall2.jpg", EncodeJpeg(Gradient(64, 48, 5)));
  WriteBytes(folder + "/skin.png", EncodePng(Gradient(300, 240, 6)));
  WriteBytes(folder + "/skin.bmp", EncodeBmp(Gradient(200, 200, 7), TBmpFormat::bf24));
  WriteBytes(folder + "/b1.png", EncodePng(Gradient(40, 20, 1)));
  WriteBytes(folder + "/b1up.png", EncodePng(Gradient(40, 20, 2)));
  // BMP format left at the encoder's default.
  WriteBytes(folder + "/b1down.bmp", EncodeBmp(Gradient(40, 20, 3)));
  WriteBytes(folder + "/b1extra.jpg", EncodeJpeg(Gradient(40, 20, 4)));
  WriteBytes(folder + "/b2.png", EncodePng(Gradient(30, 30, 5)));
  WriteBytes(folder + "/banner.jpg", EncodeJpeg(Gradient(120, 30, 1)));
  WriteBytes(folder + "/banner.bmp", EncodeBmp(Gradient(100, 40, 2), TBmpFormat::bf24));
  WriteBytes(folder + "/banner.png", EncodePng(Gradient(90, 30, 3)));
  WriteBytes(folder + "/a.wav", Wav());
  WriteBytes(folder + "/b.midi", Midi());
  WriteBytes(folder + "/c.mp3", Mp3());
  WriteBytes(folder + "/d.wav", Wav());
  // The icon holds a 16 x 16 and a 256 x 256 image.
  WriteBytes(folder + "/game.ico", EncodeIcon({Gradient(16, 16, 1), Gradient(256, 256, 2)}));
  // Writes a theme file with the tool's own theme command, for ThemeBitmaps to name.
  ASSERT_EQ(Tool("theme -o " + Q(folder + "/theme.bin")).Status, 0);
  WriteText(folder + "/project.json", R"({
    /* every key a manifest takes */
    "Name": "AllKeys", "Tag": 7, "Title": "Every Kéy – €", "Icon": "game.ico",
    "Options": ["NoHighScores", "DragModeOff", "GuideVisible"],
    "EdgeShade": 5, "PreviewSize": 6, "GuideMode": 1, "GuideAlpha": 128, "GuideColor": "#102030",
    "HighScoreFile": "AllKeys.dat", "ThemeBitmaps": "theme.bin",
    "Language": ["quit=Really quit?", "title=Ünïcode"],
    "DefaultWallpaperMode": 1,
    "Pictures": [
      {"File": "art/one.jpg", "Name": "One", "ID": 12, "PiecesMin": 0, "PiecesMax": 24, "Prepare": true},
      {"File": "art/wall.bmp", "Kind": "Wallpaper", "ID": 131072, "Mode": 2},
      {"File": "art/two.png"},
      {"File": "art/wall2.jpg", "Kind": "Wallpaper"},
      {"File": "art/three.bmp", "Kind": "Puzzle", "PiecesMin": 51, "PiecesMax": 100}
    ],
    "WallpaperIndex": 3,
    "PictureOrder": 2, "TimeLimited": 1, "TimeLimit": 90, "PiecesMin": 25, "PiecesMax": 50, "PrepareGame": true,
    "Sounds": [
      {"File": "a.wav", "Role": ["PickUp", "Turn"]},
      {"File": "b.midi", "Name": "Tune", "ID": 512, "Role": "Music"},
      {"File": "c.mp3", "Role": "Win"},
      {"File": "d.wav", "ID": 9}
    ],
    "Menus": [
      {"ID": 77, "Caption": "&Game", "Visible": false, "Children": [
        {"Name": "New", "Script": {"ID": "NewGame"}},
        "-",
        {"Caption": "&Page", "Script": {"ID": 13, "Parameters": ["page.html", 640, {"Kind": 9, "Data": "00ff"}]},
         "Children": [{"Caption": "Deep", "Script": 14}]}
      ]},
      {"Caption": "Ctx", "Placement": 1, "Script": "Pause"},
      "-",
      {"Caption": "Ctx2", "Placement": 1}
    ],
    "WindowStyle": 19, "PlayAreaLeft": 1, "PlayAreaTop": 2, "PlayAreaWidth": 300, "PlayAreaHeight": 200,
    "SkinButtons": [
      {"ID": 5, "Left": 10, "Top": 220, "Image": "b1.png", "UpImage": "b1up.png", "DownImage": "b1down.bmp",
       "ExtraImage": "b1extra.jpg", "Command": "NewGame"},
      {"Left": 60, "Top": 220, "Image": "b2.png", "Command": 3}
    ],
    "SkinButtonActions": [{"ID": 44, "ButtonID": 5, "Script": {"ID": "PlayPicture", "Parameters": [2]}}],
    "Skins": [
      {"ID": 100, "Image": "skin.png", "ButtonIDs": [5], "AreaLeft": 10, "AreaTop": 10, "AreaWidth": 280, "AreaHeight": 200},
      {"Kind": 15, "Image": "skin.bmp"}
    ],
    "SkinIndex": 1,
    "TimeDisplays": [
      {"ID": 3, "SkinID": 100, "Left": 5, "Top": 6, "Width": 90, "Height": 20, "UseBackground": true, "Color": 255,
       "Font": {"Name": "Sans", "Color": "#FFFFFF", "Height": -12, "Size": 9, "Style": 3}},
      {"SkinID": 100}
    ],
    "SoundEnabled": false, "WindowPosition": 2, "FixedShapes": false, "NoRotation": true, "PieceOption": 3,
    "OutlineMode": 1,
    "Banners": [
      {"ID": 10, "Name": "Web", "Data": "banner.jpg", "Left": 1, "Top": 2, "EventID": "OpenDocumentHidden",
       "Interval": 3000, "URL": "https://example.org"},
      {"Data": "banner.bmp", "EventID": 15},
      {"ID": 12, "Data": "banner.png"}
    ],
    "BannerContainers": [
      {"ID": 1, "Name": "Box", "SkinID": 100, "Left": 3, "Top": 4, "Banners": [10, 12]},
      {"Banners": [12]}
    ],
    "ActionGroups": [{"Caption": "Group", "Actions": [{"Caption": "A1", "Scripts": ["Help", {"ID": 17, "Parameters": ["x"]}]}]}],
    "StartScript": {"Caption": "Start", "Scripts": ["Sound"]},
    "ExitScript": {"Scripts": [{"ID": "ShowPage", "Parameters": ["bye.html"]}]},
    "WinScript": {"Caption": "Won", "Scripts": ["AskPlayAgain", "HighScores"]},
    "HighScoreEntry": {"HighScorePageEnabled": true, "ShowHighScoresAfterEntry": 1, "HighScorePage": "entry.html",
                       "HighScorePageWidth": 400, "HighScorePageHeight": 300},
    "Splash2": {"Width": 120, "Height": 90, "Items": [
      {"Kind": "Bitmap", "ObjectID": 1, "File": "art/two.png"},
      {"Kind": "Shape", "ObjectID": 2, "Points": [[0, 0], [120, 0], [60.5, 89.25]], "FillID": 1, "Alpha": 200},
      {"Kind": "Shape", "ObjectID": 3, "Points": [[10, 10], [20, 10], [20, 20], [10, 20]], "FillColor": "#C08040"},
      {"Kind": "Shape", "ObjectID": 4, "Points": [[-5, -5], [5, -5], [0, 5]], "FillColor": "#10203080", "Alpha": 12},
      {"Kind": "PlaceObject", "Depth": 0, "SourceObjectID": 2},
      {"Kind": "ShowFrame"},
      {"Kind": "PlaceObject", "Depth": 255, "SourceObjectID": 3},
      "ShowFrame"
    ]},
    "About2": {"Width": 1, "Height": 1, "Items": []},
    "Icon2": {"Width": 32, "Height": 32, "Items": [
      {"Kind": "Shape", "ObjectID": 7, "Points": [[0, 0], [32, 0], [0, 32]], "FillColor": "#00000000"},
      {"Kind": "PlaceObject", "Depth": 1, "SourceObjectID": 7}, "ShowFrame"]}
  })");
  // PackAndCompare checks every key the manifest sets; the checks below cover what it does not.
  const std::string prj = PackAndCompare(folder, dir);
  const json d = Dump(prj);
  // Prepare and PrepareGame make piece layouts at pack time.
  EXPECT_EQ(d["PreparedLayouts"].size(), 1u);
  // PrepareGame: true must leave a saved layout with at least one column.
  EXPECT_GT(d["SavedColumns"], 0);
  // The banner with command 11 carries its address as the parameter.
  EXPECT_EQ(d["Banners"][0]["Script"]["Parameters"][0]["Data"], Hex("https://example.org"));
}

TEST(Pack, BadManifestsFailWithOneMessageAndNoFile) {
  // One bad manifest and a fixed piece of text its error must contain. Most messages start with
  // the key's path, such as "Pictures[2].File"; some stop after that path, where the rest depends
  // on the file.
  struct Case {
    const char* Manifest;
    const char* Message;  // what the message must name
  };
  // The same file named twice is accepted, as the first case shows: its error is at index 2 (the
  // missing file), not at index 1.
  const Case cases[] = {
      {R"({"Titel": "x"})", "Titel: unknown key"},
      {R"({"Title": 5})", "Title: must be a string"},
      {R"({"Title": "Ω"})", "Title: holds a character"},
      {R"({"EdgeShade": 8})", "EdgeShade: 8 is out of range"},
      {R"({"PiecesMin": 60, "PiecesMax": 50})", "PiecesMin: is larger than PiecesMax"},
      {R"({"TimeLimited": true})", "TimeLimit: a TimeLimited game needs"},
      {R"({"WindowStyle": 17})", "WindowStyle: 17 is not a window style (0, 15, 19, 20, 21, 49 or 50)"},
      {R"({"Options": ["Fast"]})", "Options[0]: unknown option"},
      {R"({"Pictures": [{"File": "p.jpg"}, {"File": "p.jpg"}, {"File": "missing.jpg"}]})", "Pictures[2].File: file not found"},
      {R"({"Pictures": [{"File": "bad.jpg"}]})", "Pictures[0].File: "},
      {R"({"Pictures": [{"File": "s.wav"}]})", "Pictures[0].File: "},
      {R"({"Pictures": [{"File": "p.jpg", "Mode": 1}]})", "Pictures[0].Mode: only a wallpaper"},
      {R"({"Pictures": [{"File": "p.jpg", "ID": 70000}]})", "Pictures[0].ID: a puzzle picture's ID"},
      {R"({"Pictures": [{"File": "p.jpg", "ID": 3}, {"File": "p.jpg", "ID": 3}]})", "Pictures[1].ID: 3 is given twice"},
      {R"({"Pictures": [{"File": "p.jpg", "Kind": "Wallpaper", "ID": 65537}]})", "Pictures[0].ID: a wallpaper's ID"},
      {R"({"Pictures": [{"File": "p.jpg"}], "WallpaperIndex": 0})", "WallpaperIndex: 0 is not the index of a wallpaper"},
      {R"({"Pictures": [{"Name": "x"}]})", "Pictures[0]: a picture needs a File"},
      {R"({"Pictures": {"File": "p.jpg"}})", "Pictures: must be an array"},
      {R"({"Sounds": [{"File": "s.ogg"}]})", "Sounds[0].File: "},
      {R"({"Sounds": [{"File": "p.wav"}]})", "Sounds[0].File: "},
      {R"({"Sounds": [{"File": "s.wav", "Role": "Music"}, {"File": "s.wav", "Role": "Music"}]})", "Sounds[1].Role: role Music"},
      {R"({"Sounds": [{"File": "s.wav", "Role": "Boom"}]})", "Sounds[0].Role: unknown role \"Boom\" (Music, PickUp, Turn, Join, Preview, TimeOut or Win)"},
      {R"({"Icon": "p.jpg"})", "Icon: "},
      {R"({"ThemeBitmaps": "p.jpg"})", "ThemeBitmaps: "},
      {R"({"Menus": [{"Caption": "G", "Children": [{"Caption": "x", "Script": "Jump"}]}]})", "Menus[0].Children[0].Script: unknown command"},
      {R"({"Menus": [{"Caption": "G", "Children": [{"Caption": "x", "Placement": 1}]}]})", "Menus[0].Children[0].Placement: must equal"},
      {R"({"Menus": [{"Visible": true}]})", "Menus[0]: a menu entry needs"},
      {R"({"Menus": [{"Caption": "x", "Script": 29}]})", "Menus[0].Script: 29 is out of range"},
      {R"({"WinScript": {"Scripts": [{"ID": 18, "Parameters": [1.5]}]}})", "WinScript.Scripts[0].Parameters[0]: must be"},
      {R"({"Language": ["no equals sign"]})", "Language[0]: must be one line"},
      {R"({"HighScoreFile": "../scores.dat"})", "HighScoreFile: must be a plain file name"},
      {R"({"SkinButtons": [{"Image": "p.jpg", "UpImage": "q.png"}]})", "SkinButtons[0].UpImage: must be as large"},
      {R"({"Skins": [{"ButtonIDs": [4]}]})", "Skins[0].ButtonIDs[0]: no skin button has the ID 4"},
      {R"({"Skins": [{"Image": "p.jpg", "AreaWidth": 500}]})", "Skins[0]: the play area reaches outside"},
      {R"({"WindowStyle": 19})", "WindowStyle: the skinned window style 19 needs"},
      {R"({"TimeDisplays": [{"SkinID": 9}]})", "TimeDisplays[0].SkinID: no skin has the ID 9"},
      {R"({"Banners": [{"Data": "p.jpg", "ID": 1}], "BannerContainers": [{"Banners": [2]}]})", "BannerContainers[0].Banners[0]: no banner"},
      {R"({"SkinButtonActions": [{"ButtonID": 3}]})", "SkinButtonActions[0].ButtonID: no skin button"},
      {R"({"TimeDisplays": [{"SkinID": 1, "Font": {"Style": 16}}], "Skins": [{"ID": 1}]})", "TimeDisplays[0].Font.Style: 16 is out of range"},
      {R"({"GuideColor": "red"})", "GuideColor: must be \"#RRGGBB\""},
      {R"({"Splash2": {"Width": 10, "Items": []}})", "Splash2: an animation needs its Width and Height"},
      {R"({"About2": {"Width": 0, "Height": 10}})", "About2.Width: 0 is out of range (1 to 4096)"},
      {R"({"Splash2": {"Width": 10, "Height": 10, "Items": [{"Kind": "Sprite"}]}})",
       "Splash2.Items[0].Kind: unknown item kind \"Sprite\" (Bitmap, Shape, PlaceObject or ShowFrame)"},
      {R"({"Splash2": {"Width": 10, "Height": 10, "Items": [{"ObjectID": 1}]}})", "Splash2.Items[0]: an item needs a Kind"},
      {R"({"Splash2": {"Width": 10, "Height": 10, "Items": ["Frame"]}})", "Splash2.Items[0]: an item given as a string"},
      {R"({"Splash2": {"Width": 10, "Height": 10, "Items": [{"Kind": "Shape", "ObjectID": 1, "Points": [[0, 0], [5, 5]]}]}})",
       "Splash2.Items[0].Points: a shape needs at least 3 points"},
      {R"({"Splash2": {"Width": 10, "Height": 10, "Items": [{"Kind": "Shape", "ObjectID": 1, "Points": [[0, 0], [5, 5], [7]]}]}})",
       "Splash2.Items[0].Points[2]: must be a point"},
      {R"({"Splash2": {"Width": 10, "Height": 10, "Items": [{"Kind": "Shape", "ObjectID": 1, "Points": [[0, 0], [5, 5], [40000, 0]]}]}})",
       "Splash2.Items[0].Points[2]: is out of range"},
      {R"({"Splash2": {"Width": 10, "Height": 10, "Items": [{"Kind": "Shape", "ObjectID": 1, "FillColor": "#12345", "Points": [[0, 0], [5, 5], [0, 5]]}]}})",
       "Splash2.Items[0].FillColor: must be \"#RRGGBB\" or \"#RRGGBBAA\""},
      {R"({"Splash2": {"Width": 10, "Height": 10, "Items": [{"Kind": "Shape", "ObjectID": 1, "FillID": 9, "Points": [[0, 0], [5, 5], [0, 5]]}]}})",
       "Splash2.Items[0].FillID: no bitmap of this animation has the ObjectID 9"},
      {R"({"Splash2": {"Width": 10, "Height": 10, "Items": [{"Kind": "Shape", "ObjectID": 1, "Alpha": 256, "Points": [[0, 0], [5, 5], [0, 5]]}]}})",
       "Splash2.Items[0].Alpha: 256 is out of range"},
      {R"({"Splash2": {"Width": 10, "Height": 10, "Items": [{"Kind": "PlaceObject", "Depth": 256, "SourceObjectID": 1}]}})",
       "Splash2.Items[0].Depth: 256 is out of range (0 to 255)"},
      {R"({"Splash2": {"Width": 10, "Height": 10, "Items": [{"Kind": "PlaceObject", "Depth": -1, "SourceObjectID": 1}]}})",
       "Splash2.Items[0].Depth: -1 is out of range (0 to 255)"},
      {R"({"Splash2": {"Width": 10, "Height": 10, "Items": [{"Kind": "PlaceObject", "Depth": 1, "SourceObjectID": 4}, "ShowFrame"]}})",
       "Splash2.Items[0].SourceObjectID: no shape of this animation has the ObjectID 4"},
      {R"({"Splash2": {"Width": 10, "Height": 10, "Items": [{"Kind": "Bitmap", "ObjectID": 1, "File": "missing.png"}]}})",
       "Splash2.Items[0].File: file not found"},
      {R"({"Splash2": {"Width": 10, "Height": 10, "Items": [{"Kind": "Bitmap", "ObjectID": 1, "File": "s.wav"}]}})",
       "Splash2.Items[0].File: "},
      {R"({"Icon2": {"Width": 10, "Height": 10, "Items": [{"Kind": "Bitmap", "ObjectID": 1, "File": "q.png"}, {"Kind": "Bitmap", "ObjectID": 1, "File": "q.png"}]}})",
       "Icon2.Items[1].ObjectID: 1 is given twice"},
      {R"({"Splash2": {"Width": 10, "Height": 10, "Items": [{"Kind": "Bitmap", "ObjectID": 1, "File": "q.png"}]}})",
       "Splash2.Items: has no ShowFrame"},
      {R"({"Splash2": {"Width": 10, "Height": 10, "Items": [{"Kind": "ShowFrame", "Depth": 1}]}})",
       "Splash2.Items[0].Depth: unknown key"},
      {R"({"Title": "x",})", "not valid JSON"},
      {R"([1, 2])", "(top level): must be an object"},
  };
  TTempDir dir;
  const std::string folder = dir / "bad";
  fs::create_directories(folder);
  WriteBytes(folder + "/p.jpg", EncodeJpeg(Gradient(64, 48, 1)));
  WriteBytes(folder + "/q.png", EncodePng(Gradient(10, 10, 1)));
  // bad.jpg is a valid JPEG cut in half, so it starts right but does not decode.
  std::vector<std::uint8_t> cut = EncodeJpeg(Gradient(64, 48, 1));
  cut.resize(cut.size() / 2);
  WriteBytes(folder + "/bad.jpg", cut);
  WriteBytes(folder + "/s.wav", Wav());
  // s.ogg holds WAV bytes under an extension the packer refuses.
  WriteBytes(folder + "/s.ogg", Wav());
  // p.wav holds JPEG bytes, so its name and its content disagree.
  WriteBytes(folder + "/p.wav", EncodeJpeg(Gradient(8, 8, 1)));
  // The output goes to a folder of its own, so "no file left" can be tested as that folder being
  // empty.
  const std::string out = dir / "out/game.prj";
  fs::create_directories(dir / "out");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Manifest);
    WriteText(folder + "/project.json", c.Manifest);
    const ToolRun r = Tool("pack " + Q(folder) + " -o " + Q(out));
    // The status must be exactly 1, not just non-zero.
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    // Exactly one newline on standard error means exactly one message line.
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    // Nothing may be written to the output folder, not even part of a file.
    EXPECT_TRUE(fs::is_empty(dir / "out")) << "a file was left behind";
  }

  // A folder without a manifest, and a missing template library, name what is missing.
  fs::remove(folder + "/project.json");
  ToolRun r = Tool("pack " + Q(folder) + " -o " + Q(out));
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("project.json"), std::string::npos) << r.Err;
  // An empty object is a valid manifest, so the missing library is the only error left.
  WriteText(folder + "/project.json", "{}");
  r = Tool("pack " + Q(folder) + " -o " + Q(out) + " --library " + Q(dir / "none.vnpz"));
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("none.vnpz"), std::string::npos) << r.Err;
  EXPECT_TRUE(fs::is_empty(dir / "out"));
}

// The game reads the packed animation back item for item: the bitmap with its alpha, the outlines
// in 16.16 fixed point, and it draws what the manifest describes.
TEST(Pack, AnimationLoadsBackAndDraws) {
  TTempDir dir;
  const std::string folder = dir / "anim";
  fs::create_directories(folder);
  // A 4 x 4 tile whose alpha alternates 255 and 64 in a checkerboard, with blue rising with x.
  Bitmap32 tile(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) tile.SetPixel(x, y, Color32(200, 100, std::uint8_t(x * 60), (x + y) % 2 ? 255 : 64));
  WriteBytes(folder + "/tile.png", EncodePng(tile));
  // Shape 6 is filled with bitmap 5 and covers the left half. Shape 7 is a solid colour at alpha
  // 128 on the right, and one of its corners sits at x = 20.5. Shape 7 is placed first, at depth
  // 3; shape 6 second, at depth 2.
  WriteText(folder + "/project.json", R"({"Splash2": {"Width": 40, "Height": 30, "Items": [
    {"Kind": "Bitmap", "ObjectID": 5, "File": "tile.png"},
    {"Kind": "Shape", "ObjectID": 6, "Points": [[0, 0], [20, 0], [20, 30], [0, 30]], "FillID": 5},
    {"Kind": "Shape", "ObjectID": 7, "Points": [[20, 0], [40, 0], [40, 30], [20.5, 30]], "FillColor": "#336699", "Alpha": 128},
    {"Kind": "PlaceObject", "Depth": 3, "SourceObjectID": 7},
    {"Kind": "PlaceObject", "Depth": 2, "SourceObjectID": 6},
    "ShowFrame"]}})");
  const std::string prj = dir / "anim.prj";
  const ToolRun r = Tool("pack " + Q(folder) + " -o " + Q(prj));
  ASSERT_EQ(r.Status, 0) << r.Err;

  // Loads the packed file with the game's own reader, not with dump.
  TJigsawProject2 p;
  p.LoadFromFile(prj);
  // Animations the manifest does not give come back empty.
  EXPECT_EQ(p.About2().Items().Count(), 0);
  EXPECT_EQ(p.Icon2().Items().Count(), 0);
  TVnBGVClass& doc = p.Splash2();
  EXPECT_EQ(doc.Width, 40);
  EXPECT_EQ(doc.Height, 30);
  // Six items, kept in manifest order.
  ASSERT_EQ(doc.Items().Count(), 6);
  const auto* bitmap = dynamic_cast<const TVnBGVBitmapItem*>(doc.Items().Items(0));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->ObjectID, 5);
  // PNG is lossless, so every pixel, alpha included, must come back equal.
  EXPECT_TRUE(bitmap->Image == tile);
  const auto* pattern = dynamic_cast<const TVnBGVShape*>(doc.Items().Items(1));
  const auto* solid = dynamic_cast<const TVnBGVShape*>(doc.Items().Items(2));
  ASSERT_TRUE(pattern && solid);
  EXPECT_EQ(pattern->FillID, 5);
  // A bitmap-filled shape without Alpha is opaque.
  EXPECT_EQ(pattern->Alpha, 255);
  EXPECT_EQ(solid->FillID, -1);
  // The colour keeps Alpha 128 (0x80) in its top byte above 0x336699.
  EXPECT_EQ(solid->FillColor, 0x80336699u);
  EXPECT_EQ(solid->Alpha, 128);
  // 20.5 in 16.16 fixed point is 20 x 65536 + 32768.
  EXPECT_EQ(solid->Polygon[3], (TFixedPoint{20 * 65536 + 32768, 30 * 65536}));
  // Item 3 is the first PlaceObject as written (depth 3, object 7); items stay in manifest order,
  // not depth order.
  const auto* place = dynamic_cast<const TVnBGVPlaceObject*>(doc.Items().Items(3));
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->Depth, 3);
  EXPECT_EQ(place->SourceObjectID, 7);
  EXPECT_NE(dynamic_cast<const TVnBGVShowFrame*>(doc.Items().Items(5)), nullptr);

  // The player draws the document on the canvas it is given; the canvas starts empty, and the
  // player sizes it to the document's width, as the ASSERT shows.
  TVnBGVPlayer player;
  Bitmap32 canvas;
  player.SetCanvas(&canvas);
  player.SetDocument(&doc);
  player.Play();
  ASSERT_EQ(canvas.Width(), 40);
  // Left: the tile repeated, its opaque pixels as they are; right: the colour at half opacity.
  EXPECT_EQ(canvas.Pixel(5, 0), tile.Pixel(1, 0));
  EXPECT_EQ(canvas.Pixel(13, 2), tile.Pixel(1, 2));
  // (30, 15) lies inside the right-hand shape, which keeps its half opacity and its colour.
  EXPECT_EQ(AlphaComponent(canvas.Pixel(30, 15)), 128);
  EXPECT_EQ(canvas.Pixel(30, 15) & 0xFFFFFFu, 0x336699u);
}

TEST(Pack, CameraPicturesComeOutUprightAndTransparencyOverGrey) {
  // Stored 60 x 40 with a red block in its top-left corner: where the block ends up tells the turn.
  Bitmap32 stored(60, 40);
  // A red block 20 wide and 14 high in the top-left corner, with the rest another colour.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) stored.SetPixel(x, y, x < 20 && y < 14 ? 0xFFFF0000 : 0xFF2040A0);
  struct TCase {
    int Orientation;
    int W, H;
    int RedX, RedY;  // a point inside the red block as seen upright
  };
  // The orientations used are 1 (none), 3 (half turn), and 6 and 8 (quarter turns, which swap
  // width and height). For orientation 3 the block ends up bottom-right, so (54, 34) must be red.
  const TCase cases[] = {{1, 60, 40, 5, 5}, {3, 60, 40, 54, 34}, {6, 40, 60, 34, 5}, {8, 40, 60, 5, 54}};
  TTempDir dir;
  json pictures = json::array();
  for (const TCase& c : cases) {
    const std::string name = "camera-" + std::to_string(c.Orientation) + ".jpg";
    // CameraJpeg writes the stored pixels together with the orientation tag.
    WriteBytes(dir / name, codectest::CameraJpeg(stored, c.Orientation));
    // Confirms the tag itself was written, before the packer is tested.
    EXPECT_EQ(ReadJpegOrientation(ReadBytes(dir / name).data(), ReadBytes(dir / name).size()), c.Orientation);
    // Every picture takes the project range 25 to 50.
    pictures.push_back({{"File", name}, {"PiecesMin", 25}, {"PiecesMax", 50}});
  }
  // The left 25 columns of a 50 x 30 gradient are made fully transparent (value 0).
  Bitmap32 clear = Gradient(50, 30, 1);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 25; ++x) clear.SetPixel(x, y, 0);
  WriteBytes(dir / "clear.png", EncodePng(clear));
  pictures.push_back({{"File", "clear.png"}, {"PiecesMin", 25}, {"PiecesMax", 50}});
  WriteText(dir / "project.json", json{{"PiecesMin", 25}, {"PiecesMax", 50}, {"Pictures", pictures}}.dump());

  TJigsawProject2 project;
  std::vector<std::string> warnings;
  // Builds the project in memory, without the command line, collecting warnings rather than
  // failing.
  BuildProjectFromFolder(dir.Path(), project, &warnings);
  ASSERT_EQ(project.Pictures.size(), 5u);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Orientation);
    // Rewinds each stored stream before decoding it.
    project.Pictures[i]->Data.SetPosition(0);
    // Camera pictures are stored as JPEG already turned upright, so no orientation is left to
    // apply.
    const Bitmap32 b = LoadJpeg(project.Pictures[i]->Data);
    ASSERT_EQ(b.Width(), cases[i].W);
    ASSERT_EQ(b.Height(), cases[i].H);
    // Red above 200 and blue below 60 at the expected point; the margins allow for JPEG loss.
    EXPECT_GT(RedComponent(b.Pixel(cases[i].RedX, cases[i].RedY)), 200);
    EXPECT_LT(BlueComponent(b.Pixel(cases[i].RedX, cases[i].RedY)), 60);
  }
  // The PNG with transparency is stored as a JPEG too.
  project.Pictures[4]->Data.SetPosition(0);
  const Bitmap32 flat = LoadJpeg(project.Pictures[4]->Data);
  // A transparent pixel comes out with red near 0xC0, within 6 for JPEG loss.
  EXPECT_NEAR(RedComponent(flat.Pixel(10, 15)), 0xC0, 6);  // grey, not black
  // Exactly one warning is expected, naming the PNG by its manifest path.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Pictures[4].File: "), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("clear.png has transparent parts; they are laid over grey"), std::string::npos);
}

TEST(Pack, PieceRangesBetweenBandsOrLevelsAreWarnedAbout) {
  struct TCase {
    int Lo, Hi;
    // Whether the band warning and the high-score level warning are each expected for the range Lo
    // to Hi.
    bool BandWarning, LevelWarning;
  };
  // Both sides of every boundary of the six bands and the four high-score levels.
  const TCase cases[] = {
      {0, 24, false, false},    {0, 25, true, true},     {24, 50, true, true},     {25, 50, false, false},
      {25, 51, true, true},     {50, 100, true, false},  {51, 100, false, false},  {51, 101, true, true},
      {100, 150, true, true},   {101, 150, false, false}, {101, 151, true, false}, {150, 200, true, false},
      {151, 200, false, false}, {200, 500, true, false},  {201, 500, false, false},
  };
  TTempDir dir;
  WriteBytes(dir / "p.jpg", EncodeJpeg(Gradient(40, 30, 2), 90));
  // Each case rebuilds the project from scratch with a fresh warnings list.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Lo) + ".." + std::to_string(c.Hi));
    // The project's range is the picture's: the level goes by the project's range.
    WriteText(dir / "project.json",
              json{{"PiecesMin", c.Lo}, {"PiecesMax", c.Hi}, {"Pictures", {{{"File", "p.jpg"}}}}}.dump());
    TJigsawProject2 project;
    std::vector<std::string> warnings;
    // Warnings do not stop the build; they are only collected.
    BuildProjectFromFolder(dir.Path(), project, &warnings);
    bool band = false, level = false;
    for (const std::string& w : warnings) {
      band = band || w.find("is not one of the six bands") != std::string::npos;
      level = level || w.find("fall in no high-score level") != std::string::npos;
      // Every band warning must name band 0 as the one the game will use.
      if (w.find("six bands") != std::string::npos) {
        EXPECT_NE(w.find("the game will cut it in band 0, \"< 25 pieces\""), std::string::npos) << w;
      }
    }
    EXPECT_EQ(band, c.BandWarning);
    EXPECT_EQ(level, c.LevelWarning);
  }
  // The command line shows them and still writes the project.
  WriteText(dir / "project.json", json{{"PiecesMin", 60}, {"PiecesMax", 120}, {"Pictures", {{{"File", "p.jpg"}}}}}.dump());
  const ToolRun run = Tool("pack " + Q(dir.Path()) + " -o " + Q(dir / "out.prj"));
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Err.find("tessellon-tool pack: warning: "), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "out.prj"));
}

TEST(Fit, ReadsAProjectWithItsOwnLibraryAndPictures) {
  TTempDir dir;
  // The two ranges lie in two different bands, 1 and 4 as the output below shows.
  WriteBytes(dir / "wide.jpg", EncodeJpeg(Gradient(800, 600, 1), 90));
  WriteBytes(dir / "small.jpg", EncodeJpeg(Gradient(400, 300, 2), 90));
  WriteText(dir / "project.json",
            json{{"Pictures",
                  {{{"File", "wide.jpg"}, {"Name", "Wide"}, {"PiecesMin", 25}, {"PiecesMax", 50}},
                   {{"File", "small.jpg"}, {"Name", "Small"}, {"PiecesMin", 151}, {"PiecesMax", 200}}}}}
                .dump());
  const std::string prj = dir / "game.prj";
  ASSERT_EQ(Tool("pack " + Q(dir.Path()) + " -o " + Q(prj)).Status, 0);
  // Each picture in the band the game would cut it in, with the project's library.
  const ToolRun all = Tool("fit --library " + Q(prj));
  ASSERT_EQ(all.Status, 0) << all.Err;
  std::vector<std::string> lines;
  std::istringstream in(all.Out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u) << all.Out;
  // rfind with position 0 is a starts-with test; the text after "set=" depends on the library.
  EXPECT_EQ(lines[0].rfind("picture=\"Wide\" size=800x600 band=1 set=", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("picture=\"Small\" size=400x300 band=4 set=", 0), 0u) << lines[1];
  // The same fit as the full library gives for that size and band.
  const ToolRun one = Tool("fit --project " + Q(prj) + " --size 800x600 --band 1");
  const ToolRun full = Tool("fit --library " + Q(std::string(TESSELLON_BINARY_DIR) + "/all.vnpz") + " --size 800x600 --band 1");
  EXPECT_EQ(one.Out, full.Out);
  // The first picture's set matches the full library's output, less its trailing newline.
  EXPECT_EQ(lines[0].substr(lines[0].find("set=")), full.Out.substr(0, full.Out.size() - 1));
  // A library still needs both, and says so.
  const ToolRun bare = Tool("fit --library " + Q(std::string(TESSELLON_BINARY_DIR) + "/all.vnpz"));
  EXPECT_NE(bare.Status, 0);
  EXPECT_NE(bare.Err.find("--size and --band are needed with a template library"), std::string::npos);
}

TEST(Pack, EmbeddedProjectExtractsAsPacked) {
  TTempDir dir;
  const std::string folder = SmallDefaultGame(dir);
  const std::string prj = dir / "game.prj";
  ASSERT_EQ(Tool("pack " + Q(folder) + " -o " + Q(prj)).Status, 0);
  // A small stand-in for the program image.
  std::vector<std::uint8_t> program(4000);
  for (std::size_t i = 0; i < program.size(); ++i) program[i] = static_cast<std::uint8_t>(i * 7);
  WriteBytes(dir / "program", program);
  const ToolRun embed = Tool("embed --program " + Q(dir / "program") + " --project " + Q(prj) + " -o " + Q(dir / "game"));
  ASSERT_EQ(embed.Status, 0) << embed.Err;
  const ToolRun extract = Tool("extract " + Q(dir / "game") + " -o " + Q(dir / "back.prj"));
  ASSERT_EQ(extract.Status, 0) << extract.Err;
  // Extract must return the packed project byte for byte.
  EXPECT_EQ(ReadBytes(dir / "back.prj"), ReadBytes(prj));
  const std::vector<std::uint8_t> game = ReadBytes(dir / "game");
  ASSERT_GT(game.size(), program.size());
  // The program bytes stay first and unchanged, with the project after them.
  EXPECT_TRUE(std::equal(program.begin(), program.end(), game.begin()));
}

TEST(Pack, IconCommandWritesTheClassicLayout) {
  TTempDir dir;
  WriteBytes(dir / "p.png", EncodePng(Gradient(300, 200, 1)));
  // Three sizes, including 256, which ICO writes as 0 in its directory.
  const ToolRun r = Tool("icon --from " + Q(dir / "p.png") + " -o " + Q(dir / "i.ico") + " --sizes 16,48,256");
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::vector<std::uint8_t> ico = ReadBytes(dir / "i.ico");
  EXPECT_NO_THROW(CheckIconFile(ico, "i.ico"));
  // A 6-byte header plus one 16-byte directory entry per image.
  ASSERT_GE(ico.size(), 6u + 3 * 16);
  // Byte 4 is the low byte of the image count.
  EXPECT_EQ(ico[4], 3);
  // Expected widths in entry order.
  const int sides[] = {16, 48, 0};  // 0 stands for 256
  for (int i = 0; i < 3; ++i) {
    const std::size_t e = 6 + 16 * static_cast<std::size_t>(i);
    EXPECT_EQ(ico[e], sides[i]);
    // The image's file offset, little-endian, at bytes 12 to 15 of the entry. The top byte is
    // widened to size_t before the shift so it cannot overflow int.
    const std::size_t offset = ico[e + 12] | ico[e + 13] << 8 | ico[e + 14] << 16 | std::size_t(ico[e + 15]) << 24;
    if (sides[i] == 0) {
      // The 256 image is stored as PNG; byte 1 of the PNG signature is 'P'.
      EXPECT_EQ(ico[offset + 1], 'P');
      const Bitmap32 big = LoadPng(ico.data() + offset, ico.size() - offset);
      EXPECT_EQ(big.Width(), 256);
    } else {
      // Smaller images are DIBs: the header length is 40, and the height field (byte 8, low byte)
      // is twice the side for the mask, so 48 reads 96.
      EXPECT_EQ(ico[offset], 40);  // a DIB header, height doubled for the mask
      EXPECT_EQ(ico[offset + 8], sides[i] * 2);
    }
  }
  // A picture that does not decode is refused with its name.
  WriteBytes(dir / "bad.png", {0x89, 'P', 'N', 'G'});
  const ToolRun bad = Tool("icon --from " + Q(dir / "bad.png") + " -o " + Q(dir / "x.ico"));
  EXPECT_EQ(bad.Status, 1);
  EXPECT_NE(bad.Err.find("bad.png"), std::string::npos);

  // A PNG is one size (the desktop's icon folders), square from a wide picture; more sizes are refused.
  const ToolRun png = Tool("icon --from " + Q(dir / "p.png") + " -o " + Q(dir / "i.png") + " --sizes 48");
  ASSERT_EQ(png.Status, 0) << png.Err;
  const std::vector<std::uint8_t> pngBytes = ReadBytes(dir / "i.png");
  const Bitmap32 small = LoadPng(pngBytes.data(), pngBytes.size());
  EXPECT_EQ(small.Width(), 48);
  EXPECT_EQ(small.Height(), 48);
  // More than one size with PNG output is refused, and no file is written.
  const ToolRun two = Tool("icon --from " + Q(dir / "p.png") + " -o " + Q(dir / "j.png") + " --sizes 16,48");
  EXPECT_EQ(two.Status, 1);
  EXPECT_FALSE(fs::exists(dir / "j.png"));
}

// The version as a flag and as a command.
TEST(Tool, VersionIsTheProjectVersion) {
  const ToolRun flag = Tool("--version");
  ASSERT_EQ(flag.Status, 0) << flag.Err;
  // --version prints one plain line.
  EXPECT_EQ(flag.Out, std::string("tessellon-tool ") + TESSELLON_VERSION + "\n");
  const ToolRun command = Tool("version");
  ASSERT_EQ(command.Status, 0) << command.Err;
  // The version command prints JSON with a Version key.
  EXPECT_EQ(json::parse(command.Out)["Version"], TESSELLON_VERSION);
}

// Dump lists each record's fields under their member names, in the order the record holds them;
// the trailing values of the play-area and wallpaper-mode records are kept but not listed.
TEST(Dump, RecordsListTheirFieldsInRecordOrder) {
  using ojson = nlohmann::ordered_json;
  using Bytes = std::vector<std::uint8_t>;
  // Fills a project in memory with distinct values, so each can be found again in the dump.
  TJigsawProject2 p;
  p.SavedColumns = 2;
  p.SavedRows = 1;
  p.SavedPieces.Bytes() = Bytes(80, 5);
  auto layout = std::make_unique<TPreparedGame>();
  layout->ID = 5;
  layout->Columns = 1;
  layout->Rows = 2;
  layout->Pieces.Bytes() = Bytes(80, 9);
  layout->Reserved = 3;
  p.PreparedLayouts.push_back(std::move(layout));
  p.LayoutScale = 3;
  p.LayoutOption = 2;
  p.LayoutEffect = 1;
  p.LayoutColor = 0x123456;
  p.PiecesMin = 10;
  p.PiecesMax = 40;
  // The fields are ID, PiecesMin, PiecesMax, Prepare and Reserved, as the expected dump below
  // lists them.
  p.PieceRanges.push_back(TPieceRange{5, 2, 30, 1, 2});
  p.PictureOrder = 2;
  p.TimeLimited = 1;
  p.TimeLimit = 600;
  p.WindowStyle = 15;
  p.InterfaceImage.Bytes() = Bytes{7, 8, 9};
  p.InterfaceReserved = 1;
  TSkinButton button;
  button.ID = 77;
  button.Left = 3;
  button.Top = -4;
  button.Image = Bytes(8, 1);
  button.DownImage = Bytes(8, 2);
  button.Width = 2;
  button.Height = 1;
  button.Command = 5;
  button.Reserved = 6;
  p.SkinButtons.push_back(button);
  p.PlayAreaLeft = 1;
  p.PlayAreaTop = 2;
  p.PlayAreaWidth = 640;
  p.PlayAreaHeight = 480;
  // PlayAreaReserved and DefaultWallpaperReserved are the trailing values that dump does not list,
  // so neither appears among the expected keys.
  p.PlayAreaReserved = 4;
  p.DefaultWallpaperMode = 2;
  p.DefaultWallpaperReserved = 1;
  auto skin = std::make_unique<TSkin>();
  skin->ID = 9;
  skin->Image.Bytes() = Bytes{1, 2, 3};
  skin->Reserved = 11;
  skin->ButtonIDs = {77};
  skin->AreaLeft = 1;
  skin->AreaTop = 2;
  skin->AreaWidth = 300;
  skin->AreaHeight = 200;
  skin->AreaReserved = 12;
  skin->Trailer = 13;
  p.Skins.push_back(std::move(skin));
  p.Title = "Puzzles";
  p.Icon.Bytes() = Bytes{0, 0, 1, 0};
  p.SoundEnabled = 0;
  p.WindowPosition = 2;
  // The fields are ID, Mode, Reserved and Skip, as expected below.
  p.WallpaperSettings.push_back(TWallpaperSetting{65536, 3, 15, 2});
  auto display = std::make_unique<TTimeDisplay>();
  display->ID = 1;
  display->SkinID = 9;
  display->Left = 2;
  display->Top = 3;
  display->Width = 4;
  display->Height = 5;
  display->UseBackground = 1;
  display->Reserved = 6;
  display->Color = 0xFF;
  // Font fields in dump order: Color, Name, Height, Size and Style.
  display->Font = TFontDesc{0xFF00, "Arial", -12, 9, 5};
  display->ExtraData.Bytes() = Bytes{1, 2};
  p.TimeDisplays.push_back(std::move(display));
  // The 8 entry bytes are dumped as Count 2, with Entries as hex.
  p.EdgeLists.push_back(TEdgeList{5, Bytes{1, 2, 3, 4, 5, 6, 7, 0xAB}});
  p.FixedShapes = 0;
  p.NoRotation = 1;
  p.PieceOption = 2;
  p.OutlineMode = 3;
  // The action is created inside p, and the returned reference is filled in place.
  TSkinButtonAction& action = p.NewSkinButtonAction();
  action.ID = 8;
  action.ButtonID = 77;
  action.Script->SetID(21);
  action.Reserved = 14;
  p.HighScoreEntry = TCustomHighscoreEntryDlg{1, 0, "scores.html", 300, 200};
  p.GuideMode = 1;
  p.GuideAlpha = 100;
  p.GuideColor = 0x112233;

  TTempDir dir;
  TMemoryStream saved;
  // Saves with the game's own writer, so dump reads a file it did not write itself.
  p.SaveToStream(saved);
  WriteBytes((dir / "p.prj"), saved.Bytes());
  const ToolRun r = Tool("dump " + Q((dir / "p.prj")));
  ASSERT_EQ(r.Status, 0) << r.Err;
  const ojson d = ojson::parse(r.Out);

  // The top-level keys must appear in exactly this order.
  std::vector<std::string> keys;
  for (const auto& [key, value] : d.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "Name", "Tag", "Title", "Options", "EdgeShade", "PreviewSize", "TemplateLibrary", "Pictures",
                      "OutlineColor", "GuideMode", "GuideAlpha", "GuideColor", "HighScoreFile", "ThemeBitmaps", "Splash2",
                      "About2", "Icon2", "Language", "Sounds", "IdGroups", "SavedColumns", "SavedRows", "SavedPieces",
                      "LayoutScale", "LayoutOption", "LayoutEffect", "LayoutColor", "SimpleMenus", "Menus",
                      "PictureOrder", "TimeLimited", "TimeLimit", "PiecesMin", "PiecesMax", "PrepareGame",
                      "PieceRanges", "PreparedLayouts", "WindowStyle", "InterfaceImage", "InterfaceReserved",
                      "SkinButtons", "PlayAreaLeft", "PlayAreaTop", "PlayAreaWidth", "PlayAreaHeight",
                      "DefaultWallpaperMode", "Skins", "Icon", "SoundEnabled", "WindowPosition", "WallpaperSettings",
                      "ActionGroups", "TimeDisplays", "WallpaperIndex", "SkinIndex", "EdgeLists", "FixedShapes",
                      "NoRotation", "PieceOption", "OutlineMode", "Banners", "BannerContainers", "SoundFormats",
                      "SkinButtonActions", "StartScript", "ExitScript", "WinScript", "HighScoreEntry",
                      "PreviewColumns", "PreviewRows", "PreviewPicture"}));

  // The Size and CRC32 pair that dump prints for a byte block.
  const auto block = [](const Bytes& B) { return ojson{{"Size", B.size()}, {"CRC32", Crc(B)}}; };
  // Values compared one by one, in any order. PrepareGame, WallpaperIndex and SkinIndex are never
  // set above, so 0 is expected for each.
  const ojson members = {{"Title", "Puzzles"},
                         {"GuideMode", 1},
                         {"GuideAlpha", 100},
                         {"GuideColor", 0x112233},
                         {"SavedColumns", 2},
                         {"SavedRows", 1},
                         {"SavedPieces", block(Bytes(80, 5))},
                         {"LayoutScale", 3},
                         {"LayoutOption", 2},
                         {"LayoutEffect", 1},
                         {"LayoutColor", 0x123456},
                         {"PictureOrder", 2},
                         {"TimeLimited", 1},
                         {"TimeLimit", 600},
                         {"PiecesMin", 10},
                         {"PiecesMax", 40},
                         {"PrepareGame", 0},
                         {"WindowStyle", 15},
                         {"InterfaceImage", block(Bytes{7, 8, 9})},
                         {"InterfaceReserved", 1},
                         {"PlayAreaLeft", 1},
                         {"PlayAreaTop", 2},
                         {"PlayAreaWidth", 640},
                         {"PlayAreaHeight", 480},
                         {"DefaultWallpaperMode", 2},
                         {"Icon", block(Bytes{0, 0, 1, 0})},
                         {"SoundEnabled", 0},
                         {"WindowPosition", 2},
                         {"WallpaperIndex", 0},
                         {"SkinIndex", 0},
                         {"FixedShapes", 0},
                         {"NoRotation", 1},
                         {"PieceOption", 2},
                         {"OutlineMode", 3},
                         {"HighScoreEntry", {{"HighScorePageEnabled", 1},
                                             {"ShowHighScoresAfterEntry", 0},
                                             {"HighScorePage", "scores.html"},
                                             {"HighScorePageWidth", 300},
                                             {"HighScorePageHeight", 200}}}};
  for (const auto& [key, value] : members.items()) EXPECT_EQ(d[key], value) << key;

  // Each list must hold exactly one element equal to this. Fields left unset, such as a button's
  // UpImage and ExtraImage, are empty blocks. A skin's Kind is never set above, yet 15 is expected
  // for it.
  const std::pair<const char*, ojson> elements[] = {
      {"PreparedLayouts", {{"ID", 5}, {"Columns", 1}, {"Rows", 2}, {"Pieces", block(Bytes(80, 9))}, {"Reserved", 3}}},
      {"PieceRanges", {{"ID", 5}, {"PiecesMin", 2}, {"PiecesMax", 30}, {"Prepare", 1}, {"Reserved", 2}}},
      {"SkinButtons", {{"ID", 77}, {"Left", 3}, {"Top", -4}, {"Image", block(Bytes(8, 1))}, {"UpImage", block({})},
                       {"DownImage", block(Bytes(8, 2))}, {"ExtraImage", block({})}, {"Width", 2}, {"Height", 1},
                       {"Command", 5}, {"Reserved", 6}}},
      {"Skins", {{"ID", 9}, {"Kind", 15}, {"Image", block(Bytes{1, 2, 3})}, {"Reserved", 11}, {"ButtonIDs", ojson::array({77})},
                 {"AreaLeft", 1}, {"AreaTop", 2}, {"AreaWidth", 300}, {"AreaHeight", 200}, {"AreaReserved", 12},
                 {"Trailer", 13}}},
      {"WallpaperSettings", {{"ID", 65536}, {"Mode", 3}, {"Reserved", 15}, {"Skip", 2}}},
      {"TimeDisplays", {{"ID", 1}, {"SkinID", 9}, {"Left", 2}, {"Top", 3}, {"Width", 4}, {"Height", 5},
                        {"UseBackground", 1}, {"Reserved", 6}, {"Color", 0xFF},
                        {"Font", {{"Color", 0xFF00}, {"Name", "Arial"}, {"Height", -12}, {"Size", 9}, {"Style", 5}}},
                        {"ExtraData", block(Bytes{1, 2})}}},
      {"EdgeLists", {{"ID", 5}, {"Count", 2}, {"Entries", "01020304050607ab"}}},
  };
  for (const auto& [list, expected] : elements) {
    ASSERT_EQ(d[list].size(), 1u) << list;
    EXPECT_EQ(d[list][0], expected) << list;
  }
  // The action is checked apart from the others because its Script is a full nested record; only
  // its key order and four values are compared.
  const ojson& listed = d["SkinButtonActions"][0];
  std::vector<std::string> actionKeys;
  for (const auto& [key, value] : listed.items()) actionKeys.push_back(key);
  EXPECT_EQ(actionKeys, (std::vector<std::string>{"ID", "ButtonID", "Script", "Reserved"}));
  EXPECT_EQ(listed["ID"], 8);
  EXPECT_EQ(listed["ButtonID"], 77);
  EXPECT_EQ(listed["Script"]["ID"], 21);
  EXPECT_EQ(listed["Reserved"], 14);
}
