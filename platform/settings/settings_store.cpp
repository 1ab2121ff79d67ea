#include "platform/settings/settings_store.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "platform/files/atomic_file.h"

namespace settings {

namespace {

const char* nonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != 0 ? value : nullptr;
}

// Value names are plain words chosen by the program; refuse anything that could leave the key's folder.
bool isPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name)
    if (c == '/' || c == 0) return false;
  return true;
}

// The largest value we ever store is a bank; anything much larger is not ours.
constexpr std::size_t kMaxValueBytes = 1 << 20;

}  // namespace

std::filesystem::path settingsRoot() {
  if (const char* root = nonEmptyEnv("VOQ_SETTINGS_ROOT")) return root;
  if (const char* config = nonEmptyEnv("XDG_CONFIG_HOME")) return std::filesystem::path(config) / "VOQ-tonesmith";
  if (const char* home = nonEmptyEnv("HOME")) return std::filesystem::path(home) / ".config" / "VOQ-tonesmith";
  return {};
}

std::optional<std::filesystem::path> SettingsStore::valuePath(std::string_view name) const {
  const std::filesystem::path root = settingsRoot();
  if (root.empty() || !isPlainName(key) || !isPlainName(name)) return std::nullopt;
  return root / key / std::string(name);
}

std::optional<std::vector<std::uint8_t>> SettingsStore::read(std::string_view name) const {
  const auto path = valuePath(name);
  if (!path) return std::nullopt;
  auto bytes = files::readFileHead(*path, kMaxValueBytes + 1);
  if (!bytes || bytes->size() > kMaxValueBytes) return std::nullopt;
  return bytes;
}

std::optional<std::string> SettingsStore::readString(std::string_view name) const {
  const auto bytes = read(name);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

bool SettingsStore::write(std::string_view name, std::span<const std::uint8_t> bytes) const {
  // read() refuses anything larger, so storing it would only look like success.
  if (bytes.size() > kMaxValueBytes) return false;
  const auto path = valuePath(name);
  if (!path) return false;
  // Hosts build and destroy instances by the dozen while scanning; a value that did not change must
  // not cost a new file and a flush to disk each time.
  const auto stored = read(name);
  if (stored && std::equal(stored->begin(), stored->end(), bytes.begin(), bytes.end())) return true;
  std::error_code error;
  std::filesystem::create_directories(path->parent_path(), error);
  if (error) return false;
  return files::writeFileAtomically(*path, bytes);
}

bool SettingsStore::writeString(std::string_view name, std::string_view text) const {
  return write(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool SettingsStore::remove(std::string_view name) const {
  const auto path = valuePath(name);
  if (!path) return false;
  std::error_code error;
  return std::filesystem::remove(*path, error);
}

}  // namespace settings
