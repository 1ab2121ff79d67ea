// The control-surface page tables of a process type: 16-bit words forming sub-tables of page
// size s, page count m and body length b followed by b entry words (page p, entry e at p * s + e);
// a page size of 0 ends the table. Every walk stays inside the bytes the resource holds: a body
// that claims more words than remain ends the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace hostlib {

inline constexpr size_t kUnknownPageTableLength = std::numeric_limits<size_t>::max();

struct PageTableView {
  const uint8_t* data = nullptr;
  size_t bytes = 0;
};

// The number of pages of size `pageSize` (-1: the first sub-table's own), -1 without a table.
int32_t PageTableCount(PageTableView table, int16_t pageSize);
// The entry word, 0 outside the table's pages, -1 without a table.
int32_t PageTableEntry(PageTableView table, int16_t pageSize, int16_t page, int16_t entry);
// 1 when a sub-table of that page size exists (always for -1 with a table), else 0.
int32_t PageTableHasSize(PageTableView table, int16_t pageSize);

}  // namespace hostlib
