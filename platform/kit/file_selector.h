// The modal file dialog, run through the frame's window. Configure it, run it, read the choice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/base_object.h"
#include "platform/kit/platform_window.h"

class CFrame;

// A modal error message through the frame's window, shown the way the file dialogs are; nothing
// without a frame or a window.
void showErrorMessage(CFrame* frame, const std::string& title, const std::string& text);

class CNewFileSelector : public CBaseObject {
 public:
  enum Style { kSelectFile, kSelectSaveFile, kSelectDirectory };

  // Null without a frame or when the frame has no window.
  static SharedPointer<CNewFileSelector> create(CFrame* frame, Style style = kSelectFile);
  ~CNewFileSelector() override;

  void setTitle(const char* title);
  void setInitialDirectory(const char* directory);
  void setDefaultSaveName(const char* name);
  void setDefaultExtension(const CFileExtension& extension);
  void addFileExtension(const CFileExtension& extension);
  void setAllowMultiFileSelection(bool state) { request.multipleFiles = state; }

  // True when the user chose something; the choice replaces the previous one.
  bool runModal();
  std::int32_t getNumSelectedFiles() const noexcept { return static_cast<std::int32_t>(selected.size()); }
  // Null for an index out of range.
  const char* getSelectedFile(std::int32_t index) const noexcept;
  const kit::FileSelectorRequest& getRequest() const noexcept { return request; }

 private:
  CNewFileSelector(CFrame* frame, Style style);

  SharedPointer<CFrame> frame;
  kit::FileSelectorRequest request;
  std::vector<std::string> selected;
};
