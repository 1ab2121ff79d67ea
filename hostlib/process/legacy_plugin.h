// The host's real-time engine renders objects of an older plug-in object model, which it learns
// about through its object registry: a plug-in with input and output ports, a worker that names
// the render callback, and a block of custom data. CAdaptorPlugIn describes one real-time process
// instance in that model, so the engine renders the instance through the standard callback.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "hostlib/core/containers.h"
#include "hostlib/core/result_codes.h"
#include "hostlib/process/offline_connections.h"
#include "platform/kova/object_registry.h"
#include "platform/kova/render_record.h"

namespace hostlib {

class CProcess;
class CPlugIn;

// The engine's render record and context are the host's interface (platform/kova/render_record.h).
using ::KovaRenderCallback;
using ::SKovaEngineContext;
using ::SKovaRenderRecord;
inline constexpr int kMaxRenderSlots = kKovaMaxRenderSlots;
static_assert(kKovaMaxRenderPorts == kMaxOfflinePorts, "the engine renders as many ports as a process has");

int16_t StandardRenderCallback(SKovaRenderRecord* record, SKovaEngineContext* context);
int16_t AlternateRenderCallback(SKovaRenderRecord* record, SKovaEngineContext* context);

// The five words that name a plug-in instance to the host.
struct SPlugInSpecification {
  uint32_t manufacturerId = 0;
  uint32_t productId = 0;
  uint32_t typeId = 0;
  uintptr_t groupToken = 0;
  uintptr_t instanceId = 0;
};

// One input or output port, numbered from 1. Beyond its active word and its notice a port of the
// older model supports nothing: its setters and queries refuse with -9007.
class CPlugInPort {
 public:
  CPlugInPort(CPlugIn* plugIn, int32_t number, bool output);
  CPlugInPort(const CPlugInPort&) = delete;
  CPlugInPort& operator=(const CPlugInPort&) = delete;
  virtual ~CPlugInPort();
  virtual bool IsActive() const { return active != 0; }
  virtual bool IsConnectable() const { return true; }
  virtual void SetActive(int32_t value) { active = value; }
  virtual void ClearActive() { active = 0; }
  // Both outputs 0.
  virtual int32_t GetFormat(int32_t* format, int32_t* channels);
  virtual int32_t GetDelay() const { return 0; }
  virtual int32_t SetSampleRate(int32_t rate) { return kErrBadSelector; }
  virtual int32_t GetSampleRate(int32_t* rate) const { return kErrBadSelector; }
  virtual int32_t SetBlockSize(int32_t samples) { return kErrBadSelector; }
  virtual int32_t GetBlockSize(int32_t* samples) const { return kErrBadSelector; }
  virtual int32_t SetName(const uint8_t* name) { return kErrBadSelector; }
  virtual int32_t GetName(uint8_t* name) const { return kErrBadSelector; }
  virtual int32_t SetChannel(int32_t channel) { return kErrBadSelector; }
  virtual int32_t GetChannel(int32_t* channel) const { return kErrBadSelector; }
  virtual int32_t GetFlags() const { return 0; }
  virtual void ActiveChanged() {}
  // Notice [1, plug-in, port number].
  virtual void Publish();
  int32_t Number() const { return number; }
  bool IsOutput() const { return output; }
  CPlugIn* PlugIn() const { return plugIn; }

 private:
  int32_t active = 0;
  CPlugIn* plugIn;
  int32_t number;
  bool output;
};

class CPlugInInput : public CPlugInPort {
 public:
  CPlugInInput(CPlugIn* plugIn, int32_t number);
};

class CPlugInOutput : public CPlugInPort {
 public:
  CPlugInOutput(CPlugIn* plugIn, int32_t number);
};

// A field layout: each registered field takes its size at the current end (no alignment).
class CSmartStructure {
 public:
  virtual ~CSmartStructure() = default;
  // Answers the field's offset. Sizes: 1 (byte), 8 (double), 4 (long, float), pointer size.
  int32_t RegisterField(int32_t bytes);
  int32_t Length() const { return length; }

 private:
  std::vector<int32_t> fields;
  int32_t length = 0;
};

// A block of custom data the host reads: written locally and, once the host gave its own block
// during publishing, mirrored there under the lock.
class CPlugInData : public CSmartStructure {
 public:
  CPlugInData();
  ~CPlugInData() override;
  // Notice [1, data kind 0, length, address of the host block pointer].
  virtual void Publish();
  void SetLong(int32_t offset, int32_t value);
  void SetPointer(int32_t offset, const void* value);
  int32_t GetLong(int32_t offset);
  void* GetPointer(int32_t offset);
  uint8_t* HostBlock() const { return hostBlock; }
  uint8_t* LocalBlock();

 private:
  void Write(int32_t offset, const void* bytes, size_t size);
  uint8_t* hostBlock = nullptr;
  std::vector<uint8_t> localBlock;
  std::mutex lock;
};

// The custom data of an adaptor: the process, its two connection tables, the counts, the
// side-chain port number (0 for none) and whether the engine's own sample count applies.
class S_KOVAP_CustomDataAdmin : public CPlugInData {
 public:
  S_KOVAP_CustomDataAdmin();
  const int32_t process, inputTable, outputTable, inputCount, outputCount, sideChainPort, hostCountFlag;
};

// The fields of a published custom-data block as the render callback reads them.
struct SKovaCustomDataView {
  CProcess* process;
  SQemConnection** inputs;
  SQemConnection** outputs;
  int32_t inputCount;
  int32_t outputCount;
  int32_t sideChainPort;
  int32_t hostCountFlag;
};

class CPlugInWorker {
 public:
  CPlugInWorker(CPlugIn* plugIn, KovaRenderCallback callback, const char* name);
  CPlugInWorker(const CPlugInWorker&) = delete;
  CPlugInWorker& operator=(const CPlugInWorker&) = delete;
  virtual ~CPlugInWorker();
  // Notice [1, callback, 4, custom data, inputs, outputs, fourth set, name, 0], sets as a count
  // followed by their elements.
  virtual void Publish();

  CSet customData;
  CSet inputs;
  CSet outputs;
  CSet fourth;
  KovaRenderCallback callback;

 private:
  CPlugIn* plugIn;
  const char* name;
};

class CPlugInType;
class CSNPlugInControl;
class CPlugInUserInterface;

// A plug-in of the older model. Everything the host may ask that a plug-in does not support has a
// fixed answer here: 0, an empty text, false, -9007 for what it cannot set, -7157 for chunks.
class CPlugIn {
 public:
  explicit CPlugIn(const SPlugInSpecification& specification, CPlugInType* type = nullptr);
  CPlugIn(const CPlugIn&) = delete;
  CPlugIn& operator=(const CPlugIn&) = delete;
  // Deletes the user interface it owns.
  virtual ~CPlugIn();

  virtual SPlugInSpecification GetSpecification() const { return specification; }
  virtual int32_t GetInputCount() const { return inputs.Count(); }
  virtual int32_t SetInputCount(int32_t count);
  virtual CPlugInPort* GetInputPort(int32_t number) const;
  virtual int32_t GetOutputCount() const { return outputs.Count(); }
  virtual int32_t SetOutputCount(int32_t count);
  virtual CPlugInPort* GetOutputPort(int32_t number) const;
  virtual int32_t GetControlCount() const { return controls.Count(); }
  virtual CSNPlugInControl* GetControl(int32_t number) const;
  virtual CPlugInUserInterface* GetUserInterface() const { return userInterface; }

  virtual int32_t Open() { return 0; }
  virtual int32_t Close(int32_t reason) { return 0; }
  virtual void GetPlugInName(uint8_t* text) const { ClearText(text); }
  virtual void GetPlugInVersion(int32_t* version) const { ClearLong(version); }
  virtual int32_t Start() { return 0; }
  virtual int32_t Stop() { return 0; }
  virtual bool IsRunning() const { return false; }
  virtual void Idle() {}
  virtual void Activate() {}
  virtual void Deactivate() {}
  virtual void Suspend() {}
  virtual void Resume() {}
  virtual void Invalidate() {}
  virtual int32_t Reset() { return 0; }
  virtual int32_t SetBypass(int32_t on) { return kErrBadSelector; }
  virtual bool IsBypassed() const { return false; }
  virtual int32_t SetMute(int32_t on) { return kErrBadSelector; }
  virtual bool IsMuted() const { return false; }
  virtual int32_t SetSampleRate(int32_t rate) { return kErrBadSelector; }
  virtual int32_t SetBlockSize(int32_t samples) { return kErrBadSelector; }
  // A plug-in that cannot take `value` answers what it takes instead.
  virtual int32_t ConstrainValue(int32_t value, int32_t proposed) const { return proposed; }
  virtual int32_t SetTempo(int32_t tempo) { return kErrBadSelector; }
  virtual int32_t SetMeter(int32_t beats, int32_t unit) { return kErrBadSelector; }
  virtual int32_t SetPosition(int32_t sample) { return kErrBadSelector; }
  virtual void GetCategoryName(uint8_t* text) const { ClearText(text); }
  virtual int32_t GetLatency() const { return 0; }
  virtual int32_t GetTailLength() const { return 0; }
  virtual int32_t GetProgramCount() const { return 0; }
  virtual int32_t GetCurrentProgram() const { return 0; }
  virtual void SetCurrentProgram(int32_t program) {}
  virtual int32_t GetChunkCount() const { return 0; }
  virtual uint32_t GetChunkID(int32_t index) const { return 0x20202020; }  // four blanks
  virtual void GetChunkName(uint32_t chunkId, uint8_t* text) const { ClearText(text); }
  virtual int32_t GetChunkSize(uint32_t chunkId) const { return 0; }
  virtual int32_t GetChunk(uint32_t chunkId, void* data) { return kErrWrongChunk; }
  virtual int32_t SetChunk(uint32_t chunkId, const void* data) { return kErrWrongChunk; }
  virtual bool CompareChunk(const void* data) const { return false; }
  virtual int32_t GetMeterCount() const { return 0; }
  virtual int32_t GetMeterValue(int32_t index) const { return 0; }
  virtual int32_t ClearMeterClips() { return 0; }
  virtual int32_t GetEditorWidth() const { return 0; }
  virtual int32_t GetEditorHeight() const { return 0; }
  virtual int32_t OpenEditor(void* window) { return 0; }
  virtual int32_t CloseEditor() { return 0; }

  // Begin notice, every port, the custom-data objects and theirs, the plug-in's own notice, end.
  virtual void Publish();
  // Notice [2] before a description, [3] after it.
  virtual void PublishBracket(bool begin);
  virtual void GetInputDelay(int32_t* samples) const { ClearLong(samples); }
  virtual void GetOutputDelay(int32_t* samples) const { ClearLong(samples); }
  virtual int32_t Flush() { return 0; }
  virtual void GetLinkSpecification(uintptr_t words[5]) const;
  // A legacy plug-in has no process of the library behind it: -7026.
  virtual int32_t GetProcessRef(int32_t* process) const;
  // Made by the owning type; without a type these raise -9060.
  virtual CPlugInPort* GetDefaultPort(int32_t number, bool output);
  virtual CSNPlugInControl* GetDefaultControl(int32_t number);
  virtual CPlugInUserInterface* GetDefaultUserInterface();
  virtual bool CanChangeInputCount() const { return false; }
  virtual CPlugInPort* NewInputPort(int32_t number) { return new CPlugInInput(this, number); }
  virtual bool CanChangeOutputCount() const { return false; }
  virtual CPlugInPort* NewOutputPort(int32_t number) { return new CPlugInOutput(this, number); }

  CPlugInType* GetType() const { return type; }
  // Takes ownership; the previous one is deleted.
  void SetUserInterface(CPlugInUserInterface* ui);

  CSet inputs;
  CSet outputs;
  CSet controls;
  CSet customData;

 protected:
  static void ClearText(uint8_t* text) {
    if (text != nullptr) text[0] = 0;
  }
  static void ClearLong(int32_t* value) {
    if (value != nullptr) *value = 0;
  }

  SPlugInSpecification specification;
  CPlugInType* type = nullptr;
  CPlugInUserInterface* userInterface = nullptr;
};

// The legacy face of one real-time process instance.
class CAdaptorPlugIn : public CPlugIn {
 public:
  // Raises -9006 (as CTMXError) when a port cannot be made.
  CAdaptorPlugIn(const SPlugInSpecification& specification, CProcess* process, SQemConnection** inputTable,
                 SQemConnection** outputTable, KovaRenderCallback callback = nullptr);
  ~CAdaptorPlugIn() override;

  int16_t InputPortCount() const { return inputPorts; }
  int16_t OutputPortCount() const { return outputPorts; }
  CPlugInWorker& Worker() { return *worker; }
  S_KOVAP_CustomDataAdmin& CustomData() { return *data; }
  const std::string& Name() const { return name; }

 private:
  // Ports first (each leaves its sets and the registry), then the worker's lists, the data and
  // the worker.
  void Dismantle() noexcept;

  int16_t inputPorts = 0;
  int16_t outputPorts = 0;
  std::string name;
  CPlugInWorker* worker = nullptr;
  S_KOVAP_CustomDataAdmin* data = nullptr;
};

}  // namespace hostlib
