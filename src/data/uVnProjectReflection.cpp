/*
 * Reads and writes a jigsaw project's XML property document through a table of published
 * properties, each bound by closures to one project member. Loading parses all the bytes left in
 * the source, then looks up each table entry as a child of the root by local name, ignoring case,
 * and converts its text by kind. Saving writes one element per entry that no exclusion pattern
 * names. String lists and stream-backed documents travel as Base64 of zlib data, and single-byte
 * strings are widened to UTF-8 in the tree and written back as Latin-1.
 */
#include "data/uVnProjectReflection.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "data/uExecData.h"
#include "data/uVnBGVClass.h"
#include "data/uVnStreamFunc.h"

namespace tessellon {

namespace {

// Lengths must match. Each byte pair is then compared after std::tolower, so only letters of the C
// locale fold.
bool SameText(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Element names may carry a "prefix:"; properties are matched by the local name, ignoring case.
std::string_view LocalName(std::string_view Name) {
  // Only the part after the first colon counts: "p:Tag" matches Tag.
  const auto colon = Name.find(':');
  return colon == std::string_view::npos ? Name : Name.substr(colon + 1);
}

pugi::xml_node FindChild(const pugi::xml_node& Parent, std::string_view Name) {
  // Only element children are considered, and the first match wins.
  for (pugi::xml_node child : Parent.children())
    if (child.type() == pugi::node_element && SameText(LocalName(child.name()), Name)) return child;
  return {};
}

// Surrounding whitespace is dropped, then the whole rest must parse as a decimal int64. Empty
// text, "12x", "+5" or an out-of-range value all give 0.
std::int64_t TextToInt(std::string_view Text) {
  while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.front()))) Text.remove_prefix(1);
  while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.back()))) Text.remove_suffix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  if (ec != std::errc() || end != Text.data() + Text.size()) return 0;
  return value;
}

// Base64 text of zlib data -> the inflated bytes. Text that stops decoding keeps what came before.
TMemoryStream InflateBase64(const std::string& Text, const std::string& Property) {
  TMemoryStream packed;
  StreamFunc().DecodeBase64(Text, packed);
  TMemoryStream plain;
  // A failed inflation throws and names the property; DecompressStream's default size limit
  // applies.
  if (!StreamFunc().DecompressStream(packed, plain))
    throw EExecDataError("Invalid compressed data in property " + Property + ".");
  return plain;
}

// Text in the project is single-byte; the XML tree holds UTF-8. Documents are written as
// ISO-8859-1 so that every byte survives the trip.
std::string BytesToUtf8(const std::string& Text) {
  std::string out;
  for (const char ch : Text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // Each byte is taken as a Latin-1 code point: 0xE9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Utf8ToBytes(const std::string& Text) {
  std::string out;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const auto c = static_cast<unsigned char>(Text[i]);
    if (c < 0x80) {
      out += Text[i];
      continue;
    }
    // The lead byte tells how many continuation bytes follow. Code points above 255 become '?': C3
    // A9 gives 0xE9, and E2 82 AC gives '?'.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t code = extra == 3 ? c & 7 : extra == 2 ? c & 15 : c & 31;
    for (; extra > 0 && i + 1 < Text.size(); --extra) code = (code << 6) | (Text[++i] & 0x3F);
    out += code < 256 ? static_cast<char>(code) : '?';
  }
  return out;
}

// The whole buffer is compressed, then the packed bytes are Base64-encoded.
std::string DeflateBase64(const TMemoryStream& Plain) {
  TMemoryStream packed;
  StreamFunc().CompressStream(Plain, packed);
  return StreamFunc().EncodeBase64(packed);
}

}  // namespace

// CR LF counts as one break, so "a\r\nb\n" gives a and b. A trailing break adds no empty line, but
// an empty line between two breaks is kept. LF CR counts as two breaks, and empty text gives no
// lines.
std::vector<std::string> TVnProjectReflection::SplitLines(const std::string& Text) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < Text.size()) {
    std::size_t j = i;
    while (j < Text.size() && Text[j] != '\r' && Text[j] != '\n') ++j;
    lines.push_back(Text.substr(i, j - i));
    if (j < Text.size() && Text[j] == '\r') ++j;
    if (j < Text.size() && Text[j] == '\n') ++j;
    i = j;
  }
  return lines;
}

std::string TVnProjectReflection::JoinLines(const std::vector<std::string>& Lines) {
  std::string text;
  // Every line, the last included, ends in CR LF, so SplitLines returns the same lines unless a
  // line itself holds CR or LF.
  for (const std::string& line : Lines) text += line + "\r\n";
  return text;
}

namespace {
TPublishedProperty MakeProperty(std::string Name, TPropertyKind Kind) {
  TPublishedProperty p;
  p.Name = std::move(Name);
  p.Kind = Kind;
  return p;
}
}  // namespace

// The closures capture P and pointers to its three documents, so the table is only usable while P
// lives. The order of pushes is the order in which elements are written.
std::vector<TPublishedProperty> PublishedProperties(TVnCustomJigsawProject& P) {
  std::vector<TPublishedProperty> props;
  TPublishedProperty name = MakeProperty("Name", TPropertyKind::pkString);
  name.GetString = [&P] { return P.Name(); };
  name.SetString = [&P](const std::string& v) { P.SetName(v); };
  props.push_back(name);
  TPublishedProperty tag = MakeProperty("Tag", TPropertyKind::pkInteger);
  tag.GetInteger = [&P] { return P.Tag; };
  tag.SetInteger = [&P](std::int64_t v) { P.Tag = static_cast<std::int32_t>(v); };
  props.push_back(tag);
  const std::pair<const char*, TVnBGVClass*> documents[] = {
      {"Splash2", &P.Splash2()}, {"About2", &P.About2()}, {"Icon2", &P.Icon2()}};
  for (const auto& entry : documents) {
    TVnBGVClass* doc = entry.second;
    TPublishedProperty p = MakeProperty(entry.first, TPropertyKind::pkStreamData);
    p.SaveData = [doc](TStream& s) { doc->SaveToStream(s); };
    p.LoadData = [doc](TStream& s) { doc->LoadFromStream(s); };
    props.push_back(p);
  }
  TPublishedProperty language = MakeProperty("Language", TPropertyKind::pkStringList);
  language.GetLines = [&P] { return P.Language; };
  language.SetLines = [&P](std::vector<std::string> v) { P.Language = std::move(v); };
  props.push_back(language);
  return props;
}

void TVnProjectReflection::LoadFromStream(TStream& Source, TVnCustomJigsawProject& Project) {
  // Everything from the current position to the end is read. pugixml detects the encoding from the
  // bytes and the declaration.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(Source.Remaining()));
  if (!bytes.empty()) Source.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
  if (!parsed) throw EExecDataError(std::string("Invalid XML property document: ") + parsed.description());
  // Any root name is accepted; only the root's children are looked up.
  const pugi::xml_node root = doc.document_element();
  if (!root) throw EExecDataError("Invalid XML property document: no root element");

  for (const TPublishedProperty& p : PublishedProperties(Project)) {
    const pugi::xml_node element = FindChild(root, p.Name);
    if (!element) continue;
    // child_value is the text of the first text child only.
    const std::string text = element.child_value();
    switch (p.Kind) {
      case TPropertyKind::pkInteger:
        p.SetInteger(TextToInt(text));
        break;
      case TPropertyKind::pkString:
        p.SetString(Utf8ToBytes(text));
        break;
      case TPropertyKind::pkStringList: {
        const TMemoryStream plain = InflateBase64(text, p.Name);
        // Splitting the inflated text removes the CR LF ends that SaveToStream wrote.
        p.SetLines(SplitLines(std::string(plain.Bytes().begin(), plain.Bytes().end())));
        break;
      }
      case TPropertyKind::pkStreamData: {
        const pugi::xml_node data = FindChild(element, "Data");
        // A document property with no Data child, or with an empty one, keeps its current content.
        if (!data) break;
        const std::string payload = data.child_value();
        if (payload.empty()) break;
        TMemoryStream plain = InflateBase64(payload, p.Name);
        // LoadData reads from the start of the inflated bytes.
        plain.SetPosition(0);
        p.LoadData(plain);
        break;
      }
    }
  }
}

void TVnProjectReflection::SaveToStream(TStream& Dest, TVnCustomJigsawProject& Project) {
  pugi::xml_document doc;
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  // The declaration names the same encoding the save below converts to.
  declaration.append_attribute("encoding") = "ISO-8859-1";
  pugi::xml_node root = doc.append_child("TJigsawProject2");
  for (const TPublishedProperty& p : PublishedProperties(Project)) {
    // A pattern excludes a property only when it equals "*." plus the property's name, ignoring
    // case; no wildcard matching is done.
    const bool excluded = std::any_of(Exclusions.begin(), Exclusions.end(),
                                      [&](const std::string& pattern) { return SameText(pattern, "*." + p.Name); });
    if (excluded) continue;
    pugi::xml_node element = root.append_child(p.Name.c_str());
    switch (p.Kind) {
      case TPropertyKind::pkInteger:
        element.text().set(static_cast<long long>(p.GetInteger()));
        break;
      case TPropertyKind::pkString:
        // The tree holds UTF-8, and the Latin-1 save turns each widened character back into its
        // original byte.
        element.text().set(BytesToUtf8(p.GetString()).c_str());
        break;
      case TPropertyKind::pkStringList: {
        const std::string text = JoinLines(p.GetLines());
        element.text().set(DeflateBase64(TMemoryStream(std::vector<std::uint8_t>(text.begin(), text.end()))).c_str());
        break;
      }
      case TPropertyKind::pkStreamData: {
        TMemoryStream plain;
        p.SaveData(plain);
        // The packed bytes go into a Data child, which is where LoadFromStream looks for them.
        element.append_child("Data").text().set(DeflateBase64(plain).c_str());
        break;
      }
    }
  }
  // Adapts pugixml's output callback to the destination stream; a failing write raises from the
  // stream itself.
  struct Writer : pugi::xml_writer {
    TStream* Out;
    void write(const void* data, std::size_t size) override { Out->WriteBuffer(data, static_cast<std::int64_t>(size)); }
  } writer;
  writer.Out = &Dest;
  // Raw format writes no indentation or line breaks. Latin-1 output narrows the UTF-8 tree back to
  // single bytes.
  doc.save(writer, "", pugi::format_raw, pugi::encoding_latin1);
}

}  // namespace tessellon
