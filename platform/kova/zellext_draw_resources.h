// Where the drawing services get resource data (patterns, control templates) from: the host's
// resource layer installs a reader; without one every lookup finds nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zellext {

inline constexpr std::uint32_t kPatternResourceType = 0x70706174;  // 'ppat'

using ResourceReader = std::function<std::optional<std::vector<std::uint8_t>>(std::uint32_t type, std::int16_t id)>;

void SetResourceReader(ResourceReader reader);
std::optional<std::vector<std::uint8_t>> ReadResource(std::uint32_t type, std::int16_t id);

}  // namespace zellext
