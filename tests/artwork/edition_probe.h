// The first and the reduced edition's bitmaps for the tests: each painted once per test process
// straight from its edition's painter, so that tests of both editions can look at pictures that
// share a number without repainting them in turn through the registry.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "editor/emberlet_layout.h"
#include "editor/emberline1_layout.h"
#include "platform/kit/image.h"
#include "resources/emberlet_artwork.h"
#include "resources/emberline1_artwork.h"

namespace editiontest {

using emberline2::layout::BitmapSpec;

enum class Edition { Emberline, Emberlet };

struct EditionInfo {
  Edition edition;
  const char* name;
  const editor::layout::LayoutTables& (*tables)() noexcept;
  kit::Image (*paint)(const BitmapSpec&);
  void (*registerArtwork)();
};

inline const EditionInfo& infoOf(Edition edition) {
  static const EditionInfo kInfos[] = {
      {Edition::Emberline, "emberline", emberline::layout::tables, paintEmberline1Bitmap, registerEmberline1Artwork},
      {Edition::Emberlet, "emberlet", emberlet::layout::tables, paintEmberletBitmap, registerEmberletArtwork},
  };
  return kInfos[edition == Edition::Emberline ? 0 : 1];
}

inline const BitmapSpec& specOf(Edition edition, std::int32_t id) {
  for (const BitmapSpec& spec : infoOf(edition).tables().bitmaps)
    if (spec.id == id) return spec;
  throw std::logic_error("no such bitmap in the edition");
}

inline const kit::Image& painted(Edition edition, std::int32_t id) {
  static std::map<std::pair<Edition, std::int32_t>, kit::Image> cache;
  const auto key = std::make_pair(edition, id);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, infoOf(edition).paint(specOf(edition, id))).first;
  return it->second;
}

// A bitmap of an edition, for test names and parameters.
struct EditionBitmap {
  Edition edition;
  BitmapSpec spec;
};

inline void PrintTo(const EditionBitmap& bitmap, std::ostream* os) {
  *os << infoOf(bitmap.edition).name << " " << bitmap.spec.id << " " << bitmap.spec.name;
}

inline std::string testName(const ::testing::TestParamInfo<EditionBitmap>& info) {
  return std::string(infoOf(info.param.edition).name) + "_" + std::to_string(info.param.spec.id);
}

inline std::vector<EditionBitmap> everyBitmap() {
  std::vector<EditionBitmap> result;
  for (const Edition edition : {Edition::Emberline, Edition::Emberlet})
    for (const BitmapSpec& spec : infoOf(edition).tables().bitmaps) result.push_back({edition, spec});
  return result;
}

}  // namespace editiontest
