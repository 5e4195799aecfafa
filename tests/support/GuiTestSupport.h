#pragma once
// Helpers for the control-tree tests: a private headless engine per test, and controls that record
// what reaches them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/PaintBox.h"
#include "gui/uVnBufferGraphicEngine.h"
#include "gui/uVnGUIControl.h"
#include "gui/uVnGUIWorkspace.h"
#include "gui/uVnSkinEngine.h"

namespace tessellon::guitest {

// Installs its own buffer engine with a headless paint box of Width x Height and a skin with the
// built-in default theme; puts the previous ones back afterwards.
class TEngineScope {
public:
  explicit TEngineScope(int Width = 200, int Height = 150) {
    FPrevious = SetGraphicEngine(&FEngine);
    FPreviousSkin = SetGamesSkin(std::make_unique<TVnGamesSkin>());
    FEngine.CreateControl(nullptr);
    FEngine.SetSize(Width, Height);
  }
  ~TEngineScope() {
    SetGraphicEngine(FPrevious);
    SetGamesSkin(std::move(FPreviousSkin));
  }
  TEngineScope(const TEngineScope&) = delete;
  TEngineScope& operator=(const TEngineScope&) = delete;

  TVnBufferGraphicEngine& Engine() { return FEngine; }
  Bitmap32& Buffer() { return *FEngine.GetBuffer(nullptr); }
  THeadlessPaintBox& PaintBox() { return static_cast<THeadlessPaintBox&>(*FEngine.PaintBox()); }

private:
  TVnBufferGraphicEngine FEngine;
  TVnCustomGraphicEngine* FPrevious = nullptr;
  std::unique_ptr<TVnGamesSkin> FPreviousSkin;
};

// One event that reached a recording control.
struct TEvent {
  std::string Who;
  std::string What;  // "mouse", "key", "enter", "leave", "activate", "draw"
  TPoint P;
  int Kind = 0;
  friend bool operator==(const TEvent&, const TEvent&) = default;
};

inline std::ostream& operator<<(std::ostream& Out, const TEvent& E) {
  return Out << E.Who << ":" << E.What << "(" << E.P.X << "," << E.P.Y << ") kind " << E.Kind;
}

using TLog = std::vector<TEvent>;

// A control that logs its mouse actions, keys, enter/leave, activation and drawing.
class TRecorder : public TVnGUIControl {
public:
  explicit TRecorder(TLog* Log = nullptr) : FLog(Log) {}
  std::string ClassName() const override { return "TRecorder"; }

  void MouseAction(TPoint P, std::uint8_t Kind, std::uint8_t, std::uint8_t) override { Add("mouse", P, Kind); }
  void KeyAction(std::uint16_t Key, std::uint8_t Kind, std::uint8_t) override { Add("key", {Key, 0}, Kind); }
  void MouseEnter() override {
    TVnGUIControl::MouseEnter();
    Add("enter", {}, 0);
  }
  void MouseLeave() override {
    TVnGUIControl::MouseLeave();
    Add("leave", {}, 0);
  }
  void Activate() override { Add("activate", {}, 0); }
  void Draw() override { Add("draw", {GetScreenRect().Left, GetScreenRect().Top}, 0); }

  // Placement in one call: position and size.
  TRecorder* Place(int X, int Y, int W, int H) {
    SetPosition({X, Y});
    SetSize(W, H);
    return this;
  }

private:
  void Add(const char* What, TPoint P, int Kind) {
    if (FLog) FLog->push_back({Name(), What, P, Kind});
  }
  TLog* FLog;
};

// Makes a named recorder child of Parent at (X, Y) with size W x H.
inline TRecorder* AddRecorder(TVnGUIObject& Parent, TLog& Log, const std::string& Name, int X, int Y, int W,
                              int H) {
  TRecorder* r = TVnGUIObject::Create<TRecorder>(Parent, &Log);
  r->SetName(Name);
  r->Place(X, Y, W, H);
  return r;
}

// The events of one kind of record only.
inline TLog Only(const TLog& Log, const std::string& What) {
  TLog out;
  for (const TEvent& e : Log)
    if (e.What == What) out.push_back(e);
  return out;
}

}  // namespace tessellon::guitest
