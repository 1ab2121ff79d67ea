// A tiny effect on the plug-in base, built as its own library so that tests drive the base through
// dlopen and the exported entries exactly as a host does.
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/vst2/aeffeditor.h"
#include "platform/vst2/audioeffect.h"
#include "platform/vst2/vstentry.h"
#include "tests/platform/test_plugin_info.h"

namespace {

using namespace testplugin;

class TestEditor : public AEffEditor {
 public:
  using AEffEditor::AEffEditor;

  // Hands out the address of the member rect rather than a copy, so the pointer stays valid for as
  // long as the editor lives. With kEditorRect 0, 0, 120, 300 the host sees a view 300 wide and
  // 120 tall.
  bool getRect(ERect** result) override {
    *result = &rect;
    return true;
  }
  // The base's open runs first, and the result is true whatever parent the host passes.
  bool open(void* parentWindow) override {
    AEffEditor::open(parentWindow);
    return true;
  }

 private:
  ERect rect = kEditorRect;
};

// A stereo effect with two parameters, three programs and chunk-based state. It implements only
// what a host asks for, so tests can compare a host's output with known values.
class TestEffect : public AudioEffectX {
 public:
  // The base is given 3 programs and kNumParams (2) parameters. Flags, editor and host queries all
  // happen before the optional throw, so a host sees callbacks logged from an instance that then
  // fails to build.
  explicit TestEffect(audioMasterCallback audioMaster)
      : AudioEffectX(audioMaster, static_cast<VstInt32>(kProgramNames.size()), kNumParams) {
    setUniqueID(kUniqueId);
    setNumInputs(kNumInputs);
    setNumOutputs(kNumOutputs);
    // These three calls set the record flags that the command-line test expects to report as
    // replacing, double replacing and program chunks.
    canProcessReplacing();
    canDoubleReplacing();
    programsAreChunks();
    setEditor(std::make_unique<TestEditor>(this));
    // Asked while the host does not yet know this record; the latency shows which host answered.
    setInitialDelay(getOutputLatency());
    updateBlockSize();
    if (std::getenv(kThrowVariable) != nullptr) throw std::runtime_error("construction refused on request");
  }

  // Both precisions go through the one template, so float and double renders use the same
  // arithmetic.
  void processReplacing(float** inputs, float** outputs, VstInt32 frames) noexcept override {
    process(inputs, outputs, frames);
  }
  void processDoubleReplacing(double** inputs, double** outputs, VstInt32 frames) noexcept override {
    process(inputs, outputs, frames);
  }

  // An index outside 0..1 is ignored, and the value is stored without clamping.
  void setParameter(VstInt32 index, float value) override {
    if (isParameter(index)) values[static_cast<std::size_t>(index)] = value;
  }
  // An index outside 0..1 reads as 0 instead of failing.
  float getParameter(VstInt32 index) override {
    return isParameter(index) ? values[static_cast<std::size_t>(index)] : 0.0f;
  }
  // An out-of-range index leaves text untouched. Otherwise the whole name is copied with no limit,
  // and truncating it to what the host keeps is up to the host.
  void getParameterName(VstInt32 index, char* text) override {
    if (!isParameter(index)) return;
    const std::string_view name = kParameterNames[static_cast<std::size_t>(index)];
    // The base's scratch buffer is large enough for our names; the host sees at most 63 characters.
    std::memcpy(text, name.data(), name.size());
    text[name.size()] = 0;
  }
  // Only gain has a unit label; every other index, valid or not, gets an empty string.
  void getParameterLabel(VstInt32 index, char* text) override { copyHostText(text, index == kGain ? "x" : ""); }
  // An index other than the two parameters leaves text as it was.
  void getParameterDisplay(VstInt32 index, char* text) override {
    if (index == kInvertRight) {
      copyHostText(text, invertRight() ? "inverted" : "normal");
    } else if (index == kGain) {
      // Two fixed decimals of 2 x value, so the default 0.5 shows as "1.00".
      const auto written = std::to_chars(text, text + 32, gain(), std::chars_format::fixed, 2);
      *written.ptr = 0;
    }
  }
  // Only the switch reports properties; for gain the answer is false, so the host keeps its
  // defaults.
  bool getParameterProperties(VstInt32 index, VstParameterProperties* properties) override {
    if (index != kInvertRight) return false;
    properties->flags = kVstParameterIsSwitch;
    copyHostText(properties->label, "Invert");
    return true;
  }

  // Indexes the name table with curProgram, so curProgram must be 0, 1 or 2 here.
  void getProgramName(char* name) override {
    copyHostText(name, kProgramNames[static_cast<std::size_t>(curProgram)].data());
  }
  // The category is ignored. Indices are checked against numPrograms (3), and the third name,
  // longer than a host buffer, is copied whole.
  bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override {
    if (index < 0 || index >= numPrograms) return false;
    const std::string_view name = kProgramNames[static_cast<std::size_t>(index)];
    std::memcpy(text, name.data(), name.size());
    text[name.size()] = 0;
    return true;
  }

  // Layout: tag, each parameter float, then curProgram for a bank only. With two parameters a bank
  // is 4 + 8 + 4 = 16 bytes and a preset 12. The returned pointer is into the member buffer and
  // stays valid until the next getChunk.
  VstInt32 getChunk(void** data, bool isPreset) override {
    chunk.clear();
    append(isPreset ? kPresetChunkTag : kBankChunkTag);
    for (const float value : values) append(value);
    if (!isPreset) append(curProgram);
    *data = chunk.data();
    return static_cast<VstInt32>(chunk.size());
  }
  // Accepts only a chunk of exactly the expected size with the matching tag, for example 16 bytes
  // for a bank. Anything else returns 0 before any state is touched, so a rejected chunk changes
  // nothing.
  VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override {
    const std::size_t expected = sizeof(VstInt32) + sizeof(values) + (isPreset ? 0 : sizeof(VstInt32));
    if (data == nullptr || byteSize < 0 || static_cast<std::size_t>(byteSize) != expected) return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    VstInt32 tag = 0;
    std::memcpy(&tag, bytes, sizeof(tag));
    if (tag != (isPreset ? kPresetChunkTag : kBankChunkTag)) return 0;
    std::memcpy(values.data(), bytes + sizeof(tag), sizeof(values));
    if (!isPreset) std::memcpy(&curProgram, bytes + sizeof(tag) + sizeof(values), sizeof(curProgram));
    return 1;
  }

  bool getInputProperties(VstInt32 index, VstPinProperties* properties) override {
    return describePin(index, properties, "Input");
  }
  bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override {
    return describePin(index, properties, "Output");
  }

  bool getEffectName(char* name) override { return copyName(name, kEffectName); }
  bool getVendorString(char* text) override { return copyName(text, kVendor); }
  bool getProductString(char* text) override { return copyName(text, kProduct); }
  VstInt32 getVendorVersion() override { return kVendorVersion; }
  VstPlugCategory getPlugCategory() override { return kPlugCategEffect; }
  // Follows the usual answers of 1 for can, -1 for cannot and 0 for don't know: bypass is claimed,
  // MIDI events are refused and anything else is unknown.
  VstInt32 canDo(char* text) override {
    const std::string_view capability = text;
    if (capability == "bypass") return 1;
    if (capability == "receiveVstMidiEvent") return -1;
    return 0;
  }
  // Both 32- and 64-bit processing are accepted; any other value is refused.
  bool setProcessPrecision(VstInt32 precision) override {
    return precision == kVstProcessPrecision32 || precision == kVstProcessPrecision64;
  }

 private:
  static bool isParameter(VstInt32 index) noexcept { return index >= 0 && index < kNumParams; }
  static bool copyName(char* destination, std::string_view name) {
    copyHostText(destination, name.data());
    return true;
  }

  // The stored value is doubled, so 0.5 is unity gain and 1.0 is +6 dB of amplitude (x2).
  float gain() const noexcept { return 2.0f * values[kGain]; }
  // Positions at or above 0.5 count as inverted, so 0.3 is normal and 0.7 is inverted.
  bool invertRight() const noexcept { return values[kInvertRight] >= 0.5f; }

  // Reads the parameters once per channel per block. For example, gain value 0.75 with invert on
  // scales the left channel by 1.5 and the right by -1.5. Both buffer arrays must hold kNumOutputs
  // channels of frames samples each.
  template <typename Sample>
  void process(Sample** inputs, Sample** outputs, VstInt32 frames) noexcept {
    for (VstInt32 channel = 0; channel < kNumOutputs; ++channel) {
      const Sample scale = static_cast<Sample>(gain()) * (channel == 1 && invertRight() ? Sample(-1) : Sample(1));
      for (VstInt32 i = 0; i < frames; ++i) outputs[channel][i] = inputs[channel][i] * scale;
    }
  }

  // Appends the value's raw bytes in machine order; setChunk reads them back with memcpy at the
  // same offsets, so order must match.
  template <typename Value>
  void append(Value value) {
    const std::size_t at = chunk.size();
    chunk.resize(at + sizeof(value));
    std::memcpy(chunk.data() + at, &value, sizeof(value));
  }

  // Only pins 0 and 1 exist. The stereo flag is set on pin 0 alone, marking it as the first of the
  // pair, and the short label is bounded by its field's size.
  static bool describePin(VstInt32 index, VstPinProperties* properties, const char* direction) {
    if (index < 0 || index >= 2) return false;
    char label[64] = {};
    std::strcat(label, direction);
    std::strcat(label, index == 0 ? " L" : " R");
    copyHostText(properties->label, label);
    copyHostText(properties->shortLabel, index == 0 ? "L" : "R", sizeof(properties->shortLabel));
    properties->flags = kVstPinIsActive | (index == 0 ? kVstPinIsStereo : 0);
    properties->arrangementType = kSpeakerArrStereo;
    return true;
  }

  // The parameters start at kDefaults. The chunk buffer is owned here and reused across getChunk
  // calls.
  std::array<float, kNumParams> values = kDefaults;
  std::vector<std::uint8_t> chunk;
};

}  // namespace

// The entry the base calls to build an instance. The new effect is handed to the caller, and a
// throw from the constructor passes straight out to it.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  return new TestEffect(audioMaster);
}
