#include "resources/artwork_sets.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/kit/resources.h"

namespace emberline2::artwork {

namespace {

// A set holds a number for as long as the registry keeps the painter it registered there: the
// painter carries a token, and the token goes with the painter when someone unregisters the number or
// registers something else under it.
struct Holder {
  ArtworkSet set;
  std::weak_ptr<const int> token;
};

// Every editor registers its set as it opens, on whichever thread the host opens it: the holders
// are kept under a lock, held over a whole set so that a number's holder and painter change together.
std::mutex holdersMutex;

std::map<std::int32_t, Holder>& holders() {
  static std::map<std::int32_t, Holder> kHolders;
  return kHolders;
}

void take(ArtworkSet set, const layout::BitmapSpec& bitmap, BitmapPainter paint) {
  auto token = std::make_shared<const int>(0);
  holders()[bitmap.id] = {set, token};
  kit::ResourceRegistry::instance().registerPainter(bitmap.id,
                                                    [&bitmap, paint, token] { return paint(bitmap); });
}

std::optional<ArtworkSet> holderOf(std::int32_t id) {
  const auto it = holders().find(id);
  if (it == holders().end()) return std::nullopt;
  if (it->second.token.expired()) {
    holders().erase(it);
    return std::nullopt;
  }
  return it->second.set;
}

}  // namespace

std::optional<ArtworkSet> artworkSetOf(std::int32_t id) {
  const std::lock_guard hold(holdersMutex);
  return holderOf(id);
}

void registerArtworkSet(ArtworkSet set, std::span<const layout::BitmapSpec> bitmaps, BitmapPainter paint) {
  const auto& registry = kit::ResourceRegistry::instance();
  const std::lock_guard hold(holdersMutex);
  for (const layout::BitmapSpec& bitmap : bitmaps) {
    const std::optional<ArtworkSet> holder = holderOf(bitmap.id);
    const bool free = !registry.contains(bitmap.id);
    if (free || (holder && *holder != set)) take(set, bitmap, paint);
  }
}

void forceRegisterArtworkSet(ArtworkSet set, std::span<const layout::BitmapSpec> bitmaps, BitmapPainter paint) {
  const std::lock_guard hold(holdersMutex);
  for (const layout::BitmapSpec& bitmap : bitmaps) take(set, bitmap, paint);
}

}  // namespace emberline2::artwork
