// A VST 2 plug-in inside the test: a record the shim drives, whose answers a test sets and whose
// requests it reads back. The shim attaches it through fakeEntry, as it would call a library's main.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/vst2/aeffect.h"

namespace adaptertest {

struct FakeRequest {
  VstInt32 opcode;
  VstInt32 index;
  VstIntPtr value;
  float opt;
};

class FakePlugin {
 public:
  explicit FakePlugin(VstInt32 parameters = 4, VstInt32 programs = 2, VstInt32 flags = effFlagsCanReplacing) {
    effect.magic = kEffectMagic;
    effect.dispatcher = &FakePlugin::dispatch;
    effect.setParameter = &FakePlugin::set;
    effect.getParameter = &FakePlugin::get;
    effect.processReplacing = &FakePlugin::process;
    effect.numParams = parameters;
    effect.numPrograms = programs;
    effect.numInputs = 2;
    effect.numOutputs = 2;
    effect.flags = flags;
    effect.object = this;
    values.assign(static_cast<std::size_t>(programs > 0 ? programs : 1),
                  std::vector<float>(static_cast<std::size_t>(parameters), 0.0f));
    names.resize(values.size());
    for (std::size_t p = 0; p < names.size(); ++p) names[p] = "Program " + std::to_string(p);
  }

  // The record the next fakeEntry call hands out; null makes the entry answer no plug-in.
  static inline FakePlugin* next = nullptr;
  static AEffect* fakeEntry(audioMasterCallback callback) {
    if (next == nullptr) return nullptr;
    next->host = callback;
    if (next->duringEntry) next->duringEntry(*next);
    return &next->effect;
  }

  VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0) {
    return host(&effect, opcode, index, value, ptr, opt);
  }

  float& value(VstInt32 index) { return values[static_cast<std::size_t>(program)][static_cast<std::size_t>(index)]; }
  std::size_t count(VstInt32 opcode) const {
    std::size_t n = 0;
    for (const FakeRequest& request : requests) n += request.opcode == opcode ? 1 : 0;
    return n;
  }
  // Whether anything was written into the plug-in: a chunk or a program name from request `from` on,
  // or any parameter. Selecting a program and selecting it back, as a read does, writes nothing.
  bool writtenSince(std::size_t from) const {
    for (std::size_t at = from; at < requests.size(); ++at)
      if (requests[at].opcode == effSetChunk || requests[at].opcode == effSetProgramName) return true;
    return !setCalls.empty();
  }

  AEffect effect{};
  audioMasterCallback host = nullptr;
  std::vector<std::vector<float>> values;  // per program
  std::vector<std::string> names;
  VstInt32 program = 0;
  std::vector<FakeRequest> requests;
  std::vector<std::pair<VstInt32, float>> setCalls;
  std::vector<std::uint8_t> chunk;  // what effGetChunk hands out
  std::vector<std::uint8_t> loadedChunk;
  VstIntPtr chunkAnswer = 1;  // what effSetChunk answers; negative refuses the chunk
  // The display text of a parameter; the value as "%.2f" unless set.
  std::function<std::string(VstInt32 index, float value)> display;
  std::function<void(FakePlugin&)> duringEntry;
  std::function<void(FakePlugin&, VstInt32 opcode)> onRequest;
  ERect editorRect{0, 0, 100, 200};
  bool answersNullRect = false;
  int processCalls = 0;
  std::vector<VstInt32> processCounts;
  // Written into every text request after the terminator would be: finds unterminated buffers.
  std::size_t textOverrun = 0;

 private:
  static FakePlugin& self(AEffect* e) { return *static_cast<FakePlugin*>(e->object); }

  static VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    FakePlugin& fake = self(e);
    fake.requests.push_back({opcode, index, value, opt});
    if (fake.onRequest) fake.onRequest(fake, opcode);
    switch (opcode) {
      case effSetProgram:
        if (value >= 0 && value < static_cast<VstIntPtr>(fake.values.size()))
          fake.program = static_cast<VstInt32>(value);
        return 0;
      case effGetProgram: return fake.program;
      case effSetProgramName:
        fake.names[static_cast<std::size_t>(fake.program)] = static_cast<const char*>(ptr);
        return 0;
      case effGetProgramName: fake.text(ptr, fake.names[static_cast<std::size_t>(fake.program)]); return 0;
      case effGetParamLabel: fake.text(ptr, "dB"); return 0;
      case effGetParamName: fake.text(ptr, "Param" + std::to_string(index)); return 0;
      case effGetParamDisplay: {
        const float v = fake.value(index);
        if (fake.display) {
          fake.text(ptr, fake.display(index, v));
        } else {
          char text[32];
          std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
          fake.text(ptr, text);
        }
        return 0;
      }
      case effEditGetRect:
        *static_cast<ERect**>(ptr) = fake.answersNullRect ? nullptr : &fake.editorRect;
        return fake.answersNullRect ? 0 : 1;
      case effGetChunk:
        *static_cast<void**>(ptr) = fake.chunk.empty() ? nullptr : fake.chunk.data();
        return static_cast<VstIntPtr>(fake.chunk.size());
      case effSetChunk: {
        if (fake.chunkAnswer < 0) return fake.chunkAnswer;
        const auto* bytes = static_cast<const std::uint8_t*>(ptr);
        fake.loadedChunk.assign(bytes, bytes + value);
        return fake.chunkAnswer;
      }
      default: return 0;
    }
  }
  static void set(AEffect* e, VstInt32 index, float v) {
    FakePlugin& fake = self(e);
    fake.setCalls.emplace_back(index, v);
    fake.value(index) = v;
  }
  static float get(AEffect* e, VstInt32 index) { return self(e).value(index); }
  static void process(AEffect* e, float** inputs, float** outputs, VstInt32 count) {
    FakePlugin& fake = self(e);
    ++fake.processCalls;
    fake.processCounts.push_back(count);
    // Doubles the left channel and negates the right one: changes tell what ran.
    for (VstInt32 s = 0; s < count; ++s) {
      outputs[0][s] = 2.0f * inputs[0][s];
      outputs[1][s] = -inputs[1][s];
    }
  }
  void text(void* ptr, const std::string& answer) {
    std::memcpy(ptr, answer.c_str(), answer.size() + 1);
    if (textOverrun > 0) std::memset(static_cast<char*>(ptr) + answer.size(), 'x', textOverrun);
  }
};

}  // namespace adaptertest
