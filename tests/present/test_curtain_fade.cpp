// The curtain's fade: the alphas it steps through, when it closes and tells so, and its timer.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "core/MainThread.h"
#include "present/uCurtainFade.h"
#include "services/uVnThreadTimer.h"

using namespace tessellon;
using namespace std::chrono_literals;

namespace {

// Counts each callback and records every reported alpha; the finish check makes sure OnClose has
// run just before each OnFinished.
struct TRecorder {
  std::vector<int> Alphas;
  int Shown = 0, Closed = 0, Finished = 0;
  void Attach(TCurtainFade& Fade) {
    Fade.OnAlpha = [this](std::uint8_t A) { Alphas.push_back(A); };
    Fade.OnShow = [this](TObject*) { ++Shown; };
    Fade.OnClose = [this](TObject*) { ++Closed; };
    Fade.OnFinished = [this](TObject*) {
      // Closed before it says it has finished.
      EXPECT_EQ(Closed, Finished + 1);
      ++Finished;
    };
  }
};

// An arithmetic run, for example Steps(254, -20, 13) gives 254, 234, ..., 254 - 20*12 = 14.
std::vector<int> Steps(int From, int By, int Count) {
  std::vector<int> v;
  for (int i = 0; i < Count; ++i) v.push_back(From + By * i);
  return v;
}

TEST(CurtainFade, EachDirectionStepsThirteenTimesAndClosesOnce) {
  struct TCase {
    std::uint8_t Direction;
    std::vector<int> Alphas;  // the start and every step before the close
  };
  const std::vector<TCase> cases = {
      {TCurtainFade::kFadeOut, Steps(254, -20, 13)},  // 254 .. 14
      {TCurtainFade::kFadeIn, Steps(1, 20, 13)},      // 1 .. 241, never opaque
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Direction));
    TCurtainFade fade;
    TRecorder r;
    r.Attach(fade);
    fade.Direction = c.Direction;
    fade.StartFade();
    EXPECT_EQ(r.Shown, 1);
    EXPECT_TRUE(fade.Fading());
    // Twelve steps keep the fade running; only the thirteenth, taken next, closes it, so thirteen
    // steps yield thirteen recorded alphas including the start.
    for (int i = 0; i < 12; ++i) fade.FadeStep();
    EXPECT_EQ(r.Closed, 0) << "still open after 12 steps";
    EXPECT_TRUE(fade.Fading());
    fade.FadeStep();
    EXPECT_EQ(fade.Steps(), 13);
    EXPECT_EQ(r.Alphas, c.Alphas);
    EXPECT_EQ(r.Closed, 1);
    EXPECT_EQ(r.Finished, 1);
    EXPECT_FALSE(fade.Fading());
    EXPECT_EQ(fade.FadeTimer().Interval(), TCurtainFade::kInterval);
  }
}

TEST(CurtainFade, AnUnknownDirectionClosesAtTheFirstStep) {
  TCurtainFade fade;
  TRecorder r;
  r.Attach(fade);
  // Seven matches neither kFadeOut nor kFadeIn, and the first step then ends the fade.
  fade.Direction = 7;
  fade.StartFade();
  fade.FadeStep();
  EXPECT_EQ(r.Finished, 1);
  EXPECT_EQ(fade.Steps(), 1);
}

TEST(CurtainFade, RunsOnItsTimerAndARestartBeginsAnew) {
  TSimpleMainLoop loop;
  // The fade's timer only fires while this loop is processed; the previous main thread is put back
  // after the block, so the fade is destroyed while the test loop is still installed.
  IMainThread* previous = SetMainThread(&loop);
  {
    TCurtainFade fade;
    TRecorder r;
    r.Attach(fade);
    fade.Direction = TCurtainFade::kFadeOut;
    fade.StartFade();
    // ProcessUntil gives false if the condition is still unmet after the timeout, and ASSERT then
    // ends the test.
    ASSERT_TRUE(loop.ProcessUntil([&] { return fade.Steps() >= 3; }, 5000ms));
    // Fading in from here starts at 1 again and still needs its 13 steps.
    fade.Direction = TCurtainFade::kFadeIn;
    // Restarting mid-fade resets the step count and the alpha rather than carrying on from the
    // fade-out's state.
    fade.StartFade();
    EXPECT_EQ(fade.Alpha(), 1);
    ASSERT_TRUE(loop.ProcessUntil([&] { return r.Finished > 0; }, 5000ms));
    EXPECT_EQ(r.Finished, 1);
    EXPECT_EQ(fade.Steps(), 13);
    // 241 is 1 + 20*12, the last alpha of a fade-in before it closes.
    EXPECT_EQ(r.Alphas.back(), 241);
    // No step after the close.
    loop.ProcessFor(100ms);
    EXPECT_EQ(fade.Steps(), 13);
  }
  SetMainThread(previous);
}

}  // namespace
