// Parameter changes that arrive on a thread other than the editor's (hosts automate from the audio
// thread too), kept until the editor's next idle. Only the latest value of each index is kept; an
// index is marked with one bit, so recording is lock-free and allocation-free.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace editor {

class DeferredParameters {
 public:
  static constexpr std::int32_t kCapacity = 128;

  // Any thread. Indices outside 0..kCapacity-1 are dropped.
  void record(std::int32_t index, float value) noexcept {
    if (index < 0 || index >= kCapacity) return;
    const auto at = static_cast<std::size_t>(index);
    values[at].store(value, std::memory_order_relaxed);
    marks[at / kBits].fetch_or(std::uint64_t{1} << (at % kBits), std::memory_order_release);
  }

  // Forgets what was recorded so far; the caller then reads at least the values it forgot.
  void discard() noexcept {
    for (auto& word : marks) word.exchange(0, std::memory_order_acquire);
  }

  // The editor's thread: hands every recorded change to apply(index, value), lowest index first.
  template <class Apply>
  void drain(Apply&& apply) {
    for (std::size_t word = 0; word < marks.size(); ++word) {
      std::uint64_t pending = marks[word].exchange(0, std::memory_order_acquire);
      for (std::size_t bit = 0; pending != 0; ++bit, pending >>= 1) {
        if ((pending & 1u) == 0) continue;
        const std::size_t at = word * kBits + bit;
        apply(static_cast<std::int32_t>(at), values[at].load(std::memory_order_relaxed));
      }
    }
  }

 private:
  static constexpr std::size_t kBits = 64;

  std::array<std::atomic<float>, kCapacity> values{};
  std::array<std::atomic<std::uint64_t>, kCapacity / kBits> marks{};
};

}  // namespace editor
