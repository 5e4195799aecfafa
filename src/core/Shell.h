#pragma once
// The desktop's "open": hands a file or address to whatever program the user has chosen for it.
// The Qt shell installs the real one; the headless default only records what it was asked.
#include <string>
#include <vector>

namespace tessellon {

enum class TShowMode { smHidden, smNormal };

class IShell {
public:
  virtual ~IShell() = default;
  // Opens Target (a file name or a URL) with the user's program for it; false when nothing was
  // started (an empty target, a target that cannot be passed safely, or a failed launch).
  virtual bool Open(const std::string& Target, TShowMode Mode) = 0;
};

// Opens nothing: every request is recorded (tests read them). An empty target is refused.
class THeadlessShell : public IShell {
public:
  struct TRequest {
    std::string Target;
    TShowMode Mode = TShowMode::smNormal;
    friend bool operator==(const TRequest&, const TRequest&) = default;
  };

  bool Open(const std::string& Target, TShowMode Mode) override;
  const std::vector<TRequest>& Requests() const { return FRequests; }
  void ClearRequests() { FRequests.clear(); }

private:
  std::vector<TRequest> FRequests;
};

// The installed instance, or the headless default.
IShell& Shell();
// Installs Instance (not owned; it must outlive its use). nullptr restores the default.
// Returns the instance installed before (nullptr when it was the default).
IShell* SetShell(IShell* Instance);

}  // namespace tessellon
