// sound and tune: write our own game sounds (WAV) and background tune (MIDI), made from a seed.
#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>

#include "Commands.h"
#include "Json.h"
#include "SoundSynth.h"
#include "core/Errors.h"

namespace tessellon::tool {
namespace {

// Reads the whole text as one unsigned decimal number: "42" gives 42. An empty text, "-1", "4x"
// and anything above 4294967295 (from_chars reports it as out of range) are usage errors.
std::uint32_t ParseSeed(const std::string& Text) {
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), v);
  if (Text.empty() || ec != std::errc() || end != Text.data() + Text.size()) throw UsageError{"bad seed " + Text};
  return v;
}

// Writes Bytes and replaces any existing file. The stream's state is checked only after close, so
// a failed open, a failed write and a failed final flush all end in the same EVnError.
void WriteFile(const std::string& Name, const std::vector<std::uint8_t>& Bytes) {
  std::ofstream out(Name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
  out.close();
  if (!out) throw EVnError("Cannot write " + Name);
}

// The parsed command line. An empty Kind or Output means that the option was not given, and Seed
// stays 0 without --seed.
struct Options {
  std::string Kind, Output;
  std::uint32_t Seed = 0;
  bool List = false;
};

// Walks the arguments once. Every option but --list takes the next argument as its value, so "-o
// --seed" makes "--seed" the output name. A repeated option keeps its last value. With WithKind
// false, as for tune, --kind and --list count as unknown arguments.
Options ParseOptions(const std::vector<std::string>& Args, bool WithKind) {
  Options o;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    if (a == "--list" && WithKind) {
      o.List = true;
      continue;
    }
    if (a != "-o" && a != "--seed" && !(a == "--kind" && WithKind)) throw UsageError{"unknown argument " + a};
    if (i + 1 >= Args.size()) throw UsageError{a + " needs a value"};
    const std::string& v = Args[++i];
    if (a == "-o") o.Output = v;
    else if (a == "--seed") o.Seed = ParseSeed(v);
    else o.Kind = v;
  }
  return o;
}

// Prints one object such as {"File": "a.wav", "Kind": "KIND", "Seed": 7, "FileSize": 1234}. Kind
// is left out when it is empty, which is how tune calls it.
void Report(const std::string& Output, const std::string& Kind, std::uint32_t Seed, std::size_t Size) {
  JsonWriter json(std::cout);
  json.BeginObject().Key("File").Utf8(Output);
  if (!Kind.empty()) json.Key("Kind").Utf8(Kind);
  json.Field("Seed", Seed).Field("FileSize", std::int64_t(Size)).EndObject();
}

int RunSound(const std::vector<std::string>& Args) {
  const Options o = ParseOptions(Args, true);
  const auto kinds = SoundKinds();
  // --list wins over the other options, but they were already parsed, so a bad seed still fails.
  if (o.List) {
    for (const auto& k : kinds) std::cout << k << '\n';
    return 0;
  }
  if (o.Kind.empty() || o.Output.empty()) throw UsageError{"--kind and -o are needed"};
  // The kind is checked against SoundKinds before anything is synthesised, so a mistyped kind is a
  // usage error that points to --list.
  if (std::find(kinds.begin(), kinds.end(), o.Kind) == kinds.end())
    throw UsageError{"unknown sound kind " + o.Kind + " (see --list)"};
  const auto bytes = SynthesiseWav(o.Kind, o.Seed);
  WriteFile(o.Output, bytes);
  Report(o.Output, o.Kind, o.Seed, bytes.size());
  return 0;
}

int RunTune(const std::vector<std::string>& Args) {
  const Options o = ParseOptions(Args, false);
  if (o.Output.empty()) throw UsageError{"no output file given (-o)"};
  const auto bytes = ComposeMidiTune(o.Seed);
  WriteFile(o.Output, bytes);
  Report(o.Output, "", o.Seed, bytes.size());
  return 0;
}

// Constructing these static objects at start-up appends both commands to Commands().
const RegisterCommand kSound{{"sound", "--kind KIND [--seed N] -o OUT.wav | --list", RunSound}};
const RegisterCommand kTune{{"tune", "[--seed N] -o OUT.mid", RunTune}};

}  // namespace
}  // namespace tessellon::tool
