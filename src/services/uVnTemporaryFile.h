#pragma once
// Temporary files that are deleted again: by this object when it goes, and, when a
// configuration is given, by the next run should this one not manage to.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "services/uVnConfig.h"

namespace tessellon {

class TVnTemporaryFiles {
public:
  // Config is not owned and must outlive this object (or be given up with SetConfig(nullptr)).
  explicit TVnTemporaryFiles(TVnCustomConfig* Config = nullptr);
  // CleanUp.
  ~TVnTemporaryFiles();
  TVnTemporaryFiles(const TVnTemporaryFiles&) = delete;
  TVnTemporaryFiles& operator=(const TVnTemporaryFiles&) = delete;

  std::vector<std::string>& DeleteList() { return FDeleteList; }
  std::vector<std::string>& FolderList() { return FFolderList; }
  TVnCustomConfig* Config() const { return FConfig; }

  // Takes Config, loads the lists it keeps and cleans up what they name.
  void SetConfig(TVnCustomConfig* Config);
  // With a Config: the lists from its values "deletelist" and "deletefolder".
  void LoadLists();
  // With a Config: the lists into its values "DeleteList" and "DeleteFolder".
  void SaveLists();

  // An unused name "<private>/<pid>_<random>.<ext>", where <private> is PrivateFolder of the
  // temporary folder (or of the Config's "TemporaryFolder"); ".wav" and "wav" give the same
  // ending. Throws EVnError when the folder cannot be had or no free name turns up.
  std::string MakeTempName(const std::string& Extension);
  // Writes Count bytes into a new temporary file (made with O_EXCL and O_NOFOLLOW, mode 0600),
  // lists it for deletion and returns its name. On failure shows "Error creating temporary file"
  // and returns "".
  std::string CreateTempFile(const std::string& Extension, const void* Bytes, std::size_t Count);
  // "<Base>/tessellon-<uid>", made with mode 0700 when missing; refused (EVnError) when it is not
  // a folder this user owns. The first time in a process, files in it left by processes that
  // have ended are removed.
  static std::string PrivateFolder(const std::string& Base);
  // Removes "<pid>_*" files of Folder whose process no longer runs (once per folder and process).
  static void RemoveStaleFiles(const std::string& Folder);
  // Deletes the listed files and (empty) folders; what cannot be deleted stays listed.
  void CleanUp();

  // The system's temporary folder: $TMPDIR when it is an absolute path of at most 255
  // characters, else /tmp.
  static std::string SystemTempFolder();

  // Comma-separated lists as the settings keep them: items with spaces, commas, quotes or
  // control characters are double-quoted with inner quotes doubled.
  static std::string ToCommaText(const std::vector<std::string>& Items);
  static std::vector<std::string> FromCommaText(const std::string& Text);

private:
  std::string BaseFolder() const;

  std::vector<std::string> FDeleteList;
  std::vector<std::string> FFolderList;
  TVnCustomConfig* FConfig = nullptr;
  // Names only need to differ between runs, not to repeat in tests: a generator of our own.
  std::mt19937 FRandom;
};

}  // namespace tessellon
