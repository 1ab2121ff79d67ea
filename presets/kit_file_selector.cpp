/*
 * Adapts the kit's file dialog to the FileSelector interface. choose builds a single-file load or
 * save dialog on the editor's frame from the request and runs it modally. showError hands the
 * message to the kit's error box on the same frame.
 */
#include "presets/kit_file_selector.h"

#include "platform/kit/file_selector.h"

namespace presets {

std::optional<std::string> KitFileSelector::choose(const FileSelectorRequest& request) {
  const bool save = request.mode == FileSelectorRequest::Mode::Save;
  const SharedPointer<CNewFileSelector> selector =
      CNewFileSelector::create(frame.get(), save ? CNewFileSelector::kSelectSaveFile : CNewFileSelector::kSelectFile);
  if (!selector) return std::nullopt;
  const CFileExtension type{request.typeDescription, request.extension};
  selector->setTitle(request.title.c_str());
  selector->setInitialDirectory(request.initialDirectory.c_str());
  selector->addFileExtension(type);
  // Only a save dialog takes a default name and default extension; a load dialog just filters by
  // the one type.
  if (save) {
    selector->setDefaultSaveName(request.defaultFileName.c_str());
    selector->setDefaultExtension(type);
  }
  selector->setAllowMultiFileSelection(false);
  // A dialog that was not confirmed, or that gave back any count other than one, is treated as a
  // cancel.
  if (!selector->runModal() || selector->getNumSelectedFiles() != 1) return std::nullopt;
  return std::string(selector->getSelectedFile(0));
}

void KitFileSelector::showError(const std::string& title, const std::string& text) {
  showErrorMessage(frame.get(), title, text);
}

}  // namespace presets
