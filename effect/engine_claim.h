// Who may touch an effect's DSP engine: the audio thread for one block, or a host thread that claims
// it to change the sample rate, suspend or resume. Hosts may send a rate change from any thread while a
// block is in flight; a block then sees the old settings or the new ones, never a half-prepared engine.
//
// The audio thread never waits: a block that finds the engine claimed passes its input through and
// leaves the engine alone. A claiming thread waits for a block in flight to end; claiming threads take
// turns among themselves.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace effect {

class EngineClaim {
 public:
  // The audio thread's side, for one block. True when the block may use the engine.
  class Block {
   public:
    explicit Block(EngineClaim& claim) noexcept : claim(claim), entered(claim.enterBlock()) {}
    ~Block() {
      if (entered) claim.inBlock.store(false, std::memory_order_release);
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    explicit operator bool() const noexcept { return entered; }

   private:
    EngineClaim& claim;
    const bool entered;
  };

  // A host thread's side: the engine is this thread's while the hold lives.
  class Hold {
   public:
    explicit Hold(EngineClaim& claim) : turn(claim.claimers), claim(claim) {
      claim.claimed.store(true, std::memory_order_seq_cst);
      while (claim.inBlock.load(std::memory_order_seq_cst)) std::this_thread::yield();
    }
    ~Hold() { claim.claimed.store(false, std::memory_order_release); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    const std::lock_guard<std::mutex> turn;
    EngineClaim& claim;
  };

  // Host settings that no block reads (the block size) change in turn with the holds, without keeping
  // the audio out.
  std::lock_guard<std::mutex> settingsTurn() { return std::lock_guard<std::mutex>(claimers); }

 private:
  // Each side announces itself before it looks at the other (both sequentially consistent), so at
  // least one of them sees the other: a block that enters after a claim sees it and stays out; a claim
  // made while a block is in flight waits for it.
  bool enterBlock() noexcept {
    inBlock.store(true, std::memory_order_seq_cst);
    if (!claimed.load(std::memory_order_seq_cst)) return true;
    inBlock.store(false, std::memory_order_release);
    return false;
  }

  std::mutex claimers;
  std::atomic<bool> claimed{false};
  std::atomic<bool> inBlock{false};
};

// What a block that finds the engine claimed gives: its input, unprocessed. Output 2 may be output 1,
// in which case the right channel is what remains, as in a processed block.
template <typename Sample>
void passThrough(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int n) noexcept {
  for (int i = 0; i < n; ++i) {
    const Sample left = inL[i];
    const Sample right = inR[i];
    outL[i] = left;
    outR[i] = right;
  }
}

}  // namespace effect
