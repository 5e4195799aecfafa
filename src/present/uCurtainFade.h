#pragma once
// The fade of the curtain window: a still picture whose window alpha steps by 20 every 30 ms,
// from nearly opaque to nearly transparent (fade out) or the other way (fade in), after which
// the window closes. The steps and their timing live here; the window only applies them.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/Component.h"

namespace tessellon {

class TVnThreadTimer;

class TCurtainFade : public TComponent {
public:
  static constexpr std::uint32_t kInterval = 30;  // milliseconds between steps
  static constexpr std::uint8_t kStep = 20;
  static constexpr std::uint8_t kFadeOutStart = 254;
  static constexpr std::uint8_t kFadeInStart = 1;
  static constexpr std::uint8_t kFadeOut = 0;
  static constexpr std::uint8_t kFadeIn = 1;

  // The timer is created disabled with its 30 ms interval; its ticks (on the main thread) run
  // FadeStep.
  TCurtainFade();
  ~TCurtainFade() override;

  // 0 fade out (opaque to transparent), 1 fade in (transparent to opaque). Set before StartFade.
  std::uint8_t Direction = kFadeOut;
  // The window alpha now (255 until a fade has started).
  std::uint8_t Alpha() const { return FAlpha; }
  // Steps run since the last StartFade.
  int Steps() const { return FSteps; }
  // A fade is under way.
  bool Fading() const;
  TVnThreadTimer& FadeTimer() { return *FFadeTimer; }

  // The window applies these: the alpha changed, the curtain is to be shown, to be closed.
  std::function<void(std::uint8_t Alpha)> OnAlpha;
  TNotifyEvent OnShow;
  TNotifyEvent OnClose;
  // Called once a fade has ended and the curtain has closed.
  TNotifyEvent OnFinished;

  // Alpha 254 (fade out) or 1 (fade in), timer on, curtain shown. Starting again while a fade
  // runs begins that fade anew.
  void StartFade();
  // One tick: fade in raises an alpha below 235 by 20, fade out lowers one above 20 by 20;
  // otherwise the fade is over: timer off, curtain closed, OnFinished. A fade therefore closes
  // on its 13th step.
  void FadeStep();

private:
  void SetAlpha(std::uint8_t Value);

  std::uint8_t FAlpha = 255;
  int FSteps = 0;
  std::unique_ptr<TVnThreadTimer> FFadeTimer;
};

}  // namespace tessellon
