// The module's control-surface page table: an XML document the host's control surfaces read from the
// module's resources to lay the controls out on their pages. No code of the module reads it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/edition.h"

namespace adapter {

struct SurfaceTable {
  std::string_view code;  // four characters
  int pageSize;
  int pages;
};

struct PageTableControl {
  std::string name;       // the control's first name line ("Master Bypass", "4: Drive")
  std::string shortName;  // shortened for the one-line surfaces
  bool discrete = false;
};

// The surface tables of a build, with the page counts each ships with.
const std::vector<SurfaceTable>& SurfaceTables(const AdapterEdition& edition);

std::string PageTableXml(const AdapterEdition& edition, const std::vector<PageTableControl>& controls);

// Where the host finds the document among the module's resources.
inline constexpr std::string_view kPageTableResourceName = "IDR_ZXMLPAGETABLE";
inline constexpr std::int16_t kPageTableResourceLanguage = 1033;
inline constexpr std::uint32_t kPageTableResourceType = fourCC("ZXML");

}  // namespace adapter
