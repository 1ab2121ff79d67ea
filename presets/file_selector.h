// The modal file dialog behind the strip's load and save buttons, as an interface so that the editor
// works without a window system and tests can script the user's choice.
#pragma once

#include <optional>
#include <string>

namespace presets {

struct FileSelectorRequest {
  enum class Mode { Load, Save } mode;
  std::string title;
  std::string initialDirectory;
  std::string defaultFileName;
  std::string typeDescription;
  std::string extension;  // without the dot
};

class FileSelector {
 public:
  virtual ~FileSelector();
  // The chosen path, or nothing when the user cancelled.
  virtual std::optional<std::string> choose(const FileSelectorRequest& request) = 0;
  // Tells the user that the chosen file could not be written; returns once acknowledged.
  virtual void showError(const std::string& title, const std::string& text) = 0;
};

}  // namespace presets
