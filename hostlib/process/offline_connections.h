// The host's connection records of an offline-capable effect process, and the auxiliary output
// stems that may share its connection tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kova/kova_types.h"

namespace hostlib {

// The part of the host's connection record the library reads: the sample buffer, the sample count
// and two timing fields. The host owns the record; the process only points at it.
struct SQemConnection {
  uint8_t hostPrivate[16];
  float* buffer;
  int32_t sampleCount;
  int32_t timing[2];
};

// The offline format record of selectors 94 and 95: three 16-bit fields and the sample rate.
struct SQemOfflineFormat {
  int16_t unused;
  int16_t field[3];
  float sampleRate;
};
static_assert(sizeof(SQemOfflineFormat) == 12);

inline constexpr int kMaxOfflinePorts = 48;

// The connection rules over one table of n entries (1-based indices).
namespace ConnectionRules {
std::int32_t IsConnected(SQemConnection* const* table, int n, std::int32_t index, std::uint8_t* connected);
std::int32_t IsFree(SQemConnection* const* table, int n, std::int32_t index, std::uint8_t* free);
// alreadyUsed is -7100 for inputs and -7101 for outputs.
std::int32_t Connect(SQemConnection** table, int n, std::int32_t index, SQemConnection* connection,
                     std::int32_t alreadyUsed);
std::int32_t Disconnect(SQemConnection** table, int n, std::int32_t index);
}  // namespace ConnectionRules

// A connection table over two caller-owned arrays, with the rules above.
class PlugInConn {
 public:
  virtual ~PlugInConn() = default;
  virtual std::int32_t IsInputConnected(std::int32_t index, std::uint8_t* out) = 0;
  virtual std::int32_t IsOutputConnected(std::int32_t index, std::uint8_t* out) = 0;
  virtual std::int32_t IsOutputFree(std::int32_t index, std::uint8_t* out) = 0;
  virtual std::int32_t ConnectInput(std::int32_t index, SQemConnection* connection) = 0;
  virtual std::int32_t DisconnectInput(std::int32_t index) = 0;
  virtual std::int32_t ConnectOutput(std::int32_t index, SQemConnection* connection) = 0;
  virtual std::int32_t DisconnectOutput(std::int32_t index) = 0;
  virtual std::int32_t GetNumInputs(std::int16_t* out) = 0;
  virtual std::int32_t GetNumOutputs(std::int16_t* out) = 0;
};

class OL_Conn : public PlugInConn {
 public:
  OL_Conn(std::int32_t inputs, std::int32_t outputs, SQemConnection** inputArray, SQemConnection** outputArray);
  std::int32_t IsInputConnected(std::int32_t index, std::uint8_t* out) override;
  std::int32_t IsOutputConnected(std::int32_t index, std::uint8_t* out) override;
  std::int32_t IsOutputFree(std::int32_t index, std::uint8_t* out) override;
  std::int32_t ConnectInput(std::int32_t index, SQemConnection* connection) override;
  std::int32_t DisconnectInput(std::int32_t index) override;
  std::int32_t ConnectOutput(std::int32_t index, SQemConnection* connection) override;
  std::int32_t DisconnectOutput(std::int32_t index) override;
  std::int32_t GetNumInputs(std::int16_t* out) override;
  std::int32_t GetNumOutputs(std::int16_t* out) override;

 private:
  std::int32_t inputs_;
  std::int32_t outputs_;
  SQemConnection** inputArray_;
  SQemConnection** outputArray_;
};

// One auxiliary output stem: its record and one flag byte per channel.
class CAOSInfo {
 public:
  CAOSInfo() = default;
  // Raises CTMXError -7401 for a stem format outside 0..10.
  CAOSInfo(std::int32_t number, std::int32_t firstChannel, std::int32_t stemFormat, std::string name);
  virtual ~CAOSInfo() = default;

  std::int32_t number = -1;
  std::int32_t firstChannel = -1;
  std::int32_t stemFormat = -100;
  std::string name;
  std::int32_t channelCount = 0;
  std::vector<std::uint8_t> channelFlags;
};

class CAOSInfoList {
 public:
  std::int32_t Add(std::unique_ptr<CAOSInfo> stem);  // null raises -7053; answers the channel total
  std::int32_t GetNumStems() const { return static_cast<std::int32_t>(stems_.size()); }
  const CAOSInfo& GetStem(std::int32_t index) const;  // 0-based; raises -7103 outside
  // valid is 1 for any stem number other than 0; nothing is written for an index outside the list.
  void CopyStemInfo(std::int32_t index, SQemPlugInStemInfo* info) const;
  // The (stem, offset) of a 1-based channel, or (-1, -1).
  void FindChannel(std::int32_t channel, std::int32_t* stem, std::int32_t* offset) const;
  bool IsAuxChannel(std::int32_t channel) const;
  std::uint8_t GetChannelFlag(std::int32_t channel) const;  // 1 for a channel of no stem
  void SetChannelFlag(std::int32_t channel, std::uint8_t flag);
  std::int32_t GetTotalChannels() const { return totalChannels_; }

 private:
  std::vector<std::unique_ptr<CAOSInfo>> stems_;
  std::int32_t totalChannels_ = 0;
};

}  // namespace hostlib
