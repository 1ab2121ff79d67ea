/*
 * Wraps a kit::FileSelectorRequest: setters fill the request, runModal hands it to the frame's
 * platform window and keeps the returned paths, and getSelectedFile reads them back by index.
 * create refuses to build a selector that has no window to show a dialog in.
 */
#include "platform/kit/file_selector.h"

#include "platform/kit/frame.h"

SharedPointer<CNewFileSelector> CNewFileSelector::create(CFrame* frame, Style style) {
  if (!frame || !frame->getPlatformWindow()) return nullptr;
  return owned(new CNewFileSelector(frame, style));
}

CNewFileSelector::CNewFileSelector(CFrame* frame, Style style) : frame(frame) {
  using RequestStyle = kit::FileSelectorRequest::Style;
  // Plain file selection maps to an Open request.
  request.style = style == kSelectSaveFile ? RequestStyle::Save
                  : style == kSelectDirectory ? RequestStyle::Directory
                                              : RequestStyle::Open;
}

CNewFileSelector::~CNewFileSelector() = default;

// Null text is stored as an empty string, here and in the setters below.
void CNewFileSelector::setTitle(const char* title) { request.title = title ? title : ""; }

void CNewFileSelector::setInitialDirectory(const char* directory) {
  request.initialDirectory = directory ? directory : "";
}

void CNewFileSelector::setDefaultSaveName(const char* name) { request.defaultSaveName = name ? name : ""; }

void CNewFileSelector::setDefaultExtension(const CFileExtension& extension) { request.defaultExtension = extension; }

void CNewFileSelector::addFileExtension(const CFileExtension& extension) { request.extensions.push_back(extension); }

bool CNewFileSelector::runModal() {
  kit::PlatformWindow* window = frame->getPlatformWindow();
  // The window is looked up again, so a frame that has lost its window yields an empty choice and
  // false.
  selected = window ? window->runFileSelector(request) : std::vector<std::string>();
  // Without multiple selection only the first path is kept.
  if (!request.multipleFiles && selected.size() > 1) selected.resize(1);
  return !selected.empty();
}

void showErrorMessage(CFrame* frame, const std::string& title, const std::string& text) {
  kit::PlatformWindow* window = frame != nullptr ? frame->getPlatformWindow() : nullptr;
  if (window != nullptr) window->showMessage({title, text});
}

const char* CNewFileSelector::getSelectedFile(std::int32_t index) const noexcept {
  // The pointer stays valid until the next runModal replaces the selection.
  return index >= 0 && index < getNumSelectedFiles() ? selected[static_cast<std::size_t>(index)].c_str() : nullptr;
}
