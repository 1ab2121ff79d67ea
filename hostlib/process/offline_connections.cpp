/*
 * Applies the connection rules to caller-owned tables of connection pointers with 1-based indices,
 * answering 0 or an error code; OL_Conn binds one input and one output table and forwards each
 * call to those rules. CAOSInfoList owns auxiliary output stems, keeps a running channel total,
 * and maps a channel to the stem whose range holds it and the offset inside that range, through
 * which per-channel flags are read and set.
 */
#include "hostlib/process/offline_connections.h"

#include <algorithm>
#include <cstring>

#include "hostlib/core/conversions.h"
#include "hostlib/core/tmx_error.h"

namespace hostlib {

namespace ConnectionRules {

namespace {
bool inRange(int n, std::int32_t index) {
  // With n of 0 or less every index is out of range.
  return index >= 1 && index <= n;
}
}  // namespace

std::int32_t IsConnected(SQemConnection* const* table, int n, std::int32_t index, std::uint8_t* connected) {
  if (!inRange(n, index)) return kErrConnectionIndex;
  if (connected != nullptr) *connected = table[index - 1] != nullptr;
  return 0;
}

std::int32_t IsFree(SQemConnection* const* table, int n, std::int32_t index, std::uint8_t* free) {
  // Unlike IsConnected, an index outside the table is not an error here: it answers not free with
  // code 0.
  if (free != nullptr) *free = inRange(n, index) && table[index - 1] == nullptr;
  return 0;
}

std::int32_t Connect(SQemConnection** table, int n, std::int32_t index, SQemConnection* connection,
                     std::int32_t alreadyUsed) {
  if (!inRange(n, index)) return kErrConnectionIndex;
  // A null connection may overwrite an occupied entry, which clears it; a non-null one onto an
  // occupied entry fails and leaves the entry as it was.
  if (table[index - 1] != nullptr && connection != nullptr) return alreadyUsed;
  table[index - 1] = connection;
  return 0;
}

std::int32_t Disconnect(SQemConnection** table, int n, std::int32_t index) {
  if (!inRange(n, index)) return kErrConnectionIndex;
  // Disconnecting an empty entry fails, whereas connecting null onto one succeeds.
  if (table[index - 1] == nullptr) return kErrConnectionMissing;
  table[index - 1] = nullptr;
  return 0;
}

}  // namespace ConnectionRules

OL_Conn::OL_Conn(std::int32_t inputs, std::int32_t outputs, SQemConnection** inputArray, SQemConnection** outputArray)
    : inputs_(inputs), outputs_(outputs), inputArray_(inputArray), outputArray_(outputArray) {
  // Clears the caller's arrays, which must hold at least inputs and outputs entries; a negative
  // count clears nothing. OL_Conn does not own the arrays.
  std::fill_n(inputArray_, std::max(inputs_, 0), nullptr);
  std::fill_n(outputArray_, std::max(outputs_, 0), nullptr);
}

std::int32_t OL_Conn::IsInputConnected(std::int32_t index, std::uint8_t* out) {
  return ConnectionRules::IsConnected(inputArray_, inputs_, index, out);
}
std::int32_t OL_Conn::IsOutputConnected(std::int32_t index, std::uint8_t* out) {
  return ConnectionRules::IsConnected(outputArray_, outputs_, index, out);
}
std::int32_t OL_Conn::IsOutputFree(std::int32_t index, std::uint8_t* out) {
  return ConnectionRules::IsFree(outputArray_, outputs_, index, out);
}
std::int32_t OL_Conn::ConnectInput(std::int32_t index, SQemConnection* connection) {
  return ConnectionRules::Connect(inputArray_, inputs_, index, connection, kErrInputInUse);
}
std::int32_t OL_Conn::DisconnectInput(std::int32_t index) {
  return ConnectionRules::Disconnect(inputArray_, inputs_, index);
}
std::int32_t OL_Conn::ConnectOutput(std::int32_t index, SQemConnection* connection) {
  return ConnectionRules::Connect(outputArray_, outputs_, index, connection, kErrOutputInUse);
}
std::int32_t OL_Conn::DisconnectOutput(std::int32_t index) {
  return ConnectionRules::Disconnect(outputArray_, outputs_, index);
}
std::int32_t OL_Conn::GetNumInputs(std::int16_t* out) {
  // The counts are narrowed to 16 bits for the caller.
  if (out != nullptr) *out = static_cast<std::int16_t>(inputs_);
  return 0;
}
std::int32_t OL_Conn::GetNumOutputs(std::int16_t* out) {
  if (out != nullptr) *out = static_cast<std::int16_t>(outputs_);
  return 0;
}

// channelFlags can be sized from channelCount because channelCount is declared, and so
// initialised, before it. The name is cut to 255 characters and every flag starts at 0.
CAOSInfo::CAOSInfo(std::int32_t number, std::int32_t firstChannel, std::int32_t stemFormat, std::string name)
    : number(number),
      firstChannel(firstChannel),
      stemFormat(stemFormat),
      name(name.substr(0, 255)),
      channelCount(StemFormatChannels(stemFormat)),
      channelFlags(static_cast<std::size_t>(channelCount), 0) {}

std::int32_t CAOSInfoList::Add(std::unique_ptr<CAOSInfo> stem) {
  if (!stem) throw CTMXError(kErrNullPointer);
  // The total only grows, since stems are never removed; it is answered after each addition, and
  // overlapping stems are counted again.
  totalChannels_ += stem->channelCount;
  stems_.push_back(std::move(stem));
  return totalChannels_;
}

const CAOSInfo& CAOSInfoList::GetStem(std::int32_t index) const {
  // Unlike meter and connection indices, stem indices are 0-based.
  if (index < 0 || index >= GetNumStems()) throw CTMXError(kErrNothingToUndo);
  return *stems_[static_cast<std::size_t>(index)];
}

void CAOSInfoList::CopyStemInfo(std::int32_t index, SQemPlugInStemInfo* info) const {
  if (info == nullptr || index < 0 || index >= GetNumStems()) return;
  const CAOSInfo& stem = *stems_[static_cast<std::size_t>(index)];
  info->valid = stem.number != 0 ? 1 : 0;
  // A stem numbered 0 marks the record invalid and leaves its other fields untouched.
  if (info->valid == 0) return;
  info->firstChannel = stem.firstChannel;
  info->stemFormat = stem.stemFormat;
  // The name is cut to fit the record's buffer, keeping one byte for the terminator.
  const std::size_t length = std::min(stem.name.size(), sizeof info->name - 1);
  std::memcpy(info->name, stem.name.data(), length);
  info->name[length] = 0;
}

void CAOSInfoList::FindChannel(std::int32_t channel, std::int32_t* stem, std::int32_t* offset) const {
  *stem = -1;
  *offset = -1;
  for (std::size_t s = 0; s < stems_.size(); ++s) {
    const CAOSInfo& info = *stems_[s];
    // A stem covers firstChannel up to but not including firstChannel + channelCount, and the
    // first covering stem wins. Example: a stem at 5 with 2 channels maps channel 6 to offset 1.
    if (channel >= info.firstChannel && channel < info.firstChannel + info.channelCount) {
      *stem = static_cast<std::int32_t>(s);
      *offset = channel - info.firstChannel;
      return;
    }
  }
}

bool CAOSInfoList::IsAuxChannel(std::int32_t channel) const {
  std::int32_t stem;
  std::int32_t offset;
  FindChannel(channel, &stem, &offset);
  return stem >= 0;
}

std::uint8_t CAOSInfoList::GetChannelFlag(std::int32_t channel) const {
  std::int32_t stem;
  std::int32_t offset;
  FindChannel(channel, &stem, &offset);
  // A channel outside every stem answers 1, and SetChannelFlag ignores it.
  return stem < 0 ? 1 : stems_[static_cast<std::size_t>(stem)]->channelFlags[static_cast<std::size_t>(offset)];
}

void CAOSInfoList::SetChannelFlag(std::int32_t channel, std::uint8_t flag) {
  std::int32_t stem;
  std::int32_t offset;
  FindChannel(channel, &stem, &offset);
  if (stem >= 0) stems_[static_cast<std::size_t>(stem)]->channelFlags[static_cast<std::size_t>(offset)] = flag;
}

}  // namespace hostlib
