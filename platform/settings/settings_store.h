// Per-user settings in files, in place of the registry: one file per value at
// <root>/<key>/<value name>, holding exactly the value's bytes. The root is $VOQ_SETTINGS_ROOT, else
// $XDG_CONFIG_HOME/VOQ-tonesmith, else ~/.config/VOQ-tonesmith. Like registry keys, the folder is
// looked up anew on every access, and nothing stays open between accesses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// The folder that holds every key; empty when no home can be found.
std::filesystem::path settingsRoot();

class SettingsStore {
 public:
  explicit SettingsStore(std::string key) : key(std::move(key)) {}

  // The stored bytes, or nothing when the key or the value is missing or unreadable.
  std::optional<std::vector<std::uint8_t>> read(std::string_view name) const;
  std::optional<std::string> readString(std::string_view name) const;

  // Written to a temporary file beside the value and renamed into place, so a reader never sees a
  // half-written value and a failed write leaves the old one. A value equal to the stored one is left
  // untouched. Answers whether the value is stored.
  bool write(std::string_view name, std::span<const std::uint8_t> bytes) const;
  bool writeString(std::string_view name, std::string_view text) const;

  // Answers whether a value was removed.
  bool remove(std::string_view name) const;

  const std::string& keyName() const noexcept { return key; }

 private:
  std::optional<std::filesystem::path> valuePath(std::string_view name) const;

  std::string key;
};

}  // namespace settings
