#pragma once
// Script actions: every clickable thing names a command by identifier with a parameter list
// (TScriptItem); an action item is a captioned list of script items, an action group a captioned
// list of action items. All four persist as marker-and-chunk streams; executing a script item
// hands it to the one installed executor (the main window's command dispatcher).
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/Component.h"
#include "core/Errors.h"
#include "core/Streams.h"

namespace tessellon {

class EScriptParamErr : public EVnError {
public:
  using EVnError::EVnError;
};

class EScriptItemErr : public EVnError {
public:
  using EVnError::EVnError;
};

class EActionItemErr : public EVnError {
public:
  using EVnError::EVnError;
};

// Stream markers and chunk codes.
namespace scriptstream {
constexpr std::int32_t kParamMarker = 0x00DEEDEE;
constexpr std::int32_t kParamChunk = 0x00DEEDEF;
constexpr std::int32_t kParamEnd = 0x00DEEDE0;

constexpr std::int32_t kScriptMarker = 0x00BEEBEE;
constexpr std::int32_t kScriptChunk = 0x00BEEBEF;
constexpr std::int32_t kScriptEnd = 0x00BEEBE0;

constexpr std::int32_t kActionMarker = 0x00AEEAEE;
constexpr std::int32_t kActionInfoChunk = 0x00AEEAED;
constexpr std::int32_t kActionScriptChunk = 0x00AEEAEF;
constexpr std::int32_t kActionEnd = 0x00AEEAE0;

constexpr std::int32_t kGroupMarker = 0x00CEECEE;
constexpr std::int32_t kGroupActionChunk = 0x00CEECEF;
constexpr std::int32_t kGroupCaptionChunk = 0x00CEECED;
constexpr std::int32_t kGroupEnd = 0x00CEECE0;
}  // namespace scriptstream

// Parameter kinds this program produces; any other kind is kept as bytes.
constexpr std::int32_t kScriptParamInteger = 1;
constexpr std::int32_t kScriptParamText = 2;

// One parameter: its kind and its own copy of the bytes.
struct TScriptParam {
  std::int32_t Kind = 0;
  std::vector<std::uint8_t> Data;

  std::int32_t Size() const { return static_cast<std::int32_t>(Data.size()); }
  // The bytes as single-byte text (any kind).
  std::string AsText() const { return std::string(Data.begin(), Data.end()); }
  // The first four bytes as a little-endian integer; 0 when there are fewer.
  std::int32_t AsInteger() const;

  friend bool operator==(const TScriptParam&, const TScriptParam&) = default;
};

class TScriptParameter : public TObject {
public:
  TScriptParameter() = default;
  TScriptParameter(const TScriptParameter&) = delete;
  TScriptParameter& operator=(const TScriptParameter&) = delete;

  // Copies Size bytes from Data (which may be null only when Size is 0). A negative size
  // raises EScriptParamErr.
  TScriptParam& Add(std::int32_t Kind, std::int32_t Size, const void* Data);
  TScriptParam& AddText(std::string_view Text);
  TScriptParam& AddInteger(std::int32_t Value);
  // Index outside 0..Count-1 raises EListError.
  TScriptParam& Items(std::int32_t Index);
  const TScriptParam& Items(std::int32_t Index) const;
  void Delete(std::int32_t Index);
  void Clear() { FItems.clear(); }
  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }

  // Replaces the own parameters by copies of Source's.
  void Assign(const TScriptParameter& Source);

  void SaveToStream(TStream& Stream) const;
  // Appends the parameters read to those already held. A wrong marker raises EScriptParamErr
  // "Invalid script parameter stream."; a stream that ends early raises EReadError.
  void LoadFromStream(TStream& Stream);

private:
  // Held by pointer so that references handed out stay valid while the list grows.
  std::vector<std::unique_ptr<TScriptParam>> FItems;
};

class TActionItem;
class TActionGroup;

class TScriptItem : public TComponent {
public:
  TScriptItem();
  ~TScriptItem() override;

  std::int32_t ID() const { return FID; }
  void SetID(std::int32_t Value) { FID = Value; }
  TScriptParameter& Parameter() { return *FParameter; }
  const TScriptParameter& Parameter() const { return *FParameter; }
  TActionItem* ActionOwner() const { return FActionOwner; }
  void SetActionOwner(TActionItem* Value) { FActionOwner = Value; }
  // The control that triggered the script; a plain reference, cleared by whoever sets it.
  TObject* ActualSender() const { return FActualSender; }
  void SetActualSender(TObject* Value) { FActualSender = Value; }

  // Copies ID and the parameters.
  void Assign(const TScriptItem& Source);
  void SaveToStream(TStream& Stream) const;
  // A wrong marker raises EScriptItemErr "Invalid script item stream."; parameters read are
  // appended to those held.
  void LoadFromStream(TStream& Stream);
  // Calls the installed executor with (ActualSender, ID, Parameter); does nothing without one.
  void Execute();

private:
  std::int32_t FID = 0;
  std::unique_ptr<TScriptParameter> FParameter;
  TActionItem* FActionOwner = nullptr;
  TObject* FActualSender = nullptr;
};

class TActionItem : public TComponent {
public:
  TActionItem() = default;
  ~TActionItem() override;

  std::int32_t ID() const { return FID; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(std::string Value) { FCaption = std::move(Value); }
  TActionGroup* ActionGroup() const { return FActionGroup; }
  // The first group an item gets draws its ID: a random integer in [0, 2147483646] that no
  // action item of that group holds yet.
  void SetActionGroup(TActionGroup* Value);

  // A new script item owned by this item, with ActionOwner set, appended.
  TScriptItem* AddScript();
  // Index outside 0..ScriptCount-1 raises EListError.
  TScriptItem* Scripts(std::int32_t Index) const;
  std::int32_t ScriptCount() const { return static_cast<std::int32_t>(FScripts.size()); }
  void ClearScripts();

  // Copies the caption and copies of all script items (replacing the own ones); not the ID.
  void Assign(const TActionItem& Source);
  void SaveToStream(TStream& Stream) const;
  // A wrong marker raises EActionItemErr "Invalid action item stream.". Script items read are
  // appended to those held.
  void LoadFromStream(TStream& Stream);

protected:
  void Notification(TComponent* Component, TOperation Operation) override;

private:
  friend class TActionGroup;
  void SetIDFromStream(std::int32_t Value);

  std::int32_t FID = 0;
  std::string FCaption;
  TActionGroup* FActionGroup = nullptr;
  TActionGroup* FListedIn = nullptr;  // the group whose action list holds this item
  std::vector<TScriptItem*> FScripts;  // owned as components, in order
};

class TActionGroup : public TComponent {
public:
  TActionGroup() = default;
  ~TActionGroup() override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(std::string Value) { FCaption = std::move(Value); }

  // A new action item owned by the group, with ActionGroup set (and so its ID drawn), appended.
  TActionItem* AddAction();
  // Index outside 0..ActionCount-1 raises EListError.
  TActionItem* Actions(std::int32_t Index) const;
  // Frees the action item at Index.
  void DeleteAction(std::int32_t Index);
  void ClearActions();
  std::int32_t ActionCount() const { return static_cast<std::int32_t>(FActions.size()); }
  // True when one of the group's action items has this ID.
  bool HasActionID(std::int32_t ID) const;

  void SaveToStream(TStream& Stream) const;
  // A wrong marker reads nothing and raises nothing. Action items read are appended.
  void LoadFromStream(TStream& Stream);

protected:
  void Notification(TComponent* Component, TOperation Operation) override;

private:
  friend class TActionItem;
  void ActionIDChanged(std::int32_t OldID, std::int32_t NewID);
  void ForgetAction(TActionItem* Item);

  std::string FCaption;
  std::vector<TActionItem*> FActions;  // owned as components, in order
  // Every listed action's ID (with repeats, as loaded streams may repeat them), so that drawing a
  // fresh ID stays cheap however many actions a group holds.
  std::multiset<std::int32_t> FIDs;
};

// The one global executor of script items: (sender, command identifier, parameters).
using TScriptExecuteHandler =
    std::function<void(TObject* Sender, std::int32_t ID, TScriptParameter* Parameter)>;

const TScriptExecuteHandler& ScriptExecuteHandler();
// Installs Handler (an empty one uninstalls); returns the handler installed before.
TScriptExecuteHandler SetScriptExecuteHandler(TScriptExecuteHandler Handler);

}  // namespace tessellon
