/*
 * Keeps a frame's running timers as (timer, due time) entries measured on the queue's clock, and
 * each timer reaches its queue only through a weak link, so start and stop return false and
 * isRunning reports false once the queue is gone. schedule drops any earlier entry first, so a
 * timer has at most one. fireDue takes the entries that are due and fires them earliest first,
 * finding each entry again before its firing.
 */
#include "platform/kit/timer.h"

#include <algorithm>

#include "platform/kit/frame.h"

namespace kit {

void TimerQueue::schedule(CVSTGUITimer& timer) {
  cancel(timer);
  entries.push_back({&timer, now() + std::max<std::uint32_t>(timer.getFireTime(), 1)});
}

void TimerQueue::cancel(const CVSTGUITimer& timer) noexcept {
  std::erase_if(entries, [&](const Entry& entry) { return entry.timer == &timer; });
}

bool TimerQueue::isScheduled(const CVSTGUITimer& timer) const noexcept {
  return std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) { return entry.timer == &timer; });
}

std::optional<std::uint64_t> TimerQueue::nextDue() const noexcept {
  if (entries.empty()) return std::nullopt;
  return std::min_element(entries.begin(), entries.end(),
                          [](const Entry& a, const Entry& b) { return a.due < b.due; })
      ->due;
}

void TimerQueue::fireDue() {
  const std::uint64_t time = now();
  std::vector<Entry> due;
  for (const auto& entry : entries)
    if (entry.due <= time) due.push_back(entry);
  std::stable_sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) { return a.due < b.due; });
  for (const Entry& fired : due) {
    // A callback may stop, restart or release any timer, its own included.
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
      // Matching the due time as well skips a timer that an earlier callback restarted, because a
      // restart always gives a later due time; a stopped timer has no entry left to find.
      return entry.timer == fired.timer && entry.due == fired.due;
    });
    if (it == entries.end()) continue;
    const std::uint64_t period = std::max<std::uint32_t>(fired.timer->getFireTime(), 1);
    // Period 30, due at 100: at time 110 it next comes due at 130; at time 200 it has fallen
    // behind and comes due at 230. The due time is set before fire(), so a stop or restart inside
    // the callback takes effect.
    it->due = fired.due + period > time ? fired.due + period : time + period;
    // Holds a reference so that a callback releasing the last one cannot destroy the timer while
    // fire() runs.
    const SharedPointer<CVSTGUITimer> keep(fired.timer);
    fired.timer->fire();
  }
}

}  // namespace kit

CVSTGUITimer::CVSTGUITimer(CFrame* frame, Callback callback, std::uint32_t fireTimeMs, bool doStart)
    : callback(std::move(callback)), fireTime(fireTimeMs) {
  if (frame) queue = frame->getTimerQueue();
  if (doStart) start();
}

CVSTGUITimer::~CVSTGUITimer() { stop(); }

bool CVSTGUITimer::start() {
  const auto timers = queue.lock();
  if (!timers) return false;
  timers->schedule(*this);
  return true;
}

bool CVSTGUITimer::stop() {
  const auto timers = queue.lock();
  if (!timers) return false;
  timers->cancel(*this);
  return true;
}

bool CVSTGUITimer::isRunning() const noexcept {
  const auto timers = queue.lock();
  return timers && timers->isScheduled(*this);
}

bool CVSTGUITimer::setFireTime(std::uint32_t ms) {
  fireTime = ms;
  return !isRunning() || start();
}

void CVSTGUITimer::fire() {
  if (callback) callback(this);
}
