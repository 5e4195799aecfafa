/*
 * Provides the clipboard the rest of the code reaches through Clipboard(): an installed
 * implementation when one is set, otherwise a process-wide map from format name to bytes.
 */
#include "core/Clipboard.h"

#include <map>

namespace tessellon {

namespace {
class TLocalClipboard : public IClipboard {
public:
  bool HasFormat(const std::string& Format) override { return FData.count(Format) != 0; }
  std::vector<std::uint8_t> GetData(const std::string& Format) override {
    const auto it = FData.find(Format);
    return it == FData.end() ? std::vector<std::uint8_t>{} : it->second;
  }
  bool SetData(const std::string& Format, const std::vector<std::uint8_t>& Data) override {
    // Clearing first keeps one format at a time, so setting "text" after "image" leaves
    // HasFormat("image") false.
    FData.clear();
    FData[Format] = Data;
    return true;
  }

private:
  std::map<std::string, std::vector<std::uint8_t>> FData;
};

TLocalClipboard& LocalClipboard() {
  static TLocalClipboard instance;
  return instance;
}

IClipboard* gClipboard = nullptr;
}  // namespace

IClipboard& Clipboard() { return gClipboard ? *gClipboard : LocalClipboard(); }

IClipboard* SetClipboard(IClipboard* Instance) {
  IClipboard* previous = gClipboard;
  gClipboard = Instance;
  return previous;
}

}  // namespace tessellon
