/*
 * Runs a game client's life cycle: a 10 ms thread timer counts ticks while the game runs, and
 * Start, Pause, Resume and Stop switch that timer and pass the new state to SetState. SetState
 * reports each real change to HandleMessage as a kGameMessageCommand message. SendGameMessage
 * routes a message to HandleMessage and, if FErrorCode is then nonzero, shows an error dialog and
 * ends the program.
 */
#include "jigsaw/uVnApplicationClient.h"

#include <cstdlib>

#include "core/Dialogs.h"
#include "services/uVnConfig.h"

namespace tessellon {

// The timer is built disabled, so ticks only arrive after Start or Resume.
TVnCustomApplicationClient::TVnCustomApplicationClient() : FTimer(std::make_unique<TVnThreadTimer>()) {
  FTimer->SetInterval(10);
  FTimer->SetEnabled(false);
  FTimer->SetOnTimer([this](TObject*) { Tick(); });
}

TVnCustomApplicationClient::~TVnCustomApplicationClient() {
  // The timer goes first, so that no tick reaches a half-destroyed object.
  FTimer.reset();
}

void TVnCustomApplicationClient::AfterConstruction() { CreateObjects(); }

// FObjectsFreed makes a second call return at once, so FreeObjects runs at most once.
void TVnCustomApplicationClient::FreeObjectsOnce() {
  if (FObjectsFreed) return;
  FObjectsFreed = true;
  FreeObjects();
}

void TVnCustomApplicationClient::SetProject(TVnCustomProject* Project) {
  FProject = Project;
  RegisterReference(Project, "Project");
}

void TVnCustomApplicationClient::SetObjectProperty(const std::string& LowerName, TComponent* Value) {
  if (LowerName == "project") FProject = static_cast<TVnCustomProject*>(Value);
}

void TVnCustomApplicationClient::Tick() { ++FTicks; }

// The three parts appear on separate lines in one dialog; once it is dismissed, TerminateProgram
// ends the program.
void TVnCustomApplicationClient::ShowError(std::int32_t Code, const std::string& Text, const std::string& Place) {
  MessageDlg("Error : " + std::to_string(Code) + "\r" + Text + "\r" + Place, TMsgDlgType::mtError,
             TMsgDlgButtons::mbOK);
  TerminateProgram();
}

void TVnCustomApplicationClient::TerminateProgram() {
  if (OnTerminate) OnTerminate(this);
  else std::exit(EXIT_FAILURE);
}

// This handler only clears FErrorCode, so with it SendGameMessage never shows an error.
void TVnCustomApplicationClient::HandleMessage(std::uint32_t, std::int32_t&, std::int32_t&) { FErrorCode = 0; }

void TVnCustomApplicationClient::NewGame() { StandardFunc().TrimWorkingSet(); }

void TVnCustomApplicationClient::Start() {
  FTimer->SetEnabled(true);
  SetState(kGameRunning);
}

void TVnCustomApplicationClient::Pause() {
  FTimer->SetEnabled(false);
  SetState(kGamePaused);
}

void TVnCustomApplicationClient::Resume() {
  FTimer->SetEnabled(true);
  SetState(kGameRunning);
}

void TVnCustomApplicationClient::Stop() {
  FTimer->SetEnabled(false);
  SetState(kGameStopped);
}

void TVnCustomApplicationClient::CloseGame() {
  Stop();
  FTicks = 0;
}

void TVnCustomApplicationClient::SendGameMessage(std::uint32_t Number, std::int32_t P1, std::int32_t P2) {
  HandleMessage(Number, P1, P2);
  if (FErrorCode != 0) ShowError(FErrorCode, "", "");
}

void TVnCustomApplicationClient::SetState(std::uint8_t S) {
  // Setting the current state again sends no message; for example, Resume while running leaves
  // HandleMessage uncalled.
  if (S == FState) return;
  FState = S;
  std::int32_t p1 = S;
  std::int32_t p2 = 0;
  HandleMessage(kGameMessageCommand, p1, p2);
}

}  // namespace tessellon
