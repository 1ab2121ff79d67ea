// A small VST 2 host for tests and tools: loads one plug-in (from a library or from an entry
// function in this process), answers its callbacks and wraps the dispatcher in typed calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vst2/aeffect.h"
#include "platform/vsthost/host_callbacks.h"
#include "platform/vsthost/plugin_library.h"

namespace vsthost {

template <typename Sample>
using ChannelBuffers = std::vector<std::vector<Sample>>;

// A text request the plug-in answered outside its 64-byte buffer.
struct TextViolation {
  VstInt32 opcode = 0;
  VstInt32 index = 0;
  std::string problem;
};

class Host {
 public:
  using EntryFunction = std::function<AEffect*(audioMasterCallback)>;

  explicit Host(HostAnswers answers = {});
  ~Host();

  // Registered by address with the callback router, so never copied or moved.
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Both close whatever plug-in the host held before. On failure error() tells why.
  bool load(const std::filesystem::path& library);
  bool attach(const EntryFunction& entry);

  const std::string& error() const noexcept { return lastError; }
  AEffect* effect() const noexcept { return record; }
  bool hasEffect() const noexcept { return record != nullptr; }
  const PluginLibrary* library() const noexcept { return pluginLibrary.get(); }
  HostCallbacks& callbacks() noexcept { return hostCallbacks; }
  const HostCallbacks& callbacks() const noexcept { return hostCallbacks; }

  // Answers 0 once the plug-in is closed.
  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);

  void open();
  // effClose deletes the plug-in; afterwards the record is forgotten and the library unloaded.
  // Safe to call again.
  void close();

  // The host answers the plug-in's own questions with what it last set.
  void setSampleRate(float rate);
  void setBlockSize(VstInt32 size);
  void mainsChanged(bool on);

  std::string parameterName(VstInt32 index);
  std::string parameterLabel(VstInt32 index);
  std::string parameterDisplay(VstInt32 index);
  float getParameter(VstInt32 index);
  void setParameter(VstInt32 index, float value);
  std::optional<VstParameterProperties> parameterProperties(VstInt32 index);

  std::string effectName();
  std::string vendorString();
  std::string productString();
  VstInt32 vendorVersion();
  VstInt32 category();
  VstIntPtr canDo(std::string_view capability);

  VstInt32 program();
  void setProgram(VstInt32 program);
  std::string programName();
  // Nothing when the plug-in answers 0, which is how it tells that no such program exists.
  std::optional<std::string> programNameIndexed(VstInt32 index, VstInt32 category = -1);

  // A copy of the plug-in's chunk; its buffer stays the plug-in's.
  std::vector<std::uint8_t> getChunk(bool isPreset = false);
  VstIntPtr setChunk(std::span<const std::uint8_t> bytes, bool isPreset = false);

  std::optional<VstPinProperties> inputProperties(VstInt32 index);
  std::optional<VstPinProperties> outputProperties(VstInt32 index);

  bool setProcessPrecision(VstInt32 precision);
  // False without calling the plug-in when there are fewer channels than the record declares or a
  // channel is shorter than frames.
  bool processReplacing(ChannelBuffers<float>& inputs, ChannelBuffers<float>& outputs, VstInt32 frames);
  bool processDoubleReplacing(ChannelBuffers<double>& inputs, ChannelBuffers<double>& outputs, VstInt32 frames);

  std::optional<ERect> editorRect();
  bool openEditor(void* parentWindow);
  void closeEditor();
  void editorIdle();

  const std::vector<TextViolation>& textViolations() const noexcept { return violations; }

 private:
  enum class Terminator { Always, WhenAnswered };

  bool start(const EntryFunction& entry);
  std::string askText(VstInt32 opcode, VstInt32 index, VstIntPtr value, Terminator expected,
                      VstIntPtr* answer = nullptr);
  std::optional<VstPinProperties> pinProperties(VstInt32 opcode, VstInt32 index);

  HostCallbacks hostCallbacks;
  std::unique_ptr<PluginLibrary> pluginLibrary;
  AEffect* record = nullptr;
  std::string lastError;
  std::vector<TextViolation> violations;
};

}  // namespace vsthost
