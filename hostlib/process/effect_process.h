// The process of an audio effect: channel counts and side-chain input as its effect type declares
// them, a master bypass control, meters through a meter reader, auxiliary output stems, named
// chunks and the controls chunk 'elck' that saves and restores every control in one typed record.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hostlib/process/chunk_data_parser.h"
#include "hostlib/process/dsp_process.h"
#include "hostlib/process/legacy_plugin.h"
#include "hostlib/process/meter_reader.h"
#include "hostlib/process/offline_connections.h"

namespace hostlib {

inline constexpr uint32_t kControlsChunkId = 0x656C636B;  // 'elck'
inline constexpr const char* kControlsChunkName = "Complete Controls State";

class CEffectProcess : public CDSPProcess {
 public:
  CEffectProcess();
  ~CEffectProcess() override;

  // The effect type's event hook for routine selector 15; the library's answers 0.
  virtual int32_t HandleEvent(EventRecord* event) { return 0; }
  virtual int32_t QueryReserved() { return 0; }
  // Runs inside Init before views and shared-data names are built.
  virtual void PreInit() {}
  virtual bool HandleKey(EventRecord* event) { return false; }
  // Sets one control from the parsed controls chunk; a missing entry leaves it alone.
  virtual int32_t ApplyControlFromChunk(int32_t index, bool direct);
  // Parses a chunk into the parser; false when the chunk is malformed (it then reads as empty).
  virtual bool ParseChunkData(const SQemPlugInChunk* chunk);
  virtual void SideChainConnected() { sideChainConnected = 1; }
  virtual void SideChainDisconnected() { sideChainConnected = 0; }

  void AddChunk(uint32_t chunkId, const std::string& name, int32_t size);
  // Stores the index; a discrete control with a non-zero ID also leaves the controls chunk.
  bool SetMasterBypassControl(int32_t index);
  void BuildControlsChunk();
  int32_t GetSideChainInputIndex() const { return sideChainConnected == 1 ? sideChainInput - 1 : -42; }
  bool IsAuxChannel(int32_t channel) const { return stems.IsAuxChannel(channel); }
  // Declares one meter; call before Init, which sizes the meter arrays.
  void AddMeter(const std::string& name, EMeterType type, EMeterOrientation orientation = kMeterOrientationDefault);
  MeterReader& GetMeterReader() { return meterReader; }
  CAOSInfoList& GetStems() { return stems; }
  int32_t ProcessKind() const noexcept { return processKind; }
  void SetProcessKind(int32_t kind) noexcept { processKind = kind; }
  int32_t GetMasterBypassIndex() const { return masterBypassControl; }
  // Bypassed exactly when the master bypass control's stored value is in the upper half (>= 0).
  bool IsMasterBypassed() const;

  void Init() override;
  int32_t ViewKeyDown(EventRecord* event, uint8_t* handled) override;
  int32_t SetMasterBypass(uint8_t on) override;
  int32_t GetNumInputs(int16_t* count) override;
  int32_t GetNumOutputs(int16_t* count) override;
  int32_t GetMasterBypassControl(int32_t* index) override;
  int32_t GetMasterBypass(uint8_t* on) override;
  int32_t GetNumMeters(int32_t* count) override;
  int32_t GetMeterValues(int32_t index, int32_t* value) override;
  int32_t GetMeterOrientation(int32_t index, EMeterOrientation* orientation) override;
  int32_t GetNumMetersOfType(EMeterType type, int32_t* count) override;
  int32_t GetMeterIndexOfType(EMeterType type, int32_t n, int32_t* index) override;
  int32_t GetClipState(uint8_t* clipped) override;
  int32_t ClearClips() override;
  int32_t GetNumChunks(int32_t* count) override;
  int32_t GetChunkID(int32_t index, uint32_t* chunkId) override;
  int32_t GetChunkName(uint32_t chunkId, uint8_t* name) override;
  int32_t GetChunkSize(uint32_t chunkId, int32_t* size) override;
  int32_t GetChunk(uint32_t chunkId, SQemPlugInChunk* chunk) override;
  int32_t SetChunk(uint32_t chunkId, SQemPlugInChunk* chunk) override;
  int32_t CompareChunk(SQemPlugInChunk* chunk, uint8_t* equal) override;
  void GetBaseName(uint8_t* text) override;
  int32_t GetInfoString(int32_t key, uint8_t* text) override;
  int32_t GetNumAuxOutputStems(int32_t* count) override;
  int32_t GetAuxOutputStemInfo(int32_t index, SQemPlugInStemInfo* info) override;

 protected:
  struct ChunkRecord {
    uint32_t id;
    std::string name;
  };

  // The 32-bit value the parsed controls chunk holds for a control, its entry taken (each entry
  // serves one control); nothing when the chunk has no usable entry for it.
  std::optional<int32_t> TakeChunkValue(const CPluginControl& control);

  ChunkDataParser parser;
  int32_t processKind = 0;
  uint8_t sideChainConnected = 0;
  int32_t sideChainInput = 0;
  int32_t masterBypassControl = 0;
  int32_t meterCount = 0;
  std::vector<int32_t> meterValues;
  std::vector<uint8_t> meterClips;
  CAOSInfoList stems;
  std::vector<ChunkRecord> chunkRecords;
  std::vector<int32_t> chunkSizes;
  uint8_t hasCustomChunks = 0;
  MeterReader meterReader;
  int32_t controlsChunkSize = 0;
  std::set<uint32_t> excludedControlIds;
  int32_t controlsInChunk = 0;
  int32_t stemFormats[3] = {-100, -100, -100};
  int16_t dialogResourceId = -1;
  std::vector<std::pair<int32_t, std::string>> infoStrings;
};

// The effect process that the host renders itself: connection records for up to 48 inputs and
// outputs, one render operation behind the render selectors, and for real-time instances the
// legacy plug-in object through which the engine renders it.
class CEffectProcessOL : public CEffectProcess {
 public:
  CEffectProcessOL();
  ~CEffectProcessOL() override;

  virtual void PostInit() {}
  // Renders the samples the connection records hold; answers how many were rendered. Runs on
  // the engine's thread for real-time instances: no locks, no allocation. Every product process
  // renders; the library's own answer is that nothing was rendered.
  virtual int32_t Render(uint8_t bypass) { return 0; }
  virtual int32_t RenderAlternate(uint8_t bypass) { return 0; }
  virtual int32_t GetTextInfo(char* text) { return kErrUnsupported; }

  // The connection record of a 0-based port; null outside 0..47 or when not connected.
  SQemConnection* GetInputConnection(int32_t port) const;
  SQemConnection* GetOutputConnection(int32_t port) const;
  // Creates and publishes the legacy plug-in object through which the host's real-time engine
  // renders this instance, from the five specification words. Called by the real-time type.
  virtual int32_t CreateAdaptorPlugIn(uint32_t manufacturer, uint32_t product, uint32_t type, KovaToken groupToken,
                                      int32_t instanceId);
  CAdaptorPlugIn* AdaptorPlugIn() const noexcept { return adaptorPlugIn; }
  // The master bypass as the render receives it: on while the control's stored value is >= 0.
  uint8_t GetBypass() const { return IsMasterBypassed() ? 1 : 0; }

  void Init() override;
  void Uninit() override;
  int32_t IsInputConnected(int32_t index, uint8_t* connected) override;
  int32_t IsOutputFree(int32_t index, uint8_t* free) override;
  int32_t IsOutputConnected(int32_t index, uint8_t* connected) override;
  int32_t ConnectInput(int32_t index, void* connection) override;
  int32_t DisconnectInput(int32_t index) override;
  int32_t ConnectOutput(int32_t index, void* connection) override;
  int32_t DisconnectOutput(int32_t index) override;
  int32_t GetLatencySamples(int16_t* samples) override;
  int32_t GetOfflineFormat(int16_t a, int16_t b, void* format) override;
  int32_t CheckOfflineFormat(int16_t a, int16_t b, void* format) override;
  int32_t ResetOfflinePass() override;
  int32_t Selector104(int32_t* samples) override;
  int32_t RenderAudio(int32_t* samples) override;
  int32_t SetControlValue(int32_t index, int32_t value) override;
  int32_t GetInfoString(int32_t key, uint8_t* text) override;

 protected:
  int32_t IsSlotConnected(SQemConnection* const* table, int32_t index, uint8_t* connected) const;

  SQemConnection* inputs[kMaxOfflinePorts] = {};
  SQemConnection* outputs[kMaxOfflinePorts] = {};
  CAdaptorPlugIn* adaptorPlugIn = nullptr;
};

}  // namespace hostlib
