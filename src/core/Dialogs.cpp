/*
 * Routes message dialogs to an installed box held in an atomic pointer, falling back to a
 * function-local stderr writer when none is installed.
 */
#include "core/Dialogs.h"

#include <atomic>
#include <cstdio>

namespace tessellon {

namespace {

std::atomic<IMessageBox*> gInstalled{nullptr};

const char* KindText(TMsgDlgType Kind) {
  switch (Kind) {
    case TMsgDlgType::mtError: return "Error";
    case TMsgDlgType::mtInformation: return "Information";
    case TMsgDlgType::mtWarning: return "Warning";
    case TMsgDlgType::mtConfirmation: return "Confirmation";
  }
  // Reached only for a value outside the four named kinds.
  return "Message";
}

}  // namespace

TModalResult THeadlessMessageBox::Show(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons) {
  std::fprintf(stderr, "%s: %s\n", KindText(Kind), Text.c_str());
  std::fflush(stderr);
  // The default is the refusing answer, so a yes/no question asked headless is declined.
  return Buttons == TMsgDlgButtons::mbYesNo ? TModalResult::mrNo : TModalResult::mrOk;
}

IMessageBox& MessageBox() {
  // Acquire pairs with the exchange in SetMessageBox, so an installed box is seen fully built.
  IMessageBox* installed = gInstalled.load(std::memory_order_acquire);
  if (installed) return *installed;
  static THeadlessMessageBox headless;
  return headless;
}

IMessageBox* SetMessageBox(IMessageBox* Instance) {
  return gInstalled.exchange(Instance, std::memory_order_acq_rel);
}

TModalResult MessageDlg(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons) {
  return MessageBox().Show(Text, Kind, Buttons);
}

}  // namespace tessellon
