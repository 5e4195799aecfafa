/*
 * Keeps per-user settings in a small escaped text file and supplies helper functions and the
 * program-wide AppConfig and StandardFunc objects. Load and Save act only for the vnRegistry
 * store, with AppName as the key. RegistryFileName maps the key to a path. Loading reads the whole
 * file, splits and parses its lines, and feeds the values of the matching section through
 * WriteString and WriteInteger. Saving merges the items into the existing text and replaces the
 * file in one step. Find, ReadString and WriteString search FItems from the end, so the last item
 * of a name is the one used.
 */
#include "services/uVnConfig.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/Streams.h"

namespace tessellon {

namespace fs = std::filesystem;

namespace {

// A settings file larger than this is not ours; it is left alone.
constexpr std::uintmax_t kMaxConfigFileSize = 16u << 20;

// Only A to Z are lowered and every other byte passes unchanged, so the result never depends on
// the locale.
char LowerChar(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

// Different lengths are unequal at once. Otherwise bytes are compared after ASCII lowering, so
// "Width" equals "WIDTH".
bool SameText(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (LowerChar(A[i]) != LowerChar(B[i])) return false;
  return true;
}

// An unset variable and one set to the empty string both give the empty string, so callers treat
// them alike.
std::string Env(const char* Name) {
  const char* value = std::getenv(Name);
  return value ? std::string(value) : std::string();
}

// HOME wins when set and non-empty. Otherwise the home folder comes from the password database for
// the real user ID. If getpwuid_r fails, for example on an entry larger than the 16384-byte
// buffer, the result is empty.
std::string HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

// When this gives an empty string, RegistryFileName and XdgDocumentsDir both give up.
std::string ConfigHome() {
  // Relative values are to be ignored.
  std::string config = Env("XDG_CONFIG_HOME");
  if (!config.empty() && config[0] == '/') return config;
  std::string home = HomeFolder();
  if (home.empty()) return {};
  return home + "/.config";
}

// ---- the text format of the settings file ----

const char kHex[] = "0123456789ABCDEF";

// The high nibble comes first and the digits are upper case: byte 0x1F becomes "\x1F".
void AppendHexEscape(std::string& Out, unsigned char C) {
  Out += "\\x";
  Out += kHex[C >> 4];
  Out += kHex[C & 15];
}

// Names also escape the characters that would end or start something on the line.
std::string Escape(const std::string& S, bool IsName) {
  // The four named escapes come first. After them, control bytes, DEL, a space at either end and,
  // in names, = [ ; # become \xHH, while bytes of 0x80 and above pass unchanged. For example, the
  // name " a=b" becomes "\x20a\x3Db".
  std::string out;
  out.reserve(S.size() + 8);
  for (std::size_t i = 0; i < S.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(S[i]);
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    // A space is escaped only at the first or last position. A one-character " " is both.
    const bool edgeSpace = c == ' ' && (i == 0 || i + 1 == S.size());
    // An unescaped '=' in a name would end the name early at ParseLine's find('='). A leading '['
    // would make it a section line, and a leading ';' or '#' a comment.
    const bool special = IsName && (c == '=' || c == '[' || c == ';' || c == '#');
    if (c < 0x20 || c == 0x7F || edgeSpace || special)
      AppendHexEscape(out, c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

// Accepts either case; -1 marks a byte that is not a hex digit.
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// False on an escape we do not know; such a line is skipped.
bool Unescape(const std::string& S, std::string& Out) {
  // Returns false on a trailing lone backslash, on an unknown escape letter, or on \x without two
  // hex digits after it, such as "\x4". Out then holds a partial result. "\x3D" gives 3*16+13 =
  // 61, the byte '='.
  Out.clear();
  Out.reserve(S.size());
  for (std::size_t i = 0; i < S.size(); ++i) {
    if (S[i] != '\\') {
      Out += S[i];
      continue;
    }
    if (++i >= S.size()) return false;
    switch (S[i]) {
      case '\\': Out += '\\'; break;
      case 'n': Out += '\n'; break;
      case 'r': Out += '\r'; break;
      case 't': Out += '\t'; break;
      case 'x': {
        if (i + 2 >= S.size()) return false;
        const int hi = HexValue(S[i + 1]);
        const int lo = HexValue(S[i + 2]);
        if (hi < 0 || lo < 0) return false;
        Out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

// Name and Text hold unescaped bytes. For an integer, Text is the canonical decimal form produced
// by ParseLine.
struct TParsedValue {
  std::string Name;
  std::string Text;
  std::uint8_t Kind;
};

enum class TLineKind { lkOther, lkSection, lkValue };

struct TParsedLine {
  TLineKind Kind = TLineKind::lkOther;
  std::string Section;  // lkSection
  TParsedValue Value;   // lkValue (Kind 0 when the value is of a kind we do not keep)
};

// Blank lines and lines starting with ';' or '#' are lkOther, and nothing is trimmed. A line
// starting with '[' is a section only when a ']' follows, so "[abc" is lkOther. Otherwise the name
// is everything before the first '='.
TParsedLine ParseLine(const std::string& Line) {
  TParsedLine result;
  if (Line.empty() || Line[0] == ';' || Line[0] == '#') return result;
  if (Line[0] == '[') {
    const std::size_t close = Line.find(']');
    if (close == std::string::npos) return result;
    result.Kind = TLineKind::lkSection;
    // The section text is taken raw, not unescaped, and anything after the first ']' is ignored.
    // So "[Software\Game] x" gives "Software\Game".
    result.Section = Line.substr(1, close - 1);
    return result;
  }
  const std::size_t eq = Line.find('=');
  // "=x" has an empty name and stays lkOther, as does a name with a bad escape.
  if (eq == std::string::npos || eq == 0) return result;
  if (!Unescape(Line.substr(0, eq), result.Value.Name) || result.Value.Name.empty()) return result;
  // From here the line counts as a value even when its type prefix is unknown or its data is bad
  // (Kind 0). SaveToRegistry therefore still replaces such a line when the name is one of ours.
  result.Kind = TLineKind::lkValue;
  result.Value.Kind = 0;
  const std::string rest = Line.substr(eq + 1);
  // A prefix longer than rest just compares unequal, so short lines need no length check.
  auto typed = [&](const char* Prefix) { return rest.compare(0, std::strlen(Prefix), Prefix) == 0; };
  if (typed("sz:")) {
    if (Unescape(rest.substr(3), result.Value.Text)) result.Value.Kind = kConfigString;
  } else if (typed("expand_sz:")) {
    if (Unescape(rest.substr(10), result.Value.Text)) result.Value.Kind = kConfigExpandString;
  } else if (typed("dword:")) {
    // 32 bits, written signed; an unsigned reading of the same bits is accepted too.
    const std::string digits = rest.substr(6);
    std::int32_t value;
    // A signed reading succeeds first: "dword:-5" gives -5, and "+7" gives 7.
    if (TryTextToInt(digits, value)) {
      result.Value.Text = std::to_string(value);
      result.Value.Kind = kConfigInteger;
    } else if (!digits.empty() && digits.size() <= 10 &&
               digits.find_first_not_of("0123456789") == std::string::npos) {
      // At most ten plain digits keep stoull in range. "4294967295" has the bits of all ones and
      // becomes -1, "2147483648" becomes -2147483648, and "4294967296" is too big and keeps Kind
      // 0.
      const unsigned long long big = std::stoull(digits);
      if (big <= std::numeric_limits<std::uint32_t>::max()) {
        result.Value.Text = std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(big)));
        result.Value.Kind = kConfigInteger;
      }
    }
  }
  return result;
}

// One trailing '\r' is stripped from each line. A final newline adds no empty line, and empty text
// gives no lines. "a\r\n\nb" gives "a", "", "b".
std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < Text.size()) {
    std::size_t end = Text.find('\n', start);
    if (end == std::string::npos) end = Text.size();
    std::string line = Text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

enum class TReadResult { rrRead, rrMissing, rrFailed };

// rrMissing is returned only for ENOENT. Every other open error, a non-regular file, a read error,
// or more than 16 MiB is rrFailed. The size is checked both by fstat and while reading, since the
// file can grow in between.
TReadResult ReadWholeFile(const std::string& FileName, std::string& Text) {
  Text.clear();
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? TReadResult::rrMissing : TReadResult::rrFailed;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uintmax_t>(info.st_size) > kMaxConfigFileSize) {
    ::close(fd);
    return TReadResult::rrFailed;
  }
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      // A read interrupted by a signal is retried rather than treated as a failure.
      if (errno == EINTR) continue;
      ::close(fd);
      return TReadResult::rrFailed;
    }
    if (got == 0) break;
    Text.append(buffer, static_cast<std::size_t>(got));
    if (Text.size() > kMaxConfigFileSize) {
      ::close(fd);
      return TReadResult::rrFailed;
    }
  }
  ::close(fd);
  return TReadResult::rrRead;
}

// Replaces FileName with Text in one step, so a crash never leaves half a file.
bool WriteFileAtomically(const std::string& FileName, const std::string& Text) {
  // Only EVnError becomes false. Any other exception reaches the caller, and SaveToRegistry
  // catches all of them.
  try {
    SaveFileAtomically(FileName, Text.data(), Text.size(), 0600);
    return true;
  } catch (const EVnError&) {
    return false;
  }
}

// Key "Game" gives "Software\Game". Sections are matched against it ignoring ASCII case.
std::string SectionName(const std::string& Key) { return "Software\\" + Key; }

// Number is used only for integers: name "Vol" with 7 gives "Vol=dword:7". String values use the
// escaping for texts, not the stricter one for names.
std::string ValueLine(const TVnConfigItem& Item, std::int32_t Number) {
  std::string line = Escape(Item.Name, true) + "=";
  switch (Item.Kind) {
    case kConfigString: return line + "sz:" + Escape(Item.Value, false);
    case kConfigExpandString: return line + "expand_sz:" + Escape(Item.Value, false);
    default: return line + "dword:" + std::to_string(Number);
  }
}

}  // namespace

// ---- TVnCustomConfig ----

TVnCustomConfig::TVnCustomConfig() : FAppName(AppNameFromFileName(ExecutableFileName())) {}

// Items are held by unique_ptr, so the returned pointer survives vector growth. It stays valid
// until ClearItems or a successful LoadFromRegistry clears FItems.
TVnConfigItem* TVnCustomConfig::AddItem() {
  FItems.push_back(std::make_unique<TVnConfigItem>());
  return FItems.back().get();
}

// The vnIni store does nothing here, in Load or in Save.
void TVnCustomConfig::Load() {
  if (FStore == TVnConfigStore::vnRegistry) LoadFromRegistry(FAppName);
}

void TVnCustomConfig::Save() {
  if (FStore == TVnConfigStore::vnRegistry) SaveToRegistry(FAppName);
}

// Splits on both slash kinds and drops empty parts. "Acme\Game//x" gives
// ".../Software/Acme/Game/x.ini", and "a\..\b" gives empty. The loop runs while start <= size, so
// a trailing separator yields a final empty part that is dropped. An embedded NUL is rejected
// because the path goes to C calls.
std::string TVnCustomConfig::RegistryFileName(const std::string& Key) {
  // A key of several levels becomes nested folders; nothing may climb out of Software/.
  std::string relative;
  std::size_t start = 0;
  while (start <= Key.size()) {
    std::size_t end = Key.find_first_of("\\/", start);
    if (end == std::string::npos) end = Key.size();
    const std::string part = Key.substr(start, end - start);
    if (part == "." || part == "..") return {};
    if (!part.empty()) {
      if (!relative.empty()) relative += '/';
      relative += part;
    }
    start = end + 1;
  }
  if (relative.empty() || relative.find('\0') != std::string::npos) return {};
  const std::string config = ConfigHome();
  if (config.empty()) return {};
  return config + "/Software/" + relative + ".ini";
}

// FItems is cleared only after a successful read, so a missing or unreadable file keeps the
// current items. Values outside the matching section are ignored. Repeated names overwrite one
// item, so the last line wins.
void TVnCustomConfig::LoadFromRegistry(const std::string& Key) {
  const std::string fileName = RegistryFileName(Key);
  if (fileName.empty()) return;
  std::string text;
  if (ReadWholeFile(fileName, text) != TReadResult::rrRead) return;
  FItems.clear();
  const std::string section = SectionName(Key);
  bool inSection = false;
  for (const std::string& line : SplitLines(text)) {
    const TParsedLine parsed = ParseLine(line);
    if (parsed.Kind == TLineKind::lkSection) {
      inSection = SameText(parsed.Section, section);
    } else if (parsed.Kind == TLineKind::lkValue && inSection) {
      const TParsedValue& v = parsed.Value;
      switch (v.Kind) {
        case kConfigString: WriteString(v.Name, v.Text); break;
        case kConfigExpandString:
          WriteString(v.Name, v.Text);
          // WriteString has just created or reused the item, so Find cannot return null here.
          // WriteString reset the kind to string, and this line restores it.
          Find(v.Name)->Kind = kConfigExpandString;
          break;
        // ParseLine already made Text canonical decimal, so the conversion cannot fall back to 0
        // here.
        case kConfigInteger: WriteInteger(v.Name, TVnStandardFunc::TextToIntDefault0(v.Text)); break;
        default: break;  // a kind we do not keep
      }
    }
  }
}

// A missing file is fine, but a failed read ends the save, so a file that could not be read is
// never overwritten. Folders are created first so the atomic write has somewhere to go.
void TVnCustomConfig::SaveToRegistry(const std::string& Key) {
  try {
    const std::string fileName = RegistryFileName(Key);
    if (fileName.empty()) return;
    std::error_code ec;
    fs::create_directories(fs::path(fileName).parent_path(), ec);
    if (ec) return;
    std::string text;
    if (ReadWholeFile(fileName, text) == TReadResult::rrFailed) return;

    // The lines to write for our items, in order; a value that cannot be written ends the
    // list there (what came before is still written).
    std::vector<std::pair<std::string, std::string>> values;  // name, line
    for (const auto& item : FItems) {
      // Items with a kind outside 1 to 3, or with no name, are skipped without ending the list.
      if (item->Kind < kConfigString || item->Kind > kConfigInteger || item->Name.empty()) continue;
      std::int32_t number = 0;
      if (item->Kind == kConfigInteger && !TryTextToInt(item->Value, number)) break;
      // Like the registry, one value per name: a later item replaces an earlier one.
      bool replaced = false;
      // There is at most one match, because each name enters values only once.
      for (auto& v : values)
        if (SameText(v.first, item->Name)) {
          v.second = ValueLine(*item, number);
          replaced = true;
        }
      if (!replaced) values.emplace_back(item->Name, ValueLine(*item, number));
    }

    // Keep everything in the file; our values replace theirs in place, new ones go at the
    // end of our section (which is added when missing).
    const std::string section = SectionName(Key);
    // written[i] makes each value go out exactly once. The first file line with that name gets the
    // new line, and later duplicates of the name are dropped.
    std::vector<bool> written(values.size(), false);
    std::string out;
    bool inSection = false;
    bool sectionSeen = false;
    auto flushNew = [&] {
      for (std::size_t i = 0; i < values.size(); ++i)
        if (!written[i]) {
          out += values[i].second + "\n";
          written[i] = true;
        }
    };
    for (const std::string& line : SplitLines(text)) {
      const TParsedLine parsed = ParseLine(line);
      if (parsed.Kind == TLineKind::lkSection) {
        // On leaving our section, the values not yet written go in before the next header, so they
        // stay inside our section.
        if (inSection) flushNew();
        inSection = SameText(parsed.Section, section);
        // A section that appears twice is matched both times. Leftover values are flushed at the
        // end of its first occurrence.
        sectionSeen = sectionSeen || inSection;
        out += line + "\n";
        continue;
      }
      if (inSection && parsed.Kind == TLineKind::lkValue) {
        bool ours = false;
        for (std::size_t i = 0; i < values.size(); ++i)
          if (SameText(values[i].first, parsed.Value.Name)) {
            ours = true;
            if (!written[i]) {
              out += values[i].second + "\n";
              written[i] = true;
            }
          }
        if (ours) continue;
      }
      out += line + "\n";
    }
    // When our section is missing it is appended, after a blank line if the file had any content.
    // When our section ends the file, the flushNew below appends the new values there. Every line
    // written ends in '\n'.
    if (!sectionSeen) {
      if (!out.empty()) out += "\n";
      out += "[" + section + "]\n";
    }
    flushNew();
    // The result is ignored, so a failed write is silent.
    WriteFileAtomically(fileName, out);
  } catch (...) {
    // Saving settings must never take the program down.
  }
}

// The search runs from the end, so the latest of several items with one name wins, as in
// ReadString.
TVnConfigItem* TVnCustomConfig::Find(const std::string& Name) {
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if (SameText((*it)->Name, Name)) return it->get();
  return nullptr;
}

// Items of other kinds are passed over, so an integer named Name gives Default unless an earlier
// string item has that name.
std::string TVnCustomConfig::ReadString(const std::string& Name, const std::string& Default) const {
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if ((*it)->Kind == kConfigString && SameText((*it)->Name, Name)) return (*it)->Value;
  return Default;
}

// The name keeps the caller's spelling: WriteString("width", ...) over an item named "Width"
// renames it. The kind is always reset to string, and callers that want another kind set it
// afterwards.
void TVnCustomConfig::WriteString(const std::string& Name, const std::string& Value) {
  TVnConfigItem* item = Find(Name);
  if (!item) item = AddItem();
  item->Name = Name;
  item->Value = Value;
  item->Kind = kConfigString;
}

// Stored as decimal text, so -12 becomes "-12" with kind 3.
void TVnCustomConfig::WriteInteger(const std::string& Name, std::int32_t Number) {
  WriteString(Name, std::to_string(Number));
  Find(Name)->Kind = kConfigInteger;
}

// ---- executable name ----

std::string ExecutableFileName() {
  // readlink does not add a terminating NUL, so the length comes from got. One byte is kept spare,
  // and a longer path is cut.
  std::vector<char> buffer(4096);
  const ssize_t got = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (got <= 0) return {};
  std::string path(buffer.data(), static_cast<std::size_t>(got));
  // A program file replaced while running still names the old one.
  const std::string deleted = " (deleted)";
  if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
    path.resize(path.size() - deleted.size());
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/opt/bin/game.exe" gives "game". "a.tar.gz" is unchanged, because only a dot followed by
// exactly three letters or digits counts. ".exe" is unchanged too, because n must be above 4.
std::string AppNameFromFileName(const std::string& FileName) {
  std::string name = FileName;
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  // Any three-character extension counts ("game.exe", "game.scr", "game.mp3").
  auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  const std::size_t n = name.size();
  if (n > 4 && name[n - 4] == '.' && letter(name[n - 3]) && letter(name[n - 2]) && letter(name[n - 1]))
    name.resize(n - 4);
  return name;
}

// ---- TVnStandardFunc ----

bool TryTextToInt(const std::string& Text, std::int32_t& Value) {
  // Accepts an optional sign, then one or more digits, with no spaces. The magnitude is capped at
  // 2147483648 inside the loop, so the int64 cannot overflow. "-2147483648" passes, "2147483648"
  // fails the max check, and "" or "+" fail.
  std::size_t i = 0;
  bool negative = false;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';
  if (i >= Text.size()) return false;
  std::int64_t magnitude = 0;
  for (; i < Text.size(); ++i) {
    if (Text[i] < '0' || Text[i] > '9') return false;
    magnitude = magnitude * 10 + (Text[i] - '0');
    if (magnitude > 2147483648LL) return false;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return false;
  Value = static_cast<std::int32_t>(value);
  return true;
}

TVnStandardFunc::TVnStandardFunc() {
  // Folds the clock count to 32 bits by XORing its high half into the low half.
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  FRandom.seed(static_cast<std::uint32_t>(now ^ (now >> 32)));
}

void TVnStandardFunc::Seed(std::uint32_t Value) { FRandom.seed(Value); }

// A Max of 1 or less draws nothing and returns 0, but that 0 is still recorded. FDrawn grows with
// every call.
int TVnStandardFunc::RandomInt(int Max) {
  int value = 0;
  if (Max > 1) value = std::uniform_int_distribution<int>(0, Max - 1)(FRandom);
  FDrawn.push_back(value);
  return value;
}

std::string TVnStandardFunc::IntToText(std::int64_t N) { return std::to_string(N); }

std::string TVnStandardFunc::LowerText(const std::string& S) {
  std::string out = S;
  for (char& c : out) c = LowerChar(c);
  return out;
}

// Count is in 32-bit units, so the byte count is Count * 4. memmove allows overlapping ranges.
void TVnStandardFunc::MoveLongs(const void* Source, void* Dest, std::size_t Count) {
  if (Count == 0 || Source == Dest) return;
  std::memmove(Dest, Source, Count * sizeof(std::uint32_t));
}

// Only glibc builds call malloc_trim; elsewhere this does nothing.
void TVnStandardFunc::TrimWorkingSet() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

namespace {

// Errors such as a missing permission set ec and give false instead of throwing.
bool IsFolder(const std::string& Path) {
  std::error_code ec;
  return !Path.empty() && fs::is_directory(Path, ec);
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: "$HOME/..." or an absolute path, in double quotes.
std::string XdgDocumentsDir(const std::string& Home) {
  // Inside the quotes, a backslash takes the next byte literally, and a line whose quote never
  // closes is skipped. "$HOME" is replaced only as the whole first component: "$HOME/Docs" gives
  // Home + "/Docs", while "$HOMEX" stays relative and is rejected.
  const std::string config = ConfigHome();
  if (config.empty()) return {};
  std::string text;
  if (ReadWholeFile(config + "/user-dirs.dirs", text) != TReadResult::rrRead) return {};
  std::string result;
  for (const std::string& raw : SplitLines(text)) {
    std::size_t i = raw.find_first_not_of(" \t");
    if (i == std::string::npos || raw[i] == '#') continue;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    // The key must start at the first non-blank byte of the line, so a line prefixed with anything
    // else does not match.
    if (raw.compare(i, key.size(), key) != 0) continue;
    i += key.size();
    if (i >= raw.size() || raw[i] != '"') continue;
    std::string value;
    bool closed = false;
    for (++i; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size()) {
        value += raw[++i];
      } else if (raw[i] == '"') {
        closed = true;
        break;
      } else {
        value += raw[i];
      }
    }
    if (!closed) continue;
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
      value = Home + value.substr(5);
    if (!value.empty() && value[0] == '/') result = value;  // the last line wins, as in a shell
  }
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

}  // namespace

// The empty home folder is returned as is, so the result can be empty.
std::string TVnStandardFunc::GetDocumentsFolder(const void* /*Owner*/) {
  const std::string home = HomeFolder();
  const std::string xdg = XdgDocumentsDir(home);
  if (IsFolder(xdg)) return xdg;
  if (!home.empty() && IsFolder(home + "/Documents")) return home + "/Documents";
  return home;
}

// Anything TryTextToInt rejects gives 0: "12x" and " 5" both give 0.
std::int32_t TVnStandardFunc::TextToIntDefault0(const std::string& S) {
  std::int32_t value = 0;
  return TryTextToInt(S, value) ? value : 0;
}

// ---- program-wide objects ----

namespace {

// The atomic lets StandardFunc read the installed helper from any thread, unlike gAppConfig.
std::atomic<TVnStandardFunc*> gStandardFunc{nullptr};
TVnConfig* gAppConfig = nullptr;  // main thread only

// Created on the first AppConfig or FinalizeAppConfig call. Its destructor runs when static
// objects are destroyed and saves only a config still held.
struct TAppConfigHolder {
  std::unique_ptr<TVnConfig> Config;
  // Fallback when the shell did not finalise: settings are still written at exit.
  ~TAppConfigHolder() {
    if (Config) Config->Save();
  }
};

TAppConfigHolder& AppConfigHolder() {
  static TAppConfigHolder holder;
  return holder;
}

}  // namespace

// An installed instance wins. Otherwise a function-local static default is built on the first such
// call.
TVnStandardFunc& StandardFunc() {
  TVnStandardFunc* installed = gStandardFunc.load(std::memory_order_acquire);
  if (installed) return *installed;
  static TVnStandardFunc standard;
  return standard;
}

// Passing nullptr makes StandardFunc fall back to the static default again.
TVnStandardFunc* SetStandardFunc(TVnStandardFunc* Instance) {
  return gStandardFunc.exchange(Instance, std::memory_order_acq_rel);
}

// An installed replacement is returned untouched. Otherwise the default is created and loaded on
// its first use. After FinalizeAppConfig has taken it, the next call creates and loads a fresh
// one.
TVnConfig& AppConfig() {
  if (gAppConfig) return *gAppConfig;
  TAppConfigHolder& holder = AppConfigHolder();
  if (!holder.Config) {
    holder.Config = std::make_unique<TVnConfig>();
    holder.Config->Load();
  }
  return *holder.Config;
}

// Ownership stays with the caller, and the previous pointer is returned so it can be restored.
TVnConfig* SetAppConfig(TVnConfig* Instance) {
  TVnConfig* previous = gAppConfig;
  gAppConfig = Instance;
  return previous;
}

// Moving the config out first stops the holder's destructor from saving it a second time. The
// config is destroyed when this returns, so references from earlier AppConfig calls must not be
// used afterwards.
void FinalizeAppConfig() {
  TAppConfigHolder& holder = AppConfigHolder();
  if (!holder.Config) return;
  std::unique_ptr<TVnConfig> config = std::move(holder.Config);
  config->Save();
}

}  // namespace tessellon
