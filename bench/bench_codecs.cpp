// Picture codec speed on a 1024 x 768 photo-like picture. Items are pixels; bytes are the
// compressed file's bytes (decode) or the bitmap's bytes (encode).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "core/ImageCodecs.h"

using namespace tessellon;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Smooth colour fields, soft blobs, fine texture and sensor-like noise: compresses like a photo
// (about 1.2 bits per pixel at quality 75), unlike a flat or purely random picture.
Bitmap32 MakePhoto() {
  // The fixed seed keeps the noise the same on every run, and so the picture and its encoded sizes
  // too.
  Bitmap32 B(kWidth, kHeight);
  std::mt19937 Random(12345);
  std::normal_distribution<double> Noise(0.0, 9.0);
  // Pins each channel to 0..255 before the narrowing cast, so 270 becomes 255 and -3 becomes 0;
  // values in range are truncated, so 12.7 gives 12.
  auto Clamp = [](double V) { return std::uint8_t(V < 0 ? 0 : V > 255 ? 255 : V); };
  for (int Y = 0; Y < kHeight; ++Y)
    for (int X = 0; X < kWidth; ++X) {
      // U and V run from 0 to just under 1 across and down the picture.
      const double U = double(X) / kWidth, V = double(Y) / kHeight;
      // A soft bump centred at U 0.6, V 0.4: it is 1 at its centre, so red gains 70 and blue loses
      // 40 there, and about 0.34 at a distance of 0.3.
      const double Blob = std::exp(-((U - 0.6) * (U - 0.6) + (V - 0.4) * (V - 0.4)) * 12.0);
      const double Texture = 28 * std::sin(X * 0.21 + 3 * std::sin(Y * 0.05)) * std::sin(Y * 0.17 + 2 * std::cos(X * 0.03));
      const double R = 90 + 80 * U + 70 * Blob + 20 * std::sin(V * 9.0) + Texture;
      const double G = 70 + 110 * V + 40 * std::sin(U * 7.0 + V * 3.0) + 0.8 * Texture;
      const double Bl = 160 - 60 * U * V + 50 * std::cos(U * 5.0) - 40 * Blob + 0.5 * Texture;
      // Noise is drawn three times per pixel, in red, green, blue order; changing that order or
      // count changes every later pixel.
      B.SetPixel(X, Y, Color32(Clamp(R + Noise(Random)), Clamp(G + Noise(Random)), Clamp(Bl + Noise(Random))));
    }
  return B;
}

const Bitmap32& Photo() {
  // Built on first use and shared by every benchmark here, so making the picture is never timed.
  static const Bitmap32 P = MakePhoto();
  return P;
}

// 786,432 pixels, the items counted per iteration.
constexpr std::int64_t kPixels = std::int64_t(kWidth) * kHeight;

void BM_JpegDecode(benchmark::State& State) {
  // Encoded once before the loop, so only decoding is timed.
  const auto File = EncodeJpeg(Photo());
  for (auto _ : State) {
    Bitmap32 B = LoadJpeg(File.data(), File.size());
    benchmark::DoNotOptimize(B.Bits());
  }
  State.SetItemsProcessed(State.iterations() * kPixels);
  // Decode throughput is over the compressed bytes, so it does not compare directly with the
  // encode rate.
  State.SetBytesProcessed(State.iterations() * std::int64_t(File.size()));
  State.counters["file_bytes"] = double(File.size());
}
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);

void BM_JpegEncode(benchmark::State& State) {
  const Bitmap32& Src = Photo();
  std::size_t Size = 0;
  for (auto _ : State) {
    const auto File = EncodeJpeg(Src);
    Size = File.size();
    benchmark::DoNotOptimize(File.data());
  }
  State.SetItemsProcessed(State.iterations() * kPixels);
  // Encode counts the bitmap's 4 bytes per pixel, 3,145,728 per iteration.
  State.SetBytesProcessed(State.iterations() * kPixels * 4);
  State.counters["file_bytes"] = double(Size);
}
BENCHMARK(BM_JpegEncode)->Unit(benchmark::kMillisecond);

void BM_PngDecode(benchmark::State& State) {
  const auto File = EncodePng(Photo());
  for (auto _ : State) {
    Bitmap32 B = LoadPng(File.data(), File.size());
    benchmark::DoNotOptimize(B.Bits());
  }
  State.SetItemsProcessed(State.iterations() * kPixels);
  State.SetBytesProcessed(State.iterations() * std::int64_t(File.size()));
}
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);

void BM_PngEncode(benchmark::State& State) {
  const Bitmap32& Src = Photo();
  for (auto _ : State) {
    const auto File = EncodePng(Src);
    benchmark::DoNotOptimize(File.data());
  }
  State.SetItemsProcessed(State.iterations() * kPixels);
  State.SetBytesProcessed(State.iterations() * kPixels * 4);
}
BENCHMARK(BM_PngEncode)->Unit(benchmark::kMillisecond);

void BM_BmpDecode24(benchmark::State& State) {
  const auto File = EncodeBmp(Photo(), TBmpFormat::bf24);
  for (auto _ : State) {
    Bitmap32 B = LoadBmp(File.data(), File.size());
    benchmark::DoNotOptimize(B.Bits());
  }
  State.SetItemsProcessed(State.iterations() * kPixels);
  State.SetBytesProcessed(State.iterations() * std::int64_t(File.size()));
}
BENCHMARK(BM_BmpDecode24)->Unit(benchmark::kMillisecond);

}  // namespace
