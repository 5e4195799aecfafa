// Sound latency as the player meets it: from the moment the game asks for a sound (a join) to the
// first sample reaching the sink. The sink is a synchronised fakesink, so the time includes the
// pipeline's own start, not a sound card's buffer. Cases:
// - BM_SoundLatencyReady: the sound's pipeline made and prerolled (the game opens its sounds after
//   the first frame), played from the start;
// - BM_SoundLatencyAgain: the same sound played again after it ended (it is rewound first);
// - BM_SoundLatencyFirstUse: a sound asked for before its pipeline was made (GStreamer running).
// Target: at most 30 ms in every case.
#include <benchmark/benchmark.h>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/MainThread.h"
#include "gst/uVnGstMediaDevice.h"
#include "support/Bytes.h"

using namespace tessellon;
using Clock = std::chrono::steady_clock;

namespace {

std::atomic<std::int64_t> gFirstSample{0};

gboolean OnHandoff(GSignalInvocationHint*, guint, const GValue*, gpointer) {
  std::int64_t expected = 0;
  gFirstSample.compare_exchange_strong(expected, Clock::now().time_since_epoch().count());
  return TRUE;
}

// Every fakesink's handoff, whichever pipeline made it.
bool HookHandoffs() {
  GstElement* probe = gst_element_factory_make("fakesink", nullptr);
  if (!probe) return false;
  const guint signal = g_signal_lookup("handoff", G_OBJECT_TYPE(probe));
  gst_object_unref(probe);
  if (signal == 0) return false;
  g_signal_add_emission_hook(signal, 0, OnHandoff, nullptr, nullptr);
  return true;
}

std::string MakeJoinSound() {
  // A short 16-bit mono click, as a join sound is.
  const std::uint32_t rate = 22050, samples = rate / 5;
  testsupport::Bytes out;
  auto text = [&](const char* S) { out.insert(out.end(), S, S + 4); };
  text("RIFF");
  testsupport::Put32(out, 36 + samples * 2);
  text("WAVE");
  text("fmt ");
  testsupport::Put32(out, 16);
  testsupport::Put16(out, 1);
  testsupport::Put16(out, 1);
  testsupport::Put32(out, rate);
  testsupport::Put32(out, rate * 2);
  testsupport::Put16(out, 2);
  testsupport::Put16(out, 16);
  text("data");
  testsupport::Put32(out, samples * 2);
  for (std::uint32_t i = 0; i < samples; ++i)
    testsupport::Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.3))));
  const std::string name = "/tmp/tessellon-bench-join-" + std::to_string(getpid()) + ".wav";
  testsupport::WriteBytes(name, out);
  return name;
}

bool WaitPrerolled(GstElement* Pipeline) {
  return Pipeline &&
         gst_element_get_state(Pipeline, nullptr, nullptr, 5 * GST_SECOND) == GST_STATE_CHANGE_SUCCESS;
}

// Milliseconds from Play to the first sample at the sink; -1 when none came within 5 s.
double PlayAndWait(TVnGstMediaDevice& Device) {
  gFirstSample = 0;
  const auto start = Clock::now();
  Device.Play();
  while (gFirstSample == 0 && Clock::now() - start < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  if (gFirstSample == 0) return -1;
  return std::chrono::duration<double, std::milli>(Clock::duration(gFirstSample.load()) - start.time_since_epoch())
      .count();
}

// One measured play; false (and the benchmark failed) when nothing reached the sink.
bool Record(benchmark::State& State, double Ms, std::vector<double>& All) {
  if (Ms < 0) {
    State.SkipWithError("no sample reached the sink");
    return false;
  }
  State.SetIterationTime(Ms / 1000.0);
  All.push_back(Ms);
  return true;
}

void Report(benchmark::State& State, std::vector<double>& Ms) {
  if (Ms.empty()) return;
  std::sort(Ms.begin(), Ms.end());
  State.counters["median_ms"] = Ms[Ms.size() / 2];
  State.counters["worst_ms"] = Ms.back();
}

}  // namespace

namespace {

TSimpleMainLoop* gLoop = nullptr;

std::string& JoinSound() {
  static std::string name = MakeJoinSound();
  return name;
}

// Plays until the end of the sound has been seen, so the next Play starts from a rewind.
void PlayToEnd(TVnGstMediaDevice& Device, TSimpleMainLoop& Loop) {
  Loop.ProcessUntil([&] { return Device.Mode() == TMediaMode::mpStopped; }, std::chrono::milliseconds(5000));
}

void BM_SoundLatencyReady(benchmark::State& State) {
  std::vector<double> ms;
  for (auto _ : State) {
    TVnGstMediaDevice device;
    device.Open(JoinSound());
    WaitPrerolled(device.Pipeline());
    const double t = PlayAndWait(device);
    if (!Record(State, t, ms)) break;
  }
  Report(State, ms);
}
BENCHMARK(BM_SoundLatencyReady)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SoundLatencyAgain(benchmark::State& State) {
  TSimpleMainLoop& loop = *gLoop;
  TVnGstMediaDevice device;
  device.Open(JoinSound());
  WaitPrerolled(device.Pipeline());
  PlayAndWait(device);
  std::vector<double> ms;
  for (auto _ : State) {
    State.PauseTiming();
    PlayToEnd(device, loop);
    State.ResumeTiming();
    const double t = PlayAndWait(device);
    if (!Record(State, t, ms)) break;
  }
  Report(State, ms);
}
BENCHMARK(BM_SoundLatencyAgain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SoundLatencyFirstUse(benchmark::State& State) {
  std::vector<double> ms;
  for (auto _ : State) {
    // Opened before the first frame, played after it, before its pipeline was made.
    TVnGstMediaDevice::DeferOpening();
    TVnGstMediaDevice device;
    device.Open(JoinSound());
    TVnGstMediaDevice::StartDeferredDevices();
    const double t = PlayAndWait(device);
    if (!Record(State, t, ms)) break;
  }
  Report(State, ms);
}
BENCHMARK(BM_SoundLatencyFirstUse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  setenv("TESSELLON_AUDIO_SINK", "fakesink name=latency sync=true signal-handoffs=true", 1);
  TSimpleMainLoop loop;
  gLoop = &loop;
  IMainThread* previous = SetMainThread(&loop);
  if (!TVnGstMediaDevice::Available() || !HookHandoffs()) {
    std::fprintf(stderr, "bench_sound: GStreamer or its fakesink is missing\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(JoinSound().c_str());
  SetMainThread(previous);
  return 0;
}
