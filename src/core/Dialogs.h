#pragma once
// Message boxes. The shell installs a real one; the default writes to stderr and answers
// the harmless button, so headless tools and tests never block on a dialog.
#include <string>

namespace tessellon {

enum class TMsgDlgType { mtError, mtInformation, mtWarning, mtConfirmation };
enum class TMsgDlgButtons { mbOK, mbYesNo };
enum class TModalResult { mrOk, mrYes, mrNo };

class IMessageBox {
public:
  virtual ~IMessageBox() = default;
  // Shows Text and returns the button pressed (mrOk for mbOK; mrYes or mrNo for mbYesNo).
  virtual TModalResult Show(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons) = 0;
};

// Writes "<kind>: <text>" to stderr; answers mrOk, or mrNo to a yes/no question.
class THeadlessMessageBox : public IMessageBox {
public:
  TModalResult Show(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons) override;
};

// The installed instance, or the headless default.
IMessageBox& MessageBox();
// Installs Instance (not owned; it must outlive its use). nullptr restores the default.
// Returns the instance installed before (nullptr when it was the default).
IMessageBox* SetMessageBox(IMessageBox* Instance);

// Shorthand for MessageBox().Show(...).
TModalResult MessageDlg(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons);

}  // namespace tessellon
