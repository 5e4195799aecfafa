#pragma once
// Helpers shared by the services tests: a private folder and environment variables that are
// put back when the test ends.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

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

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempDir {
public:
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vn-services-XXXXXX").string();
    if (::mkdtemp(pattern.data())) FPath = pattern;
  }
  ~TTempDir() {
    std::error_code ec;
    // Anything a test locked is unlocked first, so it can go.
    for (auto it = std::filesystem::recursive_directory_iterator(FPath, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec)) std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                                             std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(FPath, ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }

private:
  std::string FPath;
};

inline std::string ReadFile(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteFile(const std::string& Name, const std::string& Text) {
  std::filesystem::create_directories(std::filesystem::path(Name).parent_path());
  std::ofstream out(Name, std::ios::binary | std::ios::trunc);
  out << Text;
}

inline bool PathExists(const std::string& Name) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(Name, ec));
}

}  // namespace tessellon::testing_support
