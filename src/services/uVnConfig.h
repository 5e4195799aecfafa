#pragma once
// Per-user configuration, standard helper functions and the program-wide objects
// AppConfig and StandardFunc.
//
// The per-user store is a small text file $XDG_CONFIG_HOME/Software/<Key>.ini (or
// ~/.config/Software/<Key>.ini) with one section "[Software\<Key>]" and one value a line:
//   Name=sz:text   Name=expand_sz:text   Name=dword:123
// Names and texts are escaped (\\ \n \r \t \xHH; in names also = [ ; #), so any bytes
// survive; lines that do not parse are skipped.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/Component.h"

namespace tessellon {

enum class TVnConfigStore { vnRegistry, vnIni };

// Kinds of a configuration value.
constexpr std::uint8_t kConfigString = 1;
constexpr std::uint8_t kConfigExpandString = 2;
constexpr std::uint8_t kConfigInteger = 3;  // kept as decimal text

struct TVnConfigItem {
  std::string Value;
  std::string Name;
  std::uint8_t Kind = kConfigString;
};

class TVnCustomConfig : public TComponent {
public:
  TVnCustomConfig();

  int ItemCount() const { return static_cast<int>(FItems.size()); }
  TVnConfigItem& Items(int Index) { return *FItems.at(static_cast<std::size_t>(Index)); }
  const TVnConfigItem& Items(int Index) const { return *FItems.at(static_cast<std::size_t>(Index)); }
  TVnConfigItem* AddItem();
  void ClearItems() { FItems.clear(); }

  TVnConfigStore Store() const { return FStore; }
  void SetStore(TVnConfigStore Value) { FStore = Value; }
  // The executable's file name without its ending (see AppNameFromFileName).
  const std::string& AppName() const { return FAppName; }
  void SetAppName(const std::string& Value) { FAppName = Value; }

  void Load();
  void Save();
  // Replaces the items with the values kept under "Software\" + Key; nothing changes when
  // there is nothing kept there or it cannot be read.
  void LoadFromRegistry(const std::string& Key);
  // Writes every item under "Software\" + Key, keeping the other values there. Errors end
  // the save silently.
  void SaveToRegistry(const std::string& Key);

  // The last item whose name equals Name, ignoring (ASCII) case; nullptr when none.
  TVnConfigItem* Find(const std::string& Name);
  // The value of the last string item (kind 1) named Name; Default when there is none.
  std::string ReadString(const std::string& Name, const std::string& Default) const;
  void WriteString(const std::string& Name, const std::string& Value);
  void WriteInteger(const std::string& Name, std::int32_t Number);

  // The file that stands in for "Software\" + Key; empty when there is no usable
  // configuration folder or the key cannot name a file.
  static std::string RegistryFileName(const std::string& Key);

private:
  std::vector<std::unique_ptr<TVnConfigItem>> FItems;
  TVnConfigStore FStore = TVnConfigStore::vnRegistry;
  std::string FAppName;
};

class TVnConfig : public TVnCustomConfig {};

// The running program's file name (from /proc/self/exe), without its folder.
std::string ExecutableFileName();
// FileName without its folder, and without its last four characters when they are a dot and
// three letters (".exe", ".scr", ...): "game.exe" -> "game", "tessellon" -> "tessellon".
std::string AppNameFromFileName(const std::string& FileName);

class TVnStandardFunc {
public:
  // Seeded from the clock.
  TVnStandardFunc();
  virtual ~TVnStandardFunc() = default;

  void Seed(std::uint32_t Value);
  // Uniform in 0 .. Max - 1 (0 when Max < 1); every number drawn is kept in Drawn().
  virtual int RandomInt(int Max);
  const std::vector<int>& Drawn() const { return FDrawn; }

  static std::string IntToText(std::int64_t N);
  // ASCII letters only, so the result does not depend on the locale.
  static std::string LowerText(const std::string& S);
  // Copies Count 32-bit values; the ranges may overlap.
  static void MoveLongs(const void* Source, void* Dest, std::size_t Count);
  template <class T>
  static void FreeIfAssigned(std::unique_ptr<T>& Ref) {
    Ref.reset();
  }
  // Hands freed heap memory back to the system.
  virtual void TrimWorkingSet();
  // The user's documents folder: XDG_DOCUMENTS_DIR from user-dirs.dirs when it exists,
  // else ~/Documents when it exists, else the home folder. Owner (a window) is unused here.
  virtual std::string GetDocumentsFolder(const void* Owner = nullptr);
  // S as a 32-bit decimal integer (optional sign), or 0 when it is not one.
  static std::int32_t TextToIntDefault0(const std::string& S);

private:
  std::mt19937 FRandom;
  std::vector<int> FDrawn;
};

// Strict decimal 32-bit conversion; false when Text is not one.
bool TryTextToInt(const std::string& Text, std::int32_t& Value);

// The program-wide helper object. SetStandardFunc installs a replacement (not owned);
// nullptr restores the default. Returns the one installed before (nullptr for the default).
TVnStandardFunc& StandardFunc();
TVnStandardFunc* SetStandardFunc(TVnStandardFunc* Instance);

// The program-wide configuration, loaded when first used. FinalizeAppConfig saves it (the
// shell calls it when the program ends); should nobody call it, the default object is saved
// when static objects are destroyed. SetAppConfig installs a replacement (not owned, never
// loaded or saved here); nullptr restores the default.
TVnConfig& AppConfig();
TVnConfig* SetAppConfig(TVnConfig* Instance);
void FinalizeAppConfig();

}  // namespace tessellon
