// The file dialog of the kit, run modally through the window of the editor's frame. The editor
// uses it whenever it has a frame and no other selector was given.
#pragma once

#include "platform/kit/frame.h"
#include "presets/file_selector.h"

namespace presets {

class KitFileSelector final : public FileSelector {
 public:
  explicit KitFileSelector(CFrame* frame) : frame(frame) {}

  // Nothing when the frame has no window, when the user cancelled, or when more than one file came
  // back.
  std::optional<std::string> choose(const FileSelectorRequest& request) override;
  void showError(const std::string& title, const std::string& text) override;

 private:
  SharedPointer<CFrame> frame;
};

}  // namespace presets
