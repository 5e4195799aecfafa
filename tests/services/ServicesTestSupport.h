#pragma once
// Helpers shared by the services tests: environment variables that are put back when the test
// ends, and the folder and file helpers of tests/support.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "support/Bytes.h"
#include "support/TempDir.h"

namespace tessellon::testing_support {

class TScopedEnv {
public:
  TScopedEnv(const char* Name, const std::optional<std::string>& Value) : FName(Name) {
    if (const char* old = std::getenv(Name)) FOld = std::string(old);
    if (Value)
      ::setenv(Name, Value->c_str(), 1);
    else
      ::unsetenv(Name);
  }
  ~TScopedEnv() {
    if (FOld)
      ::setenv(FName.c_str(), FOld->c_str(), 1);
    else
      ::unsetenv(FName.c_str());
  }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
  std::string FName;
  std::optional<std::string> FOld;
};

using testsupport::TTempDir;
inline constexpr auto& ReadFile = testsupport::ReadText;
inline constexpr auto& WriteFile = testsupport::WriteText;

inline bool PathExists(const std::string& Name) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(Name, ec));
}

}  // namespace tessellon::testing_support
