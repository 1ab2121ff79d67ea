/*
 * Holds the last value of each meter and answers a caller, named by a reader code, from the
 * process's fresh readings or from those held values. Meters live either as added MeterObject
 * entries (list mode, the default constructor) or as fixed anonymous slots (the two-argument
 * constructor); Count, HeldAt, ReaderAt and ClipAt choose the storage by listMode_. Read clears,
 * answers from held values when no refresh is due, or pulls new arrays from the process and keeps
 * each reader from missing a peak another reader saw. Bind must run first for the kind 3 render
 * check to apply.
 */
#include "hostlib/process/meter_reader.h"

#include <algorithm>

#include "hostlib/core/process_type.h"
#include "hostlib/core/tmx_error.h"
#include "hostlib/process/process.h"
#include "platform/kova/zellext.h"

namespace hostlib {

MeterReader::MeterReader() = default;

MeterReader::MeterReader(CProcess* process, std::int16_t slotCount)
    : process_(process), slots_(static_cast<std::size_t>(std::max<std::int16_t>(slotCount, 0))), listMode_(false) {}

MeterReader::~MeterReader() = default;

void MeterReader::Bind(CProcess* process) {
  process_ = process;
  // The pointer is stored even when null; kind_ keeps its previous value when there is no type or
  // GetTypeKind answers nonzero.
  if (process == nullptr || process->GetProcessType() == nullptr) return;
  int32_t kind = 0;
  if (process->GetProcessType()->GetTypeKind(&kind) == 0) kind_ = kind;
}

void MeterReader::AddMeter(std::unique_ptr<MeterObject> meter) {
  if (!meter) throw CTMXError(kErrNullPointer);
  meters_.push_back(std::move(meter));
}

std::int32_t MeterReader::Count() const {
  // Only the active storage counts: list mode ignores slots, and slot mode ignores added meters.
  return static_cast<std::int32_t>(listMode_ ? meters_.size() : slots_.size());
}

std::int32_t MeterReader::GetNumMeters() const {
  return static_cast<std::int32_t>(meters_.size());
}

const MeterObject* MeterReader::GetMeter(std::int32_t index) const {
  if (index < 1 || index > GetNumMeters()) return nullptr;
  return meters_[static_cast<std::size_t>(index - 1)].get();
}

std::int32_t MeterReader::GetNumMetersOfType(EMeterType type) const {
  return static_cast<std::int32_t>(
      std::count_if(meters_.begin(), meters_.end(), [type](const auto& m) { return m->type == type; }));
}

std::int32_t MeterReader::GetMeterIndexOfType(EMeterType type, std::int32_t n) const {
  std::int32_t seen = 0;
  for (std::size_t i = 0; i < meters_.size(); ++i) {
    // The counter rises only on matches, so n counts from 1 and an n of 0 or less never matches.
    // Example: types A, B, A with n 2 for A returns 3.
    if (meters_[i]->type == type && ++seen == n) return static_cast<std::int32_t>(i + 1);
  }
  return 0;
}

// These take 0-based indices without bounds checks; callers keep i below Count().
std::int32_t& MeterReader::HeldAt(std::int32_t i) {
  return listMode_ ? meters_[i]->held : slots_[i].held;
}
char& MeterReader::ReaderAt(std::int32_t i) {
  return listMode_ ? meters_[i]->lastReader : slots_[i].lastReader;
}
std::uint8_t& MeterReader::ClipAt(std::int32_t i) {
  return listMode_ ? meters_[i]->clip : slots_[i].clip;
}

void MeterReader::Read(char c, std::int32_t* values, std::uint8_t* clips, std::int32_t index, std::int32_t* out,
                       bool clear) {
  const bool single = index != -1;
  // Zeroing out first means every early return leaves a single read at 0.
  if (single && out != nullptr) *out = 0;
  const std::int32_t count = Count();
  // Without meters the process has no arrays to fill; a meter that does not exist reads nothing.
  if (count == 0 || values == nullptr || clips == nullptr || (single && (index < 1 || index > count))) return;

  if (clear) {
    if (process_ != nullptr) process_->ReadMeters(values, clips);
    for (std::int32_t i = 0; i < count; ++i) {
      if (listMode_) {
        HeldAt(i) = 0;
        ClipAt(i) = 0;
      } else {
        values[i] = 0;
        clips[i] = 0;
      }
    }
    return;
  }

  const std::uint32_t now = ZxTickCount();
  const bool rendered = process_ == nullptr || kind_ != 3 || process_->GetRenderedFlag();
  // A refresh needs at least two ticks since the last: with lastRefresh_ 100, a read at 101
  // answers held values and one at 102 refreshes.
  if (!(lastRefresh_ + 1 < now) || !rendered || process_ == nullptr) {
    if (single) {
      if (out != nullptr) *out = HeldAt(index - 1);
      return;
    }
    for (std::int32_t i = 0; i < count; ++i) {
      values[i] = HeldAt(i);
      clips[i] = ClipAt(i);
    }
    return;
  }

  lastRefresh_ = now;
  process_->ReadMeters(values, clips);
  // Clearing the flag makes the next kind 3 refresh wait for another render.
  process_->ClearRenderedFlag();
  for (std::int32_t i = 0; i < count; ++i) {
    // The process's own value is kept so held never stores a substituted peak.
    const std::int32_t fresh = values[i];
    const bool handOff = !single || i == index - 1;
    // Example: reader 'a' last saw 80 and reader 'b' now reads 50, so 'b' is shown 80 while held
    // becomes 50 for the next reader.
    if (handOff && ReaderAt(i) != c && fresh < HeldAt(i)) values[i] = HeldAt(i);  // shown the other reader's peak
    HeldAt(i) = fresh;
    ReaderAt(i) = c;
    ClipAt(i) = clips[i];
  }
  if (single && out != nullptr) *out = values[index - 1];
}

}  // namespace hostlib
