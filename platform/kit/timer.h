// Timers of the GUI thread. A timer belongs to a frame and runs on that frame's clock: the platform
// window fires due timers while it handles events (the headless window when its fake clock moves).
// No thread is involved; a callback runs between events like any other handler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/kit/base_object.h"

class CFrame;
class CVSTGUITimer;

namespace kit {

class TimerQueue {
 public:
  using Clock = std::function<std::uint64_t()>;
  explicit TimerQueue(Clock clock) : clock(std::move(clock)) {}

  // (Re)starts a timer: it comes due one period from now.
  void schedule(CVSTGUITimer& timer);
  void cancel(const CVSTGUITimer& timer) noexcept;
  bool isScheduled(const CVSTGUITimer& timer) const noexcept;
  std::optional<std::uint64_t> nextDue() const noexcept;
  // Fires every timer due by now once, earliest first. A timer that fell behind by several periods
  // fires once and continues one period from now.
  void fireDue();
  std::uint64_t now() const { return clock(); }

 private:
  struct Entry {
    CVSTGUITimer* timer;
    std::uint64_t due;
  };
  Clock clock;
  std::vector<Entry> entries;
};

}  // namespace kit

class CVSTGUITimer : public CBaseObject {
 public:
  using Callback = std::function<void(CVSTGUITimer*)>;

  // Without a frame the timer never runs.
  CVSTGUITimer(CFrame* frame, Callback callback, std::uint32_t fireTimeMs = 100, bool doStart = true);
  ~CVSTGUITimer() override;
  CVSTGUITimer(const CVSTGUITimer&) = delete;
  CVSTGUITimer& operator=(const CVSTGUITimer&) = delete;

  bool start();
  bool stop();
  bool isRunning() const noexcept;
  // Restarts a running timer with the new period. Periods below 1 ms count as 1 ms.
  bool setFireTime(std::uint32_t ms);
  std::uint32_t getFireTime() const noexcept { return fireTime; }
  void fire();

 private:
  std::weak_ptr<kit::TimerQueue> queue;
  Callback callback;
  std::uint32_t fireTime;
};
