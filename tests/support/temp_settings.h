// Gives a test its own settings root for as long as the object lives, so no test ever reads or
// writes the user's real settings or another test's.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <unistd.h>

namespace testsupport {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "emberline-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) dir = pattern;
  }
  ~TempDir() {
    std::error_code error;
    if (!dir.empty()) std::filesystem::remove_all(dir, error);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const noexcept { return dir; }

 private:
  std::filesystem::path dir;
};

class TempSettingsRoot {
 public:
  TempSettingsRoot() {
    if (const char* old = std::getenv("VOQ_SETTINGS_ROOT")) previous = old;
    ::setenv("VOQ_SETTINGS_ROOT", root.path().c_str(), 1);
  }
  ~TempSettingsRoot() {
    if (previous)
      ::setenv("VOQ_SETTINGS_ROOT", previous->c_str(), 1);
    else
      ::unsetenv("VOQ_SETTINGS_ROOT");
  }
  TempSettingsRoot(const TempSettingsRoot&) = delete;
  TempSettingsRoot& operator=(const TempSettingsRoot&) = delete;

  const std::filesystem::path& path() const noexcept { return root.path(); }
  std::filesystem::path key(const std::string& name) const { return root.path() / name; }

 private:
  TempDir root;
  std::optional<std::string> previous;
};

}  // namespace testsupport
