// The module's control-surface page table: an XML document the host's control surfaces read from the
// module's resources to lay the controls out on their pages. No code of the module reads it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/edition.h"

namespace hostlib {
class CProcess;
}

namespace adapter {

struct SurfaceTable {
  std::string_view code;  // four characters
  int pageSize;
  int pages;
};

// A surface lays controls out by name: every text here is what the control itself answers.
struct PageTableControl {
  struct ShortName {
    int length;
    std::string text;
  };
  std::string name;                   // the control's full name ("Master Bypass", "0:  Process ")
  std::vector<ShortName> shortNames;  // for the one-line surfaces
  bool discrete = false;
};

// The surface tables of a build, with the page counts each ships with.
const std::vector<SurfaceTable>& SurfaceTables(const AdapterEdition& edition);

// The lengths the one-line surfaces ask the shortened names for.
inline constexpr int kShortNameLengths[] = {8, 5, 3};

// The process's controls as the page table names them, in control order. A parameter that reads
// nothing at any position and has no unit gives a surface nothing to show and is left out. The
// discrete controls are the master bypass, the two-state controls, and the learned controls whose
// every position reads the same (one state: a switch on a surface, not a fader).
std::vector<PageTableControl> PageTableControls(const hostlib::CProcess& process);

std::string PageTableXml(const AdapterEdition& edition, const std::vector<PageTableControl>& controls);

// Where the host finds the document among the module's resources.
inline constexpr std::string_view kPageTableResourceName = "IDR_ZXMLPAGETABLE";
inline constexpr std::int16_t kPageTableResourceLanguage = 1033;
inline constexpr std::uint32_t kPageTableResourceType = fourCC("ZXML");

}  // namespace adapter
