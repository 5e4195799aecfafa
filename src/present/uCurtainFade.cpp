/*
 * Drives the curtain's alpha from a timer that starts disabled: StartFade sets the first alpha and
 * enables it, each tick runs FadeStep, and the last step disables it and raises OnClose, then
 * OnFinished.
 */
#include "present/uCurtainFade.h"

#include "services/uVnThreadTimer.h"

namespace tessellon {

TCurtainFade::TCurtainFade() : FFadeTimer(std::make_unique<TVnThreadTimer>()) {
  FFadeTimer->SetEnabled(false);
  FFadeTimer->SetInterval(kInterval);
  FFadeTimer->SetOnTimer([this](TObject*) { FadeStep(); });
}

TCurtainFade::~TCurtainFade() {
  // The timer goes first: no step may reach a half-destroyed fade.
  FFadeTimer.reset();
}

bool TCurtainFade::Fading() const { return FFadeTimer && FFadeTimer->Enabled(); }

void TCurtainFade::SetAlpha(std::uint8_t Value) {
  FAlpha = Value;
  if (OnAlpha) OnAlpha(FAlpha);
}

void TCurtainFade::StartFade() {
  FSteps = 0;
  SetAlpha(Direction == kFadeOut ? kFadeOutStart : kFadeInStart);
  FFadeTimer->SetEnabled(true);
  if (OnShow) OnShow(this);
}

void TCurtainFade::FadeStep() {
  ++FSteps;
  // The bounds keep the byte from wrapping: fade in stops at 241 (1 plus 12 steps of 20), fade out
  // at 14 (254 less 12 steps).
  if (Direction == kFadeIn && FAlpha < 235) {
    SetAlpha(static_cast<std::uint8_t>(FAlpha + kStep));
    return;
  }
  if (Direction == kFadeOut && FAlpha > 20) {
    SetAlpha(static_cast<std::uint8_t>(FAlpha - kStep));
    return;
  }
  FFadeTimer->SetEnabled(false);
  if (OnClose) OnClose(this);
  if (OnFinished) OnFinished(this);
}

}  // namespace tessellon
