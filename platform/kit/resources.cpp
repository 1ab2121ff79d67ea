/*
 * Holds the process-wide map from resource id to pixels or a painter, guarded by one mutex. A
 * registration replaces any earlier entry for that id. find turns a painter into pixels the first
 * time the id is asked for and keeps them, so later calls share one image. ScopedResource ties a
 * registration to an object's lifetime and removes the id in its destructor.
 */
#include "platform/kit/resources.h"

#include <utility>

namespace kit {

namespace {
// Both ends are included.
bool inRange(std::int32_t id) { return id >= kFirstResourceId && id <= kLastResourceId; }
}  // namespace

ResourceRegistry& ResourceRegistry::instance() {
  static ResourceRegistry registry;
  return registry;
}

bool ResourceRegistry::registerImage(std::int32_t id, Image image) {
  if (!inRange(id)) return false;
  // The image is wrapped before the lock is taken, so the lock covers only the map update.
  auto pixels = std::make_shared<const Image>(std::move(image));
  const std::lock_guard hold(mutex);
  entries[id] = Entry{std::move(pixels), {}};
  return true;
}

bool ResourceRegistry::registerPainter(std::int32_t id, Painter painter) {
  // An empty function is refused, since find would have nothing to call.
  if (!inRange(id) || !painter) return false;
  const std::lock_guard hold(mutex);
  entries[id] = Entry{nullptr, std::move(painter)};
  return true;
}

void ResourceRegistry::unregister(std::int32_t id) {
  const std::lock_guard hold(mutex);
  entries.erase(id);
}

bool ResourceRegistry::contains(std::int32_t id) const {
  const std::lock_guard hold(mutex);
  return entries.count(id) != 0;
}

std::shared_ptr<const Image> ResourceRegistry::find(std::int32_t id) {
  // Painting under the lock paints each picture once, however many editors ask for it at once.
  const std::lock_guard hold(mutex);
  const auto it = entries.find(id);
  if (it == entries.end()) return nullptr;
  Entry& entry = it->second;
  // Once painted, the image is kept and the painter is never called again for this entry.
  if (!entry.image && entry.painter) entry.image = std::make_shared<const Image>(entry.painter());
  return entry.image;
}

ScopedResource::ScopedResource(std::int32_t id, Image image) : resourceId(id) {
  // A refused id goes unreported; the destructor's unregister then removes nothing for it.
  ResourceRegistry::instance().registerImage(id, std::move(image));
}

ScopedResource::ScopedResource(std::int32_t id, Painter painter) : resourceId(id) {
  ResourceRegistry::instance().registerPainter(id, std::move(painter));
}

// This removes whatever is registered under the id by then, including a registration made later by
// other code.
ScopedResource::~ScopedResource() { ResourceRegistry::instance().unregister(resourceId); }

}  // namespace kit
