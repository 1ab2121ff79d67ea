/*
 * Reads the control-surface page tables straight from resource bytes as native-order 16-bit words.
 * Walker steps from one sub-table header to the next, FindSubTable picks the sub-table for a
 * requested page size, and the three entry points count pages, fetch an entry or test for a size.
 * A requested size larger than a sub-table's groups pageSize / subPageSize of its pages into one
 * page.
 */
#include "hostlib/process/page_table.h"

#include <algorithm>
#include <cstring>

namespace hostlib {

namespace {

struct SubTable {
  int32_t pageSize = 0;
  int32_t pageCount = 0;
  int32_t bodyLength = 0;
  size_t body = 0;  // word index of the first entry
};

class Walker {
 public:
  // An odd trailing byte is ignored, and a null table has no words.
  explicit Walker(PageTableView table) : data(table.data), words(table.data ? table.bytes / 2 : 0) {}

  // The next sub-table, or false at the end of the table or of the bytes.
  bool Next(SubTable& out) {
    // A header needs three words; fewer remaining ends the walk.
    if (position + 3 > words) return false;
    out.pageSize = Word(position);
    if (out.pageSize == 0) return false;
    out.pageCount = Word(position + 1);
    out.bodyLength = Word(position + 2);
    out.body = position + 3;
    if (out.bodyLength < 0 || out.body + size_t(out.bodyLength) > words) return false;
    position = out.body + size_t(out.bodyLength);
    return true;
  }

  int32_t Word(size_t index) const {
    int16_t value;
    // Copying the bytes avoids an unaligned 16-bit read.
    std::memcpy(&value, data + index * 2, sizeof value);
    return value;
  }

 private:
  const uint8_t* data;
  size_t words;
  size_t position = 0;
};

// The sub-table for a requested page size: the first for -1, else the first of that size, else
// the first of size 1.
bool FindSubTable(PageTableView table, int16_t pageSize, SubTable& found) {
  Walker walker(table);
  SubTable candidate;
  bool haveOne = false;
  while (walker.Next(candidate)) {
    if (pageSize == -1 || candidate.pageSize == pageSize) {
      found = candidate;
      return true;
    }
    // The first size-1 sub-table is kept as a fallback, but a later exact match still wins.
    if (candidate.pageSize == 1 && !haveOne) {
      found = candidate;
      haveOne = true;
    }
  }
  return haveOne;
}

}  // namespace

int32_t PageTableCount(PageTableView table, int16_t pageSize) {
  SubTable sub;
  if (!table.data || !FindSubTable(table, pageSize, sub)) return -1;
  if (pageSize == -1) return sub.pageCount;
  // A requested size below the sub-table's has no pages of its own.
  const int32_t pagesPerPage = pageSize / sub.pageSize;
  if (pagesPerPage <= 0 || sub.pageCount <= 0) return 0;
  // Rounds up: a size-1 sub-table of 10 pages read at size 4 gives (10 + 3) / 4 = 3 pages.
  return (sub.pageCount + pagesPerPage - 1) / pagesPerPage;
}

int32_t PageTableEntry(PageTableView table, int16_t pageSize, int16_t page, int16_t entry) {
  SubTable sub;
  if (!table.data || !FindSubTable(table, pageSize, sub)) return -1;
  if (page < 0 || entry < 0) return 0;
  int64_t position;
  if (pageSize == -1) {
    if (page >= sub.pageCount || entry >= sub.pageSize) return 0;
    position = int64_t(page) * sub.pageSize + entry;
  } else {
    const int32_t pagesPerPage = pageSize / sub.pageSize;
    if (pagesPerPage <= 0) return 0;
    const int64_t remaining = int64_t(sub.pageCount) - int64_t(page) * pagesPerPage;
    const int64_t usable = std::min<int64_t>(pagesPerPage, remaining) * sub.pageSize;
    if (remaining <= 0 || entry >= usable) return 0;
    // Example: size-1 sub-table with 10 pages, pageSize 4, page 2, entry 1: remaining 10 - 8 = 2,
    // usable 2, position 2 * 4 + 1 = 9.
    position = int64_t(page) * pagesPerPage * sub.pageSize + entry;
  }
  // An entry past the body's words reads as 0.
  if (position >= sub.bodyLength) return 0;
  return Walker(table).Word(sub.body + size_t(position));
}

int32_t PageTableHasSize(PageTableView table, int16_t pageSize) {
  if (!table.data) return 0;
  // -1 answers 1 whenever bytes exist, even if no sub-table can be read.
  if (pageSize == -1) return 1;
  Walker walker(table);
  SubTable sub;
  while (walker.Next(sub)) {
    if (sub.pageSize == pageSize) return 1;
  }
  return 0;
}

}  // namespace hostlib
