// The banner switcher: rotation order and timer intervals, and one run on the real timer.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "core/MainThread.h"
#include "data/TBanners.h"
#include "services/uVnThreadTimer.h"

using namespace tessellon;
using namespace std::chrono_literals;

namespace {

// A container over banners with the given intervals, and a switcher that records what it shows.
struct TRotation {
  explicit TRotation(const std::vector<std::int32_t>& Intervals) {
    for (const std::int32_t I : Intervals) {
      TBanner* B = List.Add();
      B->SetInterval(I);
      Container.AddBanner(B);
    }
    Switcher.SetBanners(&Container);
    Switcher.OnSwitchBanner = [this](TObject* Sender) {
      EXPECT_EQ(Sender, &Switcher);
      Shown.push_back(Switcher.BannerIndex());
    };
  }
  std::uint32_t Interval() const { return Switcher.Timer().Interval(); }
  bool Enabled() const { return Switcher.Timer().Enabled(); }

  TBanners List;
  TBannerContainer Container;
  TBannerSwitcher Switcher;
  std::vector<std::int32_t> Shown;
};

}  // namespace

TEST(BannerSwitcher, IntervalZeroEndsTheRotation) {
  TRotation R({5000, 0, 2000});
  EXPECT_FALSE(R.Enabled());  // disabled at creation
  R.Switcher.Start();
  EXPECT_EQ(R.Shown, std::vector<std::int32_t>{0});
  EXPECT_EQ(R.Interval(), 5000u);
  EXPECT_TRUE(R.Enabled());
  // After 5 seconds the timer switches to the second banner, whose interval never fires.
  R.Switcher.SwitchNext();
  EXPECT_EQ(R.Shown, (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(R.Interval(), 0u);
}

TEST(BannerSwitcher, RotationWrapsAndFollowsEachBannersInterval) {
  TRotation R({100, 200, 300});
  R.Switcher.Start();
  std::vector<std::uint32_t> Intervals = {R.Interval()};
  for (int I = 0; I < 4; ++I) {
    R.Switcher.SwitchNext();
    Intervals.push_back(R.Interval());
  }
  EXPECT_EQ(R.Shown, (std::vector<std::int32_t>{0, 1, 2, 0, 1}));
  EXPECT_EQ(Intervals, (std::vector<std::uint32_t>{100, 200, 300, 100, 200}));
  // Start begins again at the first banner.
  R.Switcher.Start();
  EXPECT_EQ(R.Switcher.BannerIndex(), 0);
  EXPECT_EQ(R.Interval(), 100u);
}

TEST(BannerSwitcher, ASingleBannerIsShownOnceWithoutSwitching) {
  TRotation R({5000});
  R.Switcher.Start();
  EXPECT_EQ(R.Interval(), 0u);
  R.Switcher.SwitchNext();
  EXPECT_EQ(R.Switcher.BannerIndex(), 0);
  EXPECT_EQ(R.Interval(), 0u);
}

TEST(BannerSwitcher, NoContainerOrAnEmptyOneShowsNothing) {
  TBannerSwitcher Switcher;
  int Events = 0;
  Switcher.OnSwitchBanner = [&](TObject*) { ++Events; };
  Switcher.Start();
  Switcher.SwitchNext();
  TBannerContainer Empty;
  Switcher.SetBanners(&Empty);
  Switcher.Start();
  Switcher.SwitchNext();
  EXPECT_EQ(Events, 0);
  EXPECT_FALSE(Switcher.Timer().Enabled());
}

TEST(BannerSwitcher, FreedContainerOrBannersDoNotLeaveDanglingReferences) {
  TRotation R({10, 20, 30});
  R.Switcher.Start();
  R.Switcher.SwitchNext();
  R.Switcher.SwitchNext();
  EXPECT_EQ(R.Switcher.BannerIndex(), 2);
  R.List.Delete(2);
  R.List.Delete(1);
  R.Switcher.SwitchNext();  // index 2 is gone: wraps to the first
  EXPECT_EQ(R.Switcher.BannerIndex(), 0);
  EXPECT_EQ(R.Interval(), 0u);  // one banner left

  auto Container = std::make_unique<TBannerContainer>();
  TBannerSwitcher Switcher;
  Switcher.SetBanners(Container.get());
  Container.reset();
  EXPECT_EQ(Switcher.Banners(), nullptr);
  EXPECT_NO_THROW(Switcher.SwitchNext());
}

TEST(BannerSwitcherManager, OwnsItsSwitchers) {
  TBannerSwitcherManager Manager;
  TBannerSwitcher* A = Manager.Add();
  TBannerSwitcher* B = Manager.Add();
  EXPECT_EQ(Manager.Count(), 2);
  EXPECT_EQ(Manager.Items(0), A);
  EXPECT_EQ(Manager.Items(1), B);
  EXPECT_EQ(Manager.Items(2), nullptr);
  Manager.Clear();
  EXPECT_EQ(Manager.Count(), 0);
}

TEST(BannerSwitcher, RealTimerSwitchesOnceAndStopsAtIntervalZero) {
  TSimpleMainLoop Loop;
  IMainThread* Old = SetMainThread(&Loop);
  {
    TRotation R({30, 0, 30});
    R.Switcher.Start();
    // The first banner's 30 ms pass: the second is shown. Generous limit for a loaded machine.
    EXPECT_TRUE(Loop.ProcessUntil([&] { return R.Shown.size() >= 2; }, 10s));
    // Its interval is 0, so nothing follows however long we wait.
    Loop.ProcessFor(150ms);
    EXPECT_EQ(R.Shown, (std::vector<std::int32_t>{0, 1}));

    TRotation Single({20});
    Single.Switcher.Start();
    Loop.ProcessFor(100ms);
    EXPECT_EQ(Single.Shown, std::vector<std::int32_t>{0});
  }
  SetMainThread(Old);
}
