// Turning a dialog item whose text is a view description into the view it describes.
#pragma once

#include "hostlib/views/item_list_resource.h"
#include "hostlib/views/plugin_view.h"
#include "hostlib/views/view_description.h"

namespace hostlib {

// The module's indexed strings (between the resource-file bracket) and its version.
class ModuleDescriptionSource : public ViewDescriptionSource {
 public:
  std::optional<std::string> IndexedString(std::int16_t listId, std::int16_t index) override;
  std::string VersionString() override;
};

// The view the item's text describes, created and read; null (and recognised false) when the text
// is no valid description or reading it fails. Never throws.
CPlugInView* CreateViewFromDescription(const ItemListEntry& entry, bool* recognised);

}  // namespace hostlib
