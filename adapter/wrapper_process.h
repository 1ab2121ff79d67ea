// An adapter process instance: a host-library effect process that owns one VST host shim and
// bridges the host's operations to it. Controls become parameters and back, render calls become the
// plug-in's in-place processing, the 'All ' chunk carries the plug-in's state, the host's view port
// shows the plug-in's editor. Two kinds: CWrapperKOVAProcess renders real time in quantum-sized
// batches with a bypass delayed by the plug-in's latency; CWrapperOLPProcess renders offline and
// swallows the latency at the start of each pass.
//
// Threads: the real-time render runs on the engine's thread without the group lock; everything
// else arrives under it. The render reads only what construction set up, the controls' atomic
// values, and the latency handed over through an atomic after a sample-rate change.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "adapter/edition.h"
#include "adapter/plugin_wrapper.h"
#include "hostlib/process/effect_process.h"

namespace adapter {

// The control values that a restore of the host's (a chunk it sets) asked the host to set. The
// host sets them when it likes, after the restore returned and possibly after further entries;
// a value that arrives as one asked for is the restore's, any other is the user's.
class HostRestoreRequests {
 public:
  void asked(std::int32_t index, std::int32_t value);
  // True when the value was asked for the control: it is taken, with those asked before it, which
  // a host answering in order has passed by.
  bool answered(std::int32_t index, std::int32_t value);

 private:
  // A host that never answers leaves its requests here; the oldest give way to new ones.
  static constexpr std::size_t kKeptPerControl = 4;
  std::mutex lock;  // the plug-in may report its moves on a thread of its own
  std::map<std::int32_t, std::vector<std::int32_t>> values;
};

class CWrapperProcess : public hostlib::CEffectProcessOL {
 public:
  static constexpr std::int32_t kRenderBufferLength = 65536;
  static constexpr std::int32_t kDelayLength = 65536;
  static constexpr std::int32_t kDefaultQuantum = 32;
  static constexpr std::int32_t kProcessKindOffline = 1;
  static constexpr std::int32_t kProcessKindRealtime = 3;

  ~CWrapperProcess() override;

  // The host engine's largest real-time quantum (32 when it does not tell), within 1..65536.
  static std::int32_t GetMaxQuantum();

  CPluginWrapper& Shim() noexcept { return *shim; }
  std::int32_t Latency() const noexcept { return latency.load(); }
  std::int32_t Quantum() const noexcept { return quantum; }
  bool ControlsBuilt() const noexcept { return controlsBuilt.load(); }

  // Overrides of the library's operations.
  int32_t DoIdleEvent(EventRecord* event) override;
  void Idle() override;
  int32_t DrawView(Rect* rect) override;
  int32_t ViewMouseDown(EventRecord* event) override;
  int32_t GetViewRect(Rect* rect) override;
  int32_t SetViewPort(OpaqueGrafPtr port) override;
  int32_t SetSampleRate(int32_t rate) override;
  int32_t GetChunkSize(uint32_t chunkId, int32_t* size) override;
  int32_t GetChunk(uint32_t chunkId, SQemPlugInChunk* chunk) override;
  int32_t SetChunk(uint32_t chunkId, SQemPlugInChunk* chunk) override;
  int32_t GetLatency(int32_t* samples) override;
  int32_t SetControlValueFromHost(int32_t index, int32_t value) override;
  int32_t SetControlValue(int32_t index, int32_t value) override;
  void ControlValueChanged(int32_t index) override;
  void PreInit() override;
  hostlib::CPlugInView* CreateView() override { return nullptr; }

 protected:
  // folder: where the plug-in library lies (the module's own folder in a delivered adapter).
  CWrapperProcess(const AdapterEdition& edition, bool offline, const std::filesystem::path& folder);

  // The plug-in did not change its state while a render ran; the latency a render applies.
  void MarkProcessing(bool on) noexcept { processing.store(on); }

  // The connection records the render reads, with the substitutions of a mono instance.
  struct Ports {
    hostlib::SQemConnection* in0 = nullptr;
    hostlib::SQemConnection* in1 = nullptr;
    hostlib::SQemConnection* key = nullptr;
    hostlib::SQemConnection* out0 = nullptr;
    hostlib::SQemConnection* out1 = nullptr;
  };
  Ports ConnectedPorts() const;
  void SetCounts(const Ports& ports, std::int32_t rendered) const;

  std::unique_ptr<float[]> left;
  std::unique_ptr<float[]> right;
  std::unique_ptr<float[]> keyBuffer;
  std::unique_ptr<float[]> delayLeft;
  std::unique_ptr<float[]> delayRight;
  std::unique_ptr<CPluginWrapper> shim;
  std::int32_t channelCount = 0;
  std::int32_t resumed = 0;
  std::atomic<bool> controlsBuilt{false};
  std::atomic<bool> processing{false};
  std::int32_t quantum = kDefaultQuantum;
  std::atomic<std::int32_t> latency{0};

 private:
  // What the plug-in reports to its process: kept apart from the process's own Idle.
  class Callback final : public CPluginWrapperCallback {
   public:
    explicit Callback(CWrapperProcess& process) : process(process) {}
    void Idle() override;
    void Automate(std::int32_t index, float value) override;
    void UpdateDisplay() override;

   private:
    CWrapperProcess& process;
  };

  // For its life, the set requests this thread makes of the controls are a restore's.
  class HostRestore {
   public:
    explicit HostRestore(CWrapperProcess& process) noexcept;
    ~HostRestore();
    HostRestore(const HostRestore&) = delete;
    HostRestore& operator=(const HostRestore&) = delete;

   private:
    CWrapperProcess& process;
  };

  virtual void LatencyChanged() {}

  Callback callback{*this};
  HostRestoreRequests restoreRequests;
  std::atomic<std::thread::id> restoringThread{};
  bool offline;
  // The 'All ' payload bytes the host was last told to allocate, and the payload that size request
  // answered for: a chunk's size field is always its length.
  std::int32_t stateBytesAnswered = 0;
  std::optional<std::vector<std::uint8_t>> stateAnswered;
};

class CWrapperKOVAProcess final : public CWrapperProcess {
 public:
  explicit CWrapperKOVAProcess(const AdapterEdition& edition, const std::filesystem::path& folder = ModuleFolder());

  int32_t Render(uint8_t bypass) override;
  // The dry input delayed by the latency, without the plug-in.
  int32_t RenderBypass();

 private:
  void LatencyChanged() override { latencyChanged.store(true); }
  void AlignDelay() noexcept;

  std::uint16_t writeIndex = 0;
  std::uint16_t readIndex = 0;
  std::atomic<bool> latencyChanged{false};
};

class CWrapperOLPProcess final : public CWrapperProcess {
 public:
  explicit CWrapperOLPProcess(const AdapterEdition& edition, const std::filesystem::path& folder = ModuleFolder());

  int32_t Render(uint8_t bypass) override;
  // Input 0 and 1 copied to output 0 and 1.
  int32_t RenderBypass();
  int32_t ResetOfflinePass() override;
  // Where the host is to read input for an output position: shifted by the latency swallowed.
  std::int32_t InputPosition(int16_t port, std::int32_t position) const;
  int32_t GetInputPosition(int16_t port, int32_t position, int32_t* out) override;

 private:
  bool latencyPending = false;
  std::int32_t latencyLeft = 0;  // samples still to swallow in this pass
  std::int32_t offset = 0;
};

}  // namespace adapter
