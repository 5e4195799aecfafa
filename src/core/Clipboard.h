#pragma once
// The system clipboard, reduced to what the game needs: named formats holding bytes.
// The Qt shell installs the real one; without it a process-local clipboard serves.
#include <cstdint>
#include <string>
#include <vector>

namespace tessellon {

class IClipboard {
public:
  virtual ~IClipboard() = default;
  virtual bool HasFormat(const std::string& Format) = 0;
  // Empty when the format is not there.
  virtual std::vector<std::uint8_t> GetData(const std::string& Format) = 0;
  // Replaces the clipboard's content; false when it could not be set.
  virtual bool SetData(const std::string& Format, const std::vector<std::uint8_t>& Data) = 0;
};

IClipboard& Clipboard();
// Installs a replacement (not owned); null goes back to the process-local one. Returns the previous.
IClipboard* SetClipboard(IClipboard* Instance);

}  // namespace tessellon
