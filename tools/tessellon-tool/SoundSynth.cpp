// A small synthesiser (additive partials with envelopes, filtered noise) for the game's effects, and
// a composer for its background tune. Everything depends on the seed only through our own
// generator, so the output is the same on every machine.
#include "SoundSynth.h"

#include "PictureArt.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace tessellon::tool {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRate = kSynthSampleRate;

// The pictures' generator with the sounds' own salt, drawing doubles.
class Rng : public art::Rng {
public:
  explicit Rng(std::uint64_t Seed) : art::Rng(Seed, 0x632BE59BD9B4E019ull) {}
  double Uniform() { return Next() / 4294967296.0; }
  double Range(double Lo, double Hi) { return Lo + (Hi - Lo) * Uniform(); }
};

std::uint32_t KindSeed(const std::string& Kind, std::uint32_t Seed) {
  std::uint32_t h = 2166136261u;
  for (const char c : Kind) h = (h ^ std::uint8_t(c)) * 16777619u;
  return h ^ (Seed * 0x85EBCA6Bu);
}

// ---------------------------------------------------------------------------------------------
// Effects

using Buffer = std::vector<double>;

struct Partial {
  double Ratio;
  double Amp;
  double Decay;  // seconds for the level to fall to 1/e
};

struct Voice {
  std::vector<Partial> Partials;
  double Attack = 0.005;
  double Release = 0.02;    // fade at the end of the note
  double Sustain = 0;       // level the decay settles at (0: pure exponential decay)
  double VibratoDepth = 0;  // fraction of the frequency
  double VibratoRate = 5;
  double Glide = 0;         // start this fraction above (or below) the pitch...
  double GlideTime = 0.01;  // ...and fall back in this time
};

double MidiFrequency(double Note) { return 440.0 * std::pow(2.0, (Note - 69) / 12.0); }

void AddNote(Buffer& Out, double Start, double Length, double Freq, double Amp, const Voice& V) {
  const std::size_t first = std::size_t(Start * kRate);
  const std::size_t count = std::size_t(Length * kRate);
  for (const Partial& p : V.Partials) {
    double phase = 0;
    for (std::size_t i = 0; i < count && first + i < Out.size(); ++i) {
      const double t = i / kRate;
      const double f = Freq * p.Ratio * (1 + V.Glide * std::exp(-t / V.GlideTime)) *
                       (1 + V.VibratoDepth * std::sin(2 * kPi * V.VibratoRate * t) * std::min(1.0, t * 3));
      if (f >= kRate / 2) break;  // above Nyquist it would only alias
      phase += 2 * kPi * f / kRate;
      double env = t < V.Attack ? t / V.Attack : V.Sustain + (1 - V.Sustain) * std::exp(-(t - V.Attack) / p.Decay);
      const double left = Length - t;
      if (left < V.Release) env *= 0.5 - 0.5 * std::cos(kPi * left / V.Release);
      Out[first + i] += Amp * p.Amp * env * std::sin(phase);
    }
  }
}

enum class FilterKind { Low, Band, High };

// Noise through a state-variable filter whose cutoff moves from CutoffStart to CutoffEnd; the
// envelope rises in Attack seconds and falls with time constant Decay (or a sine arch when Decay
// is 0).
void AddNoise(Buffer& Out, Rng& R, double Start, double Length, double Amp, FilterKind Kind, double CutoffStart,
              double CutoffEnd, double Q, double Attack, double Decay) {
  const std::size_t first = std::size_t(Start * kRate);
  const std::size_t count = std::size_t(Length * kRate);
  double low = 0, band = 0;
  for (std::size_t i = 0; i < count && first + i < Out.size(); ++i) {
    const double t = i / kRate;
    const double cutoff = CutoffStart * std::pow(CutoffEnd / CutoffStart, t / Length);
    const double f = 2 * std::sin(kPi * std::min(cutoff, kRate / 6) / kRate);
    const double in = R.Uniform() * 2 - 1;
    const double high = in - low - band / Q;
    band += f * high;
    low += f * band;
    const double v = Kind == FilterKind::Low ? low : Kind == FilterKind::Band ? band : high;
    double env;
    if (Decay <= 0) {
      env = std::pow(std::sin(kPi * t / Length), 1.5);
    } else {
      env = t < Attack ? t / Attack : std::exp(-(t - Attack) / Decay);
      const double left = Length - t;
      if (left < 0.005) env *= left / 0.005;
    }
    Out[first + i] += Amp * env * v;
  }
}

// Short fades so nothing clicks, then scaled to the given peak (a fraction of full scale).
std::vector<std::uint8_t> ToWav(Buffer Samples, double Peak) {
  const std::size_t fadeIn = std::min<std::size_t>(Samples.size() / 4, std::size_t(0.002 * kRate));
  const std::size_t fadeOut = std::min<std::size_t>(Samples.size() / 4, std::size_t(0.010 * kRate));
  for (std::size_t i = 0; i < fadeIn; ++i) Samples[i] *= double(i) / fadeIn;
  for (std::size_t i = 0; i < fadeOut; ++i) Samples[Samples.size() - 1 - i] *= double(i) / fadeOut;
  double max = 0;
  for (const double s : Samples) max = std::max(max, std::abs(s));
  const double scale = max > 0 ? Peak * 32767 / max : 0;

  const std::uint32_t dataSize = std::uint32_t(Samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataSize);
  auto put = [&](const char* Tag) { out.insert(out.end(), Tag, Tag + 4); };
  auto u32 = [&](std::uint32_t V) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(V >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t V) {
    out.push_back(std::uint8_t(V));
    out.push_back(std::uint8_t(V >> 8));
  };
  put("RIFF");
  u32(36 + dataSize);
  put("WAVE");
  put("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kSynthSampleRate);
  u32(kSynthSampleRate * 2);  // bytes per second
  u16(2);                     // block align
  u16(16);                    // bits per sample
  put("data");
  u32(dataSize);
  for (const double s : Samples) {
    const long v = std::lround(std::clamp(s * scale, -32767.0, 32767.0));
    u16(std::uint16_t(std::int16_t(v)));
  }
  return out;
}

Buffer Silence(double Seconds) { return Buffer(std::size_t(Seconds * kRate), 0.0); }

std::vector<std::uint8_t> Pickup(Rng& R) {
  Buffer b = Silence(0.1);
  const double f = R.Range(620, 880);
  Voice pluck{{{1, 1, 0.028}, {2.0, 0.3, 0.012}, {3.01, 0.1, 0.006}}, 0.002, 0.02};
  pluck.Glide = 0.05;
  pluck.GlideTime = 0.008;
  AddNote(b, 0.004, 0.096, f, 0.8, pluck);
  AddNoise(b, R, 0, 0.012, 0.35, FilterKind::Band, 3200, 2200, 1.2, 0.0005, 0.002);
  return ToWav(std::move(b), 0.5);
}

std::vector<std::uint8_t> Turn(Rng& R) {
  Buffer b = Silence(0.15);
  const bool up = R.Uniform() < 0.5;
  const double lo = R.Range(450, 650), hi = R.Range(1900, 2600);
  AddNoise(b, R, 0, 0.15, 1.0, FilterKind::Band, up ? lo : hi, up ? hi : lo, 2.2, 0, 0);
  AddNoise(b, R, 0.01, 0.12, 0.3, FilterKind::Band, up ? lo * 2 : hi * 1.5, up ? hi * 1.5 : lo * 2, 4, 0, 0);
  return ToWav(std::move(b), 0.42);
}

std::vector<std::uint8_t> Join(Rng& R) {
  Buffer b = Silence(0.2);
  // The snap: a hard, bright click, then a hollow wooden body and a small tuned ring.
  AddNoise(b, R, 0, 0.01, 1.0, FilterKind::High, 2500, 1800, 0.9, 0.0003, 0.0015);
  const double body = R.Range(480, 600);
  AddNote(b, 0.001, 0.1, body, 0.9, Voice{{{1, 1, 0.02}, {2.32, 0.45, 0.01}, {4.1, 0.2, 0.005}}, 0.0008, 0.02});
  static const int kTones[] = {72, 74, 76, 79, 81, 84};
  const double tone = MidiFrequency(kTones[R.Int(0, 5)] + 12);
  AddNote(b, 0.003, 0.195, tone, 0.3, Voice{{{1, 1, 0.06}, {2, 0.2, 0.03}}, 0.002, 0.04});
  return ToWav(std::move(b), 0.72);
}

const Voice& Bell() {
  static const Voice v{{{1, 1, 0.22}, {2.0, 0.35, 0.12}, {2.76, 0.18, 0.08}, {5.4, 0.06, 0.04}}, 0.004, 0.08};
  return v;
}

std::vector<std::uint8_t> Preview(Rng& R) {
  Buffer b = Silence(0.4);
  static const int kRoots[] = {79, 81, 84, 86};
  const int root = kRoots[R.Int(0, 3)];
  const int second = root + (R.Uniform() < 0.5 ? 7 : 4);
  AddNote(b, 0.0, 0.4, MidiFrequency(root), 0.55, Bell());
  AddNote(b, 0.09, 0.31, MidiFrequency(second), 0.45, Bell());
  return ToWav(std::move(b), 0.5);
}

Voice Brass(double Decay) {
  Voice v{{{1, 1, Decay}, {2, 0.55, Decay * 0.8}, {3, 0.4, Decay * 0.6}, {4, 0.25, Decay * 0.5},
           {5, 0.15, Decay * 0.4}, {6, 0.08, Decay * 0.3}},
          0.018, 0.05, 0.55};
  return v;
}

std::vector<std::uint8_t> Win(Rng& R) {
  const double total = 2.7;
  Buffer b = Silence(total);
  const int root = 60 + R.Int(0, 7);
  // Scale degrees of the major scale as semitones, to harmonise a third below.
  static const int kMajor[] = {0, 2, 4, 5, 7, 9, 11};
  auto degree = [&](int D) {
    const int oct = (D >= 0 ? D / 7 : (D - 6) / 7);
    return root + 12 * oct + kMajor[D - oct * 7];
  };
  struct Step {
    double Start, Length;
    int Degree;
  };
  static const Step kPatterns[2][6] = {
      {{0.00, 0.16, 0}, {0.16, 0.16, 2}, {0.32, 0.16, 4}, {0.48, 0.42, 7}, {0.92, 0.18, 4}, {1.12, 1.55, 7}},
      {{0.00, 0.22, 4}, {0.22, 0.12, 4}, {0.36, 0.22, 5}, {0.60, 0.30, 7}, {0.92, 0.18, 8}, {1.12, 1.55, 7}}};
  const Step* steps = kPatterns[R.Int(0, 1)];
  for (int i = 0; i < 6; ++i) {
    const Step& s = steps[i];
    Voice v = Brass(s.Length > 1 ? 0.9 : 0.25);
    if (s.Length > 1) {
      v.VibratoDepth = 0.004;
      v.Release = 0.5;
    }
    AddNote(b, s.Start, s.Length, MidiFrequency(degree(s.Degree)), 0.5, v);
    AddNote(b, s.Start, s.Length, MidiFrequency(degree(s.Degree - 2)), 0.3, v);
  }
  // The closing chord under the last note, and a few bells sparkling over it.
  Voice pad = Brass(1.2);
  pad.Attack = 0.06;
  pad.Release = 0.6;
  for (const int d : {-7, -3, 0}) AddNote(b, 1.12, 1.55, MidiFrequency(degree(d)), 0.22, pad);
  AddNote(b, 1.12, 1.55, MidiFrequency(root - 12), 0.3, Voice{{{1, 1, 0.8}, {2, 0.3, 0.4}}, 0.01, 0.6, 0.3});
  for (int i = 0; i < 4; ++i) {
    const double start = 1.2 + i * 0.18 + R.Range(0, 0.06);
    AddNote(b, start, 0.45, MidiFrequency(degree(7 + 2 * R.Int(0, 4))), 0.12, Bell());
  }
  return ToWav(std::move(b), 0.78);
}

std::vector<std::uint8_t> Timeout(Rng& R) {
  const double total = 1.5;
  Buffer b = Silence(total);
  const int start = 64 + R.Int(0, 5);
  // Either a chromatic slide down or a falling minor arpeggio; the last note wobbles.
  static const int kSteps[2][4] = {{0, -1, -2, -3}, {0, -3, -7, -12}};
  const int* steps = kSteps[R.Int(0, 1)];
  Voice reed{{{1, 1, 0.6}, {2, 0.15, 0.5}, {3, 0.45, 0.4}, {5, 0.2, 0.3}, {7, 0.08, 0.2}}, 0.03, 0.06, 0.6};
  const double starts[4] = {0.0, 0.3, 0.6, 0.9};
  for (int i = 0; i < 4; ++i) {
    Voice v = reed;
    double length = 0.28;
    if (i == 3) {
      length = 0.58;
      v.VibratoDepth = 0.018;
      v.VibratoRate = 5.5;
      v.Release = 0.3;
    }
    AddNote(b, starts[i], length, MidiFrequency(start + steps[i]), 0.5, v);
    AddNote(b, starts[i], length, MidiFrequency(start + steps[i] - 12), 0.25, v);
  }
  return ToWav(std::move(b), 0.7);
}

// ---------------------------------------------------------------------------------------------
// The tune

constexpr int kTicksPerQuarter = 480;

struct MidiEvent {
  std::uint32_t Tick;
  int Order;  // at the same tick: 0 meta/setup, 1 note off, 2 note on
  std::vector<std::uint8_t> Bytes;
};

void PutVarLen(std::vector<std::uint8_t>& Out, std::uint32_t V) {
  std::uint8_t buf[5];
  int n = 0;
  buf[n++] = std::uint8_t(V & 0x7F);
  while ((V >>= 7) != 0) buf[n++] = std::uint8_t(0x80 | (V & 0x7F));
  while (n > 0) Out.push_back(buf[--n]);
}

void PutBE(std::vector<std::uint8_t>& Out, std::uint32_t V, int Bytes) {
  for (int i = Bytes - 1; i >= 0; --i) Out.push_back(std::uint8_t(V >> (8 * i)));
}

class Track {
public:
  void Meta(std::uint32_t Tick, std::uint8_t Type, const std::vector<std::uint8_t>& Data) {
    std::vector<std::uint8_t> b{0xFF, Type};
    PutVarLen(b, std::uint32_t(Data.size()));
    b.insert(b.end(), Data.begin(), Data.end());
    FEvents.push_back({Tick, 0, std::move(b)});
  }
  void Name(const std::string& Text) { Meta(0, 0x03, std::vector<std::uint8_t>(Text.begin(), Text.end())); }
  void Channel(std::uint32_t Tick, std::uint8_t Status, std::uint8_t A, std::uint8_t B) {
    FEvents.push_back({Tick, 0, {Status, A, B}});
  }
  void Program(int Chan, int Program) {
    FEvents.push_back({0, 0, {std::uint8_t(0xC0 | Chan), std::uint8_t(Program)}});
  }
  void Note(int Chan, std::uint32_t Tick, std::uint32_t Length, int Key, int Velocity) {
    FEvents.push_back({Tick, 2, {std::uint8_t(0x90 | Chan), std::uint8_t(Key), std::uint8_t(Velocity)}});
    FEvents.push_back({Tick + Length, 1, {std::uint8_t(0x80 | Chan), std::uint8_t(Key), 64}});
  }
  // The chunk, ending at EndTick (every event lies at or before it).
  std::vector<std::uint8_t> Chunk(std::uint32_t EndTick) {
    std::stable_sort(FEvents.begin(), FEvents.end(), [](const MidiEvent& a, const MidiEvent& b) {
      return a.Tick != b.Tick ? a.Tick < b.Tick : a.Order < b.Order;
    });
    std::vector<std::uint8_t> body;
    std::uint32_t now = 0;
    for (const MidiEvent& e : FEvents) {
      PutVarLen(body, e.Tick - now);
      now = e.Tick;
      body.insert(body.end(), e.Bytes.begin(), e.Bytes.end());
    }
    PutVarLen(body, EndTick - now);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> out{'M', 'T', 'r', 'k'};
    PutBE(out, std::uint32_t(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }

private:
  std::vector<MidiEvent> FEvents;
};

}  // namespace

std::vector<std::string> SoundKinds() { return {"pickup", "turn", "join", "preview", "win", "timeout"}; }

std::vector<std::uint8_t> SynthesiseWav(const std::string& Kind, std::uint32_t Seed) {
  Rng r(KindSeed(Kind, Seed));
  if (Kind == "pickup") return Pickup(r);
  if (Kind == "turn") return Turn(r);
  if (Kind == "join") return Join(r);
  if (Kind == "preview") return Preview(r);
  if (Kind == "win") return Win(r);
  if (Kind == "timeout") return Timeout(r);
  throw std::invalid_argument("unknown sound kind " + Kind);
}

std::vector<std::uint8_t> ComposeMidiTune(std::uint32_t Seed) {
  Rng r(KindSeed("tune", Seed));
  constexpr int kBars = 12;
  constexpr std::uint32_t kBar = 4 * kTicksPerQuarter;
  constexpr std::uint32_t kEighth = kTicksPerQuarter / 2;
  const std::uint32_t end = kBars * kBar;

  static const int kRoots[] = {60, 62, 65, 67, 57};  // C, D, F, G, A major
  static const int kKeySignatures[] = {0, 2, -1, 1, 3};
  const int keyIndex = r.Int(0, 4);
  const int root = kRoots[keyIndex];
  const int bpm = r.Int(78, 92);
  static const int kMajor[] = {0, 2, 4, 5, 7, 9, 11};
  // Pitch of a scale degree (0 = the key note, 7 = an octave up, negative below).
  auto pitch = [&](int Base, int D) {
    const int oct = D >= 0 ? D / 7 : (D - 6) / 7;
    return Base + 12 * oct + kMajor[D - oct * 7];
  };
  // Chord roots as scale degrees; each progression ends on V so the loop falls back to its start.
  static const int kProgressions[][4] = {{0, 5, 3, 4}, {0, 3, 5, 4}, {5, 3, 0, 4}, {0, 2, 3, 4}, {3, 0, 5, 4}};
  const int* prog = kProgressions[r.Int(0, 4)];

  Track tempo;
  tempo.Name("Tessellon background tune");
  tempo.Meta(0, 0x58, {4, 2, 24, 8});
  tempo.Meta(0, 0x59, {std::uint8_t(std::int8_t(kKeySignatures[keyIndex])), 0});
  const std::uint32_t usPerQuarter = std::uint32_t(60000000 / bpm);
  tempo.Meta(0, 0x51, {std::uint8_t(usPerQuarter >> 16), std::uint8_t(usPerQuarter >> 8), std::uint8_t(usPerQuarter)});

  static const int kMelodyPrograms[] = {73, 11, 79, 68, 8};  // flute, vibraphone, ocarina, oboe, celesta
  static const int kChordPrograms[] = {89, 48, 46, 0};       // warm pad, strings, harp, piano
  const int chordProgram = kChordPrograms[r.Int(0, 3)];
  const bool arpeggiate = chordProgram == 46 || chordProgram == 0;

  Track melody, chords, bass;
  melody.Name("Melody");
  chords.Name("Chords");
  bass.Name("Bass");
  melody.Program(0, kMelodyPrograms[r.Int(0, 4)]);
  chords.Program(1, chordProgram);
  bass.Program(2, 32);  // acoustic bass
  const int volumes[3] = {96, 70, 84}, pans[3] = {64, 44, 84};
  Track* tracks[3] = {&melody, &chords, &bass};
  for (int c = 0; c < 3; ++c) {
    tracks[c]->Channel(0, std::uint8_t(0xB0 | c), 7, std::uint8_t(volumes[c]));
    tracks[c]->Channel(0, std::uint8_t(0xB0 | c), 10, std::uint8_t(pans[c]));
    tracks[c]->Channel(0, std::uint8_t(0xB0 | c), 91, 50);  // some reverb
  }

  // Chords and bass.
  for (int bar = 0; bar < kBars; ++bar) {
    const int degree = prog[bar % 4];
    const std::uint32_t t0 = bar * kBar;
    int tones[3];
    for (int k = 0; k < 3; ++k) {
      tones[k] = pitch(root - 12, degree + 2 * k);
      while (tones[k] > root + 7) tones[k] -= 12;  // close voicing around the key note
      while (tones[k] < root - 6) tones[k] += 12;
    }
    if (arpeggiate) {
      static const int kOrder[8] = {0, 1, 2, 1, 0, 2, 1, 2};
      for (int i = 0; i < 8; ++i)
        chords.Note(1, t0 + i * kEighth, i == 7 ? kEighth - 20 : kEighth * 2, tones[kOrder[i]] + (i == 5 ? 12 : 0), 44 + r.Int(0, 8));
    } else {
      for (int k = 0; k < 3; ++k) chords.Note(1, t0, kBar - 20, tones[k], 48);
    }
    const int bassRoot = pitch(root - 24, degree);
    const int fifth = pitch(root - 24, degree + 4);
    bass.Note(2, t0, kTicksPerQuarter * 2 - 30, bassRoot, 70);
    bass.Note(2, t0 + 2 * kTicksPerQuarter, kTicksPerQuarter - 30, fifth, 60);
    // A step towards the next chord's root on the last beat.
    const int next = pitch(root - 24, prog[(bar + 1) % 4]);
    bass.Note(2, t0 + 3 * kTicksPerQuarter, kTicksPerQuarter - 30, next + (next > bassRoot ? -1 : 2), 58);
  }

  // Melody: two-bar phrases in the order A B A C A, then a bar of B and a held cadence note. Each
  // phrase starts from its own note, so a phrase that comes back is heard again.
  static const int kRhythms[][6] = {{2, 2, 2, 2, 0, 0}, {3, 1, 2, 2, 0, 0}, {4, 2, 2, 0, 0, 0}, {2, 1, 1, 4, 0, 0},
                                    {6, 2, 0, 0, 0, 0}, {1, 1, 2, 2, 2, 0}, {2, 2, 4, 0, 0, 0}, {3, 3, 2, 0, 0, 0}};
  struct MelodyNote {
    int Offset, Length;  // eighths within the bar
    int Step;            // scale-degree movement from the previous note
  };
  std::vector<MelodyNote> phrases[3];
  int starts[3];
  for (auto& phrase : phrases) {
    for (int bar = 0; bar < 2; ++bar) {
      const int* rhythm = kRhythms[r.Int(0, 7)];
      int at = 0;
      for (int i = 0; i < 6 && rhythm[i] > 0; ++i) {
        static const int kSteps[] = {-2, -1, -1, 0, 1, 1, 2, 3, -3};
        phrase.push_back({bar * 8 + at, rhythm[i], kSteps[r.Int(0, 8)]});
        at += rhythm[i];
      }
    }
  }
  for (int& start : starts) start = 1 + r.Int(0, 5);  // somewhere in the middle of the range
  static const int kOrder[kBars / 2] = {0, 1, 0, 2, 0, 1};
  int degree = 0;
  for (int pair = 0; pair < kBars / 2; ++pair) {
    degree = starts[kOrder[pair]];
    const bool last = pair == kBars / 2 - 1;
    const auto& phrase = phrases[kOrder[pair]];
    for (const MelodyNote& n : phrase) {
      if (last && n.Offset >= 8) break;
      degree = std::clamp(degree + n.Step, 0, 9);  // an octave above the chords, up to the third
      // On the strong beats, fall onto a tone of the chord underneath.
      const int bar = pair * 2 + n.Offset / 8;
      const int chordRoot = prog[bar % 4];
      if (n.Offset % 4 == 0) {
        int best = degree, bestDist = 99;
        for (int d = 0; d <= 9; ++d) {
          const int rel = ((d - chordRoot) % 7 + 7) % 7;
          if ((rel == 0 || rel == 2 || rel == 4) && std::abs(d - degree) < bestDist) {
            best = d;
            bestDist = std::abs(d - degree);
          }
        }
        degree = best;
      }
      const std::uint32_t at = pair * 2 * kBar + n.Offset * kEighth;
      melody.Note(0, at, n.Length * kEighth - 24, pitch(root + 12, degree), 72 + r.Int(0, 14));
    }
    if (last) {
      // Hold the fifth of the key over the final V chord: it leads straight back to the start.
      melody.Note(0, (kBars - 1) * kBar, kBar * 3 / 4, pitch(root + 12, 4), 70);
    }
  }

  std::vector<std::uint8_t> out{'M', 'T', 'h', 'd'};
  PutBE(out, 6, 4);
  PutBE(out, 1, 2);  // format 1
  PutBE(out, 4, 2);  // tracks
  PutBE(out, kTicksPerQuarter, 2);
  for (Track* t : {&tempo, &melody, &chords, &bass}) {
    const auto chunk = t->Chunk(end);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

}  // namespace tessellon::tool
