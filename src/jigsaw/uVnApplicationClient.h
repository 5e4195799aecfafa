#pragma once
// The game object that is not a window: a component the main window drives with a small set of
// virtual operations (new game, start, pause, resume, stop, close). It keeps the game state, a
// 10 ms tick and a message entry point with error reporting.
//
// Make one with Create<T>(...): the objects of the concrete class are created after the whole
// object exists (CreateObjects), which a C++ constructor cannot dispatch to.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "data/uVnProject.h"
#include "gui/uVnGUIControl.h"
#include "gui/uVnGameMessages.h"
#include "services/uVnThreadTimer.h"

namespace tessellon {

// State values.
constexpr std::uint8_t kGameStopped = 0;
constexpr std::uint8_t kGameRunning = 1;
constexpr std::uint8_t kGamePaused = 2;

class TVnCustomApplicationClient : public TVnComponent, public IVnGUIApplication {
public:
  // A new T, constructed and then completed with AfterConstruction (CreateObjects runs there).
  template <class T, class... Args>
  static std::unique_ptr<T> Create(Args&&... A) {
    auto obj = std::make_unique<T>(std::forward<Args>(A)...);
    obj->AfterConstruction();
    return obj;
  }

  // The timer: 10 ms, disabled, its tick calls Tick. Use Create, which also runs CreateObjects.
  TVnCustomApplicationClient();
  ~TVnCustomApplicationClient() override;

  // Runs CreateObjects; a descendant that overrides calls the inherited one first.
  virtual void AfterConstruction();

  TVnCustomProject* Project() const { return FProject; }
  TVnThreadTimer& Timer() { return *FTimer; }
  std::int32_t Ticks() const { return FTicks; }
  std::int32_t ErrorCode() const { return FErrorCode; }
  void SetErrorCode(std::int32_t Value) { FErrorCode = Value; }
  std::uint8_t State() const { return FState; }

  virtual void SetProject(TVnCustomProject* Project);
  virtual void CreateObjects() = 0;
  // Runs once, from the destructor of the most derived class that calls FreeObjectsOnce.
  virtual void FreeObjects() = 0;
  virtual void Tick();
  // An error box "Error : <code>" CR text CR place, then the program ends (TerminateProgram).
  virtual void ShowError(std::int32_t Code, const std::string& Text, const std::string& Place);
  // Base: ErrorCode = 0.
  void HandleMessage(std::uint32_t Number, std::int32_t& P1, std::int32_t& P2) override;
  // Trims the working set.
  virtual void NewGame();
  virtual void Start();
  virtual void Pause();
  virtual void Resume();
  virtual void Stop();
  virtual void CloseGame();
  // HandleMessage; a non-zero ErrorCode afterwards goes to ShowError.
  virtual void SendGameMessage(std::uint32_t Number, std::int32_t P1, std::int32_t P2);

  // Every change of state is also game command 0, 1 or 2; setting the same state sends nothing.
  void SetState(std::uint8_t S);

  // Called by TerminateProgram instead of ending the process, when set (the shell quits its loop).
  TNotifyEvent OnTerminate;

protected:
  // After a fatal error: OnTerminate when set, else the process exits with status 1.
  virtual void TerminateProgram();
  // For destructors: FreeObjects, unless it ran already.
  void FreeObjectsOnce();
  void SetObjectProperty(const std::string& LowerName, TComponent* Value) override;

private:
  TVnCustomProject* FProject = nullptr;
  std::unique_ptr<TVnThreadTimer> FTimer;
  std::int32_t FTicks = 0;
  std::int32_t FErrorCode = 0;
  std::uint8_t FState = kGameStopped;
  bool FObjectsFreed = false;
};

}  // namespace tessellon
