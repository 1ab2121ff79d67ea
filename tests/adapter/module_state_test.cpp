// The adapters' state chunk as a KOVA host meets it: both modules loaded by our host, driven
// through their entry functions, with the host answering the controls' set requests after the
// entry that made them returned, right away or only after further entries, as a real host may.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/kova/kova_types.h"
#include "platform/kovahost/kova_host.h"
#include "tests/support/temp_settings.h"

namespace {

namespace fs = std::filesystem;
using kovahost::KovaHost;

constexpr uint32_t kStateChunk = KovaFourCC("All ");
constexpr uint32_t kControlsChunk = KovaFourCC("elck");
constexpr int32_t kRefused = -7157;
constexpr std::size_t kHeaderBytes = 56;
constexpr int32_t kFirstParameterControl = 2;
// A continuous control in both modules: its values fall on no steps.
constexpr int32_t kContinuousControl = kFirstParameterControl + 6;

struct Module {
  const char* wrapper;
  const char* plugin;
  const char* otherPlugin;
  uint32_t stereoType;
  const char* typeName;
};
// Names the module in test names instead of its bytes.
void PrintTo(const Module& module, std::ostream* out) {
  *out << module.wrapper;
}

const Module kModules[] = {
    {"VOQ Emberline Wrapper.so", "VOQ Emberline.so", "VOQ Emberlet.so", KovaFourCC("VELs"), "VELs"},
    {"VOQ Emberlet Wrapper.so", "VOQ Emberlet.so", "VOQ Emberline.so", KovaFourCC("VETs"), "VETs"},
};

using Bytes = std::vector<uint8_t>;

// One instance of a module's stereo type in a host of its own.
class Instance {
 public:
  Instance(const fs::path& module, uint32_t type, int answerDelay = 0) : type(type) {
    std::string error;
    host = KovaHost::load(module, kovahost::OpenWay::Both, error);
    if (!host) {
      ADD_FAILURE() << module << ": " << error;
      return;
    }
    EXPECT_EQ(host->createInstance(this->type, id), 0);
    host->setControlAnswerDelay(answerDelay);
  }
  ~Instance() {
    if (!host) return;
    EXPECT_EQ(host->deleteInstance(type, id), 0);
    EXPECT_FALSE(host->close().leaked());
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  bool ready() const { return host != nullptr && id != 0; }

  int32_t controlCount() {
    int16_t count = 0;
    host->call<40>(type, id, &count);
    return count;
  }
  int32_t control(int32_t index) {
    int32_t value = 0;
    host->call<45>(type, id, index, &value);
    return value;
  }
  // The user moves a control on the host's surface: the host sets it.
  void moveControl(int32_t index, int32_t value) { EXPECT_EQ(host->call<99>(type, id, index, value), 0); }

  int32_t sizeRequest(uint32_t chunk) {
    int32_t size = 0;
    EXPECT_EQ(host->call<65>(type, id, chunk, &size), 0);
    return size;
  }
  // Into room of the given size, as the host made it; the chunk as handed out.
  Bytes chunkRequest(uint32_t chunk, int32_t room) {
    Bytes bytes(static_cast<std::size_t>(std::max(room, 0)), 0xEE);
    EXPECT_EQ(host->call<66>(type, id, chunk, reinterpret_cast<SQemPlugInChunk*>(bytes.data())), 0);
    uint32_t size = 0;
    std::memcpy(&size, bytes.data(), sizeof size);
    EXPECT_EQ(size, bytes.size()) << "the chunk's size field is its length";
    return bytes;
  }
  Bytes save(uint32_t chunk = kStateChunk) { return chunkRequest(chunk, sizeRequest(chunk)); }
  int32_t restore(Bytes chunk) {
    return host->call<67>(type, id, chunkIdOf(chunk), reinterpret_cast<SQemPlugInChunk*>(chunk.data()));
  }

 private:
  static uint32_t chunkIdOf(const Bytes& chunk) {
    return chunk.size() >= kHeaderBytes ? reinterpret_cast<const SQemPlugInChunk*>(chunk.data())->chunkId : 0;
  }

  std::unique_ptr<KovaHost> host;
  uint32_t type;
  int32_t id = 0;
};

Bytes payloadOf(const Bytes& chunk) {
  return chunk.size() >= kHeaderBytes ? Bytes(chunk.begin() + kHeaderBytes, chunk.end()) : Bytes{};
}

// Payloads run to thousands of bytes: their sizes tell the story, the bytes only whether they match.
void expectSamePayload(const Bytes& saved, const Bytes& expected) {
  EXPECT_EQ(saved.size(), expected.size());
  EXPECT_TRUE(saved == expected);
}

// A control value unlike any default, different for every control.
int32_t movedValue(int32_t index) {
  return static_cast<int32_t>(0x9E3779B9u * static_cast<uint32_t>(index) + 0x7F4A7C15u);
}

// The chunks a host stored with a project in which the host had moved every control.
struct Project {
  Bytes state;
  Bytes controls;
};

Project savedProject(const Module& module) {
  Instance user(fs::path(EMBERLINE_KOVA_DIR) / module.wrapper, module.stereoType);
  if (!user.ready()) return {};
  for (int32_t index = kFirstParameterControl; index <= user.controlCount(); ++index)
    user.moveControl(index, movedValue(index));
  return {user.save(), user.save(kControlsChunk)};
}

// A folder holding a copy of the module with its resource file and, under the name the module
// loads, the given plug-in.
class Installation {
 public:
  Installation(const Module& module, const char* plugin) : wrapper(folder.path() / module.wrapper) {
    const fs::path kova = EMBERLINE_KOVA_DIR;
    // A copy, not a link: the loader takes a second name of a loaded file for the module already
    // loaded, whose folder is another.
    fs::copy_file(kova / module.wrapper, wrapper);
    fs::copy_file(kova / (std::string(module.wrapper) + ".rsr"),
                  folder.path() / (std::string(module.wrapper) + ".rsr"));
    fs::create_symlink(kova / plugin, folder.path() / module.plugin);
  }
  const fs::path& module() const { return wrapper; }

 private:
  testsupport::TempDir folder;
  fs::path wrapper;
};

struct Opening {
  const char* what;
  bool controlsFirst;
  int answerDelay;
};
// A delay of two entries puts the first save's size and chunk requests, or the state's restore and
// a size request, between the controls' restore and the host's answers.
const Opening kOpenings[] = {
    {"'All ', then 'elck', answered at once", false, 0},
    {"'elck', then 'All ', answered at once", true, 0},
    {"'All ', then 'elck', answered two entries later", false, 2},
    {"'elck', then 'All ', answered two entries later", true, 2},
};

// What the state's restore answered.
int32_t openProject(Instance& instance, const Bytes& state, const Bytes& controls, const Opening& opening) {
  if (opening.controlsFirst) {
    EXPECT_EQ(instance.restore(controls), 0);
  }
  const int32_t result = instance.restore(state);
  if (!opening.controlsFirst) {
    EXPECT_EQ(instance.restore(controls), 0);
  }
  return result;
}

class ModuleState : public ::testing::TestWithParam<Module> {
 protected:
  testsupport::TempSettingsRoot settings;
};

// A project opened with a plug-in that cannot read its state (another edition's library under the
// expected name, or the project's state damaged) and saved without an edit holds the state it came
// with, on every save: the values the controls' restore asked for are the host's, whenever the host
// sets them. A control the user moves after that makes the save the plug-in's own state, which a
// fresh instance restores.
TEST_P(ModuleState, AProjectOpenedAndSavedWithoutAnEditHoldsTheStateItCameWith) {
  const Module& module = GetParam();
  const Project project = savedProject(module);
  ASSERT_FALSE(project.state.empty());
  Bytes damaged = project.state;
  damaged[kHeaderBytes + 4] ^= 0x01;  // a byte of the bank's unique ID
  const Installation wrongLibrary(module, module.otherPlugin);
  const Installation rightLibrary(module, module.plugin);
  struct Case {
    const char* what;
    const Installation& installed;
    const Bytes& state;
  };
  const Case cases[] = {{"another edition's plug-in", wrongLibrary, project.state},
                        {"the project's state damaged", rightLibrary, damaged}};
  for (const Case& c : cases) {
    for (const Opening& opening : kOpenings) {
      SCOPED_TRACE(std::string(module.wrapper) + ", " + c.what + ": " + opening.what);
      Bytes resaved;
      {
        Instance opened(c.installed.module(), module.stereoType, opening.answerDelay);
        ASSERT_TRUE(opened.ready());
        EXPECT_EQ(openProject(opened, c.state, project.controls, opening), kRefused);
        for (int save = 0; save < 3; ++save) expectSamePayload(payloadOf(opened.save()), payloadOf(c.state));

        // Half way between its value and the lowest, so that no step of any control catches both.
        const int32_t index = kContinuousControl;
        const int32_t moved = opened.control(index) / 2 - 0x40000000;
        opened.moveControl(index, moved);
        for (int save = 0; save < 3; ++save) resaved = opened.save();
        EXPECT_NE(payloadOf(resaved), payloadOf(c.state));
      }
      Instance fresh(c.installed.module(), module.stereoType);
      ASSERT_TRUE(fresh.ready());
      const Bytes freshState = fresh.save();
      EXPECT_EQ(fresh.restore(resaved), 0);
      expectSamePayload(payloadOf(fresh.save()), payloadOf(resaved));
      EXPECT_NE(payloadOf(freshState), payloadOf(resaved));
    }
  }
}

// A state the instance accepted is the user's, made in an earlier session: a refused state after
// it changes nothing, neither the plug-in nor what the next saves hold, which reopen.
TEST_P(ModuleState, ARefusalAfterAnAcceptedStateChangesNothing) {
  const Module& module = GetParam();
  const Project project = savedProject(module);
  ASSERT_FALSE(project.state.empty());
  Bytes damaged = project.state;
  damaged[kHeaderBytes + 4] ^= 0x01;
  Bytes saved;
  {
    Instance instance(fs::path(EMBERLINE_KOVA_DIR) / module.wrapper, module.stereoType);
    ASSERT_TRUE(instance.ready());
    ASSERT_EQ(instance.restore(project.state), 0);
    const Bytes accepted = payloadOf(instance.save());
    EXPECT_EQ(instance.restore(damaged), kRefused);
    for (int save = 0; save < 2; ++save) {
      saved = instance.save();
      expectSamePayload(payloadOf(saved), accepted);
    }
  }
  Instance reopened(fs::path(EMBERLINE_KOVA_DIR) / module.wrapper, module.stereoType);
  ASSERT_TRUE(reopened.ready());
  EXPECT_EQ(reopened.restore(saved), 0);
  expectSamePayload(payloadOf(reopened.save()), payloadOf(saved));
}

// The host made room after a size request that no chunk request followed; a control moved; the
// chunk request then hands out the state of that moment, which holds the move.
TEST_P(ModuleState, AChunkRequestAfterAnEditHandsOutTheStateOfItsMoment) {
  const Module& module = GetParam();
  const fs::path wrapper = fs::path(EMBERLINE_KOVA_DIR) / module.wrapper;
  Bytes handed;
  int32_t moved = 0;
  const int32_t index = kContinuousControl;
  {
    Instance instance(wrapper, module.stereoType);
    ASSERT_TRUE(instance.ready());
    instance.save();
    const int32_t room = instance.sizeRequest(kStateChunk);
    moved = instance.control(index) / 2 - 0x40000000;
    instance.moveControl(index, moved);
    handed = instance.chunkRequest(kStateChunk, room);
    // And once more into the same room, without a size request.
    expectSamePayload(payloadOf(instance.chunkRequest(kStateChunk, room)), payloadOf(handed));
  }
  Instance fresh(wrapper, module.stereoType);
  ASSERT_TRUE(fresh.ready());
  const int32_t before = fresh.control(index);
  ASSERT_EQ(fresh.restore(handed), 0);
  EXPECT_NE(fresh.control(index), before);
  expectSamePayload(payloadOf(fresh.save()), payloadOf(handed));
}

INSTANTIATE_TEST_SUITE_P(Adapters, ModuleState, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<Module>& info) {
                           return std::string(info.param.typeName);
                         });

}  // namespace
