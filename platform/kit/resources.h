// Bitmap resources by number. A plug-in library registers its pictures (pixels, or a painter that
// makes them on first use) under ids 19000 to 19999; CBitmap(CResourceDescription(id)) finds them.
//
// The registry is one per process: every plug-in library links its own copy of the kit, so in
// practice it is one per library. Every instance's editor uses it, and a host may open each editor on
// a thread of its own, so it may be used from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/kit/image.h"

struct CResourceDescription {
  static constexpr std::int32_t kNoResource = -1;

  constexpr CResourceDescription(std::int32_t id = kNoResource) noexcept : id(id) {}
  std::int32_t id;
};

namespace kit {

inline constexpr std::int32_t kFirstResourceId = 19000;
inline constexpr std::int32_t kLastResourceId = 19999;

using Painter = std::function<Image()>;

class ResourceRegistry {
 public:
  static ResourceRegistry& instance();

  // False for an id outside 19000..19999. A new registration replaces the old one; bitmaps made
  // before keep the pixels they have.
  bool registerImage(std::int32_t id, Image image);
  bool registerPainter(std::int32_t id, Painter painter);
  void unregister(std::int32_t id);
  bool contains(std::int32_t id) const;
  // The pixels of id, painted now if only a painter is known; null for an unknown id. A painter
  // runs once, under the registry's lock, and must not use the registry.
  std::shared_ptr<const Image> find(std::int32_t id);

 private:
  struct Entry {
    std::shared_ptr<const Image> image;
    Painter painter;
  };
  mutable std::mutex mutex;
  std::map<std::int32_t, Entry> entries;
};

// Registers a resource for as long as it lives (tests, previews).
class ScopedResource {
 public:
  ScopedResource(std::int32_t id, Image image);
  ScopedResource(std::int32_t id, Painter painter);
  ~ScopedResource();
  ScopedResource(const ScopedResource&) = delete;
  ScopedResource& operator=(const ScopedResource&) = delete;

  std::int32_t id() const noexcept { return resourceId; }

 private:
  std::int32_t resourceId;
};

}  // namespace kit
