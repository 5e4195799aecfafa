#pragma once
// Our own game sounds and background tune, made from the seed alone: a small synthesiser writes
// short effects as WAV files (PCM 16-bit mono, 22050 Hz) and a composer writes a calm, loopable
// tune as a Standard MIDI File. The same kind and seed always give the same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace tessellon::tool {

constexpr int kSynthSampleRate = 22050;

// The effect kinds, in the order --list prints them.
std::vector<std::string> SoundKinds();
// A complete WAV file. Throws std::invalid_argument for an unknown kind.
std::vector<std::uint8_t> SynthesiseWav(const std::string& Kind, std::uint32_t Seed);

// A complete Standard MIDI File, format 1: a tempo track, then melody, chords and bass tracks.
std::vector<std::uint8_t> ComposeMidiTune(std::uint32_t Seed);

}  // namespace tessellon::tool
