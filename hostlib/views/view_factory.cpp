/*
 * Turns a dialog item into a view by parsing its text with a source that reads the module's
 * strings and version. The parsed view type picks a registered creator, and the new view is
 * configured from the item. The view then reads the description through a cursor. A failure at any
 * step yields null and leaves recognised false.
 */
#include "hostlib/views/view_factory.h"

#include <memory>

#include "hostlib/core/tmx_error.h"
#include "hostlib/views/custom_view.h"
#include "hostlib/views/view_host.h"
#include "platform/kova/zellext.h"

namespace hostlib {

std::optional<std::string> ModuleDescriptionSource::IndexedString(std::int16_t listId, std::int16_t index) {
  PlugInResFileScope resources;
  // The buffer starts zeroed, so if it is left untouched the length byte gives an empty string.
  std::uint8_t text[256] = {};
  ZxGetIndString(text, listId, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string ModuleDescriptionSource::VersionString() {
  return ViewModuleVersion();
}

CPlugInView* CreateViewFromDescription(const ItemListEntry& entry, bool* recognised) {
  *recognised = false;
  ModuleDescriptionSource source;
  const auto description = ParseViewDescription(entry.data, &source);
  if (!description) return nullptr;
  // The catch-all below turns any exception from these steps into a null result.
  try {
    const ViewCreator creator = ViewCreatorAt(description->ViewType());
    ThrowIfNull(reinterpret_cast<const void*>(creator));
    // The unique_ptr frees the view if a later step throws.
    std::unique_ptr<CPlugInView> view(creator());
    ThrowIfNull(view.get());
    // Only custom views read descriptions.
    auto* custom = dynamic_cast<CCustomView*>(view.get());
    ThrowIfNull(custom);
    view->SetClickable(entry.IsEnabled());
    view->SetBounds(&entry.rect);
    view->SetSourceItem(&entry);
    DescriptionCursor cursor(*description);
    custom->ReadDescription(cursor);
    *recognised = true;
    return view.release();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace hostlib
