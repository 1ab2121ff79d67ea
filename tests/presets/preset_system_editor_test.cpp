/*
 * Tests CPresetSystemEditor through a TestEdition effect. Its recording editor logs strip events
 * and its host log records calls such as SetParameter and UpdateDisplay. A scripted file selector
 * answers each dialog from a queue and keeps the requests and the reported errors, while temporary
 * folders and a temporary settings root hold the files and stored values. Preset and bank blobs
 * are built byte by byte with ByteBuilder. The checks cover four things: a load takes effect whole
 * or leaves the store as it was, a save writes the exact blob, a failed save keeps the old file,
 * and stored defaults shape a new instance. Work that could hang, hit a resource limit or drop
 * privileges runs in a child process.
 */
#include "presets/preset_system_editor.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

#include "platform/settings/settings_store.h"
#include "presets/preset_blobs.h"
#include "tests/presets/byte_builder.h"
#include "tests/presets/test_edition.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_settings.h"

namespace {

namespace fs = std::filesystem;
using presets::FileSelectorRequest;
using presettest::ByteBuilder;
using presettest::HostEvent;
using presettest::kParams;
using presettest::kPrograms;
using presettest::readAll;
using presettest::setValueAt;
using presettest::writeAll;
using presettest::StripEvent;
using presettest::TestEdition;
using testsupport::runInChild;

// 197 = 4 id bytes + 1 type byte + a 24-byte name field + 42 four-byte values, so a preset value i
// sits at 29 + 4 * i.
constexpr std::size_t kPresetBytes = 197;

// A bank has a 5-byte header and then one 192-byte record (24-byte name + 42 values) per program.
// For example, program 12, value 3 gives 5 + 2304 + 24 + 12 = 2345, and program 29, value 41 gives
// 5761, the bank's final four bytes.
std::size_t bankValueOffset(int program, int index) {
  return 5 + program * 192 + 24 + 4 * index;
}

// Byte-reversed, 1/3 (3E AA AA AB) has its sign bit set: a reversed read of it leaves the range.
constexpr float kLastGuitarValue = 1.0f / 3.0f;

// A preset blob built field by field: name "Guitar Track", value i = (i + 1) / 128, the last 1/3.
std::vector<std::uint8_t> guitarPreset(bool bigEndian = false) {
  // The flag picks the byte order for both the id word and the values, which gives the "other
  // order" files the tests load.
  ByteBuilder blob(bigEndian);
  // Type byte 0x21 marks a preset. The bank uses 0x37, and swapping the two makes each blob
  // refused.
  blob.word(static_cast<std::uint32_t>(presettest::kTestId)).byte(0x21).name("Guitar Track");
  // Only kParams - 1 values come from the loop, so value 9 is 10/128; the last slot gets 1/3.
  for (int i = 0; i + 1 < kParams; ++i) blob.number(static_cast<float>(i + 1) / 128.0f);
  blob.number(kLastGuitarValue);
  return blob.bytes;
}

// A bank blob whose program k is named "Bank k" and holds value i = k / 64 + i / 4096, except the
// very last value, which is 1/3 so that a reversed read leaves the range.
std::vector<std::uint8_t> customBank(bool bigEndian = false) {
  ByteBuilder blob(bigEndian);
  // Bank header: the same id and type 0x37, then kPrograms name-and-values records with no
  // per-program header.
  blob.word(static_cast<std::uint32_t>(presettest::kTestId)).byte(0x37);
  for (int k = 0; k < kPrograms; ++k) {
    blob.name("Bank " + std::to_string(k));
    // The largest value, for program 29 and index 40, is about 0.46, so every native value is
    // inside 0 to 1.
    for (int i = 0; i < kParams; ++i)
      blob.number(k == kPrograms - 1 && i == kParams - 1
                      ? kLastGuitarValue
                      : static_cast<float>(k) / 64.0f + static_cast<float>(i) / 4096.0f);
  }
  return blob.bytes;
}

class PresetSystemEditor : public testing::Test {
 protected:
  // Members are built before this body runs, so the temporary settings root and folder exist
  // before the first TestEdition reads stored defaults.
  PresetSystemEditor() { recreate(); }

  // A new instance, as when the host loads the plug-in again.
  void recreate() {
    // Destroying the old instance first lets it store its file locations before the new one reads
    // them, as a host reload would.
    effect.reset();
    effect = std::make_unique<TestEdition>();
    editor().setFileSelector(selector);
    // The trailing slash matters: currentDirectory() is compared with the folder path plus "/".
    editor().setFileLocations(folder.path().string() + "/", "", "");
    // Events from construction are cleared so tests see only what their own calls cause.
    editor().strip.clear();
    effect->log.clear();
  }

  presettest::RecordingEditor& editor() { return effect->recordingEditor(); }
  std::string inFolder(const std::string& name) const { return (folder.path() / name).string(); }
  // Skips the chunk's first 32 bytes. The tests that use it expect the current program index to
  // change while every program record stays the same.
  std::vector<std::uint8_t> records() {
    const auto chunk = effect->chunk();
    return {chunk.begin() + 32, chunk.end()};
  }
  std::vector<std::uint8_t> store() { return effect->chunk(); }

  testsupport::TempSettingsRoot settingsRoot;
  testsupport::TempDir folder;
  // Tests queue one answer per dialog before the call that opens it; an answer of std::nullopt
  // acts as a cancelled dialog.
  std::shared_ptr<presettest::ScriptedFileSelector> selector = std::make_shared<presettest::ScriptedFileSelector>();
  std::unique_ptr<TestEdition> effect;
};

TEST_F(PresetSystemEditor, ConstructorStartsInTheWorkingDirectory) {
  // A plain editor, unlike the fixture's recording editor, has not been pointed at the folder, so
  // it starts in the process's working directory with no file names.
  CPresetSystemEditor plain(effect.get());
  EXPECT_EQ(plain.currentDirectory(), fs::current_path().string() + "/");
  EXPECT_EQ(plain.currentBankFile(), "");
  EXPECT_EQ(plain.currentPresetFile(), "");
}

TEST_F(PresetSystemEditor, SavedPresetFileIsTheBlobOfTheCurrentProgram) {
  // The decoded blob lands in the current program, 3, so the save must write program 3's encoding.
  effect->selectProgram(3);
  editor().decodePreset(guitarPreset(), false);
  selector->answers.push_back(inFolder("guitar.voq"));
  editor().savePresetFile();

  ASSERT_EQ(selector->requests.size(), 1u);
  const FileSelectorRequest& request = selector->requests[0];
  EXPECT_EQ(request.mode, FileSelectorRequest::Mode::Save);
  EXPECT_EQ(request.title, "Save preset");
  EXPECT_EQ(request.initialDirectory, folder.path().string() + "/");
  EXPECT_EQ(request.typeDescription, "VOQ Preset");
  EXPECT_EQ(request.extension, "voq");

  const auto file = readAll(folder.path() / "guitar.voq");
  ASSERT_EQ(file.size(), kPresetBytes);
  // The saved bytes match the hand-built blob exactly, and only the bare file name is kept as the
  // current preset file.
  EXPECT_EQ(file, guitarPreset());
  EXPECT_EQ(editor().currentPresetFile(), "guitar.voq");
}

TEST_F(PresetSystemEditor, LoadedPresetFileBecomesTheCurrentProgram) {
  writeAll(folder.path() / "guitar.voq", guitarPreset());
  effect->selectProgram(4);
  effect->log.clear();
  editor().strip.clear();
  selector->answers.push_back(inFolder("guitar.voq"));
  // The preset replaces the current program, 4, not program 0.
  editor().loadPresetFile(false);

  EXPECT_EQ(selector->requests.at(0).title, "Load preset");
  EXPECT_EQ(selector->requests.at(0).mode, FileSelectorRequest::Mode::Load);
  EXPECT_EQ(std::string(effect->programName(4).data()), "Guitar Track");
  EXPECT_EQ(effect->programValue(4, 9), 10.0f / 128.0f);
  EXPECT_EQ(editor().strip, (std::vector<StripEvent>{{StripEvent::Kind::NameField, 0, "Guitar Track"},
                                                     {StripEvent::Kind::MenuTitle, 4, "Guitar Track"},
                                                     {StripEvent::Kind::Redraw, 0, {}}}));
  // The rename refreshes the host, then the program is applied.
  auto expected = presettest::programApplied(*effect, 4);
  // The rename's display refresh comes before the events of applying program 4.
  expected.insert(expected.begin(), HostEvent{HostEvent::Kind::UpdateDisplay});
  EXPECT_EQ(effect->log, expected);
}

TEST_F(PresetSystemEditor, PresetFilesInEitherByteOrderAndTheReversedLoad) {
  struct Case {
    const char* label;
    bool bigEndianFile;
    bool reversedLoad;
    const char* title;
  };
  // A file in either byte order loads with the plain command. The reversed command swaps every
  // value, so the last value, 1/3, leaves the range and the whole file is refused.
  const Case cases[] = {{"native", false, false, "Load preset"},
                        {"other order", true, false, "Load preset"},
                        {"other order read reversed", true, true, "Load preset (endian-reversed)"},
                        {"native read reversed", false, true, "Load preset (endian-reversed)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from a fresh instance so that one case's load cannot hide another's.
    recreate();
    writeAll(folder.path() / "p.voq", guitarPreset(c.bigEndianFile));
    const auto before = store();
    selector->answers.push_back(inFolder("p.voq"));
    editor().loadPresetFile(c.reversedLoad);
    EXPECT_EQ(selector->requests.back().title, c.title);
    if (c.reversedLoad) {
      // Every value is read byte-reversed; the last one then leaves the range.
      EXPECT_EQ(store(), before);
    } else {
      EXPECT_EQ(effect->programValue(0, 0), 1.0f / 128.0f);
      EXPECT_EQ(effect->programValue(0, 41), kLastGuitarValue);
      EXPECT_EQ(std::string(effect->programName(0).data()), "Guitar Track");
    }
  }
}

TEST_F(PresetSystemEditor, RefusedPresetFilesChangeNothing) {
  struct Case {
    const char* label;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  // Each damage touches one thing: a bit of the id, the type byte, the length, value 20 (offset
  // 109) or the last value (offset 193).
  const Case cases[] = {
      {"another plug-in", [](auto& b) { b[1] ^= 0x20; }},
      {"a bank's type", [](auto& b) { b[4] = 0x37; }},
      {"short file", [](auto& b) { b.resize(100); }},
      {"empty file", [](auto& b) { b.clear(); }},
      {"NaN", [](auto& b) { setValueAt(b, 29 + 4 * 20, std::numeric_limits<float>::quiet_NaN()); }},
      {"above 1", [](auto& b) { setValueAt(b, 29 + 4 * 41, 1.5f); }},
  };
  effect->selectProgram(2);
  const auto before = store();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto file = guitarPreset();
    c.damage(file);
    writeAll(folder.path() / "bad.voq", file);
    effect->log.clear();
    selector->answers.push_back(inFolder("bad.voq"));
    editor().loadPresetFile(false);
    EXPECT_EQ(store(), before);
    // A refused file also sends nothing to the host.
    EXPECT_TRUE(effect->log.empty());
  }
  // A file that does not exist is refused like a damaged one.
  selector->answers.push_back(inFolder("missing.voq"));
  editor().loadPresetFile(false);
  EXPECT_EQ(store(), before);
}

// A FIFO chosen in the dialog would block the load until some writer came; it is refused like any
// file that is not a preset or a bank.
TEST_F(PresetSystemEditor, AFifoChosenInTheDialogIsRefused) {
  // The FIFO sits in the folder like any chosen file; opening it for reading would wait for a
  // writer.
  ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0644), 0);
  effect->selectProgram(2);
  const auto before = records();
  // The child is killed if it runs past the limit, so a hang fails the test instead of stalling
  // the run. Exit status 1 reports a change to the programs.
  const bool unchanged = runInChild(testsupport::killedAfter(10), [&] {
    selector->answers.push_back(inFolder("fifo"));
    editor().loadPresetFile(false);
    selector->answers.push_back(inFolder("fifo"));
    editor().loadBankFile(false);
    if (records() != before) ::_exit(1);
  });
  EXPECT_TRUE(unchanged) << "the load hung or changed the programs";
}

TEST_F(PresetSystemEditor, ALongerFileIsReadUpToTheBlob) {
  auto file = guitarPreset();
  // The preset is followed by 50 extra bytes, and the bank by one; only the blob's own length is
  // read.
  file.insert(file.end(), 50, 0xFF);
  writeAll(folder.path() / "long.voq", file);
  selector->answers.push_back(inFolder("long.voq"));
  editor().loadPresetFile(false);
  EXPECT_EQ(std::string(effect->programName(0).data()), "Guitar Track");

  auto bank = customBank();
  bank.push_back(0xFF);
  writeAll(folder.path() / "long.vqb", bank);
  selector->answers.push_back(inFolder("long.vqb"));
  editor().loadBankFile(false);
  // Program 29 is the bank's last, so its name shows the whole bank was read.
  EXPECT_EQ(std::string(effect->programName(29).data()), "Bank 29");
}

TEST_F(PresetSystemEditor, BankFileRoundTripInBothByteOrders) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "other order" : "native");
    recreate();
    writeAll(folder.path() / "bank.vqb", customBank(bigEndian));
    effect->selectProgram(7);
    selector->answers.push_back(inFolder("bank.vqb"));
    editor().loadBankFile(false);
    EXPECT_EQ(selector->requests.back().title, "Load bank");
    EXPECT_EQ(selector->requests.back().typeDescription, "VOQ Bank");
    EXPECT_EQ(selector->requests.back().extension, "vqb");
    // Loading a bank moves the selection from program 7 to program 0.
    EXPECT_EQ(effect->getCurrentProgramIndex(), 0);
    EXPECT_EQ(std::string(effect->programName(13).data()), "Bank 13");
    EXPECT_EQ(effect->programValue(13, 5), 13.0f / 64.0f + 5.0f / 4096.0f);

    selector->answers.push_back(inFolder("saved.vqb"));
    editor().saveBankFile();
    EXPECT_EQ(selector->requests.back().title, "Save bank");
    // The save always writes native order, even after loading the other order.
    EXPECT_EQ(readAll(folder.path() / "saved.vqb"), customBank());
    EXPECT_EQ(editor().currentBankFile(), "saved.vqb");
  }
}

TEST_F(PresetSystemEditor, LoadedBankIsShownInTheStripAndProgramZeroApplied) {
  editor().decodeBank(customBank(), false);
  std::vector<StripEvent> expected;
  for (int k = 0; k < kPrograms; ++k) expected.push_back({StripEvent::Kind::MenuTitle, k, "Bank " + std::to_string(k)});
  // After the 30 menu titles, the strip marks entry 0 as current and then shows its name.
  expected.push_back({StripEvent::Kind::CurrentEntry, 0, {}});
  expected.push_back({StripEvent::Kind::NameField, 0, "Bank 0"});
  EXPECT_EQ(editor().strip, expected);
  // Program 0 is selected before the blob is looked at and again once it is loaded.
  auto applied = presettest::programApplied(*effect, 0);
  EXPECT_EQ(std::vector<HostEvent>(effect->log.end() - static_cast<long>(applied.size()), effect->log.end()), applied);
  // The first host event sets parameter 0 to program 0's factory value, which shows program 0 was
  // applied before the bank replaced it.
  EXPECT_EQ(effect->log.front(), (HostEvent{HostEvent::Kind::SetParameter, 0, presettest::factoryValue(0, 0), true}));
}

TEST_F(PresetSystemEditor, RefusedBankLeavesTheStoreButSelectsProgramZeroAndShowsTheStore) {
  effect->selectProgram(9);
  effect->setCurrentProgramName("Kept");
  const auto before = records();
  auto bank = customBank();
  // Program 12's value 3, at offset 2345, becomes 1.5; one bad value refuses the whole bank.
  setValueAt(bank, bankValueOffset(12, 3), 1.5f);
  effect->log.clear();
  editor().strip.clear();
  editor().decodeBank(bank, false);

  EXPECT_EQ(records(), before);
  EXPECT_EQ(effect->getCurrentProgramIndex(), 0);
  EXPECT_EQ(effect->log, presettest::programApplied(*effect, 0));
  // Every menu title comes from the store, so no refused name can be picked into a program.
  std::vector<StripEvent> expected;
  for (int k = 0; k < kPrograms; ++k)
    expected.push_back({StripEvent::Kind::MenuTitle, k, effect->programName(k).data()});
  expected.push_back({StripEvent::Kind::CurrentEntry, 0, {}});
  // The name field shows the store's program 0, "Factory 0", since the selection still moved to
  // program 0.
  expected.push_back({StripEvent::Kind::NameField, 0, "Factory 0"});
  EXPECT_EQ(editor().strip, expected);
  // The strip starts with the menu titles in program order, so entry 9 is program 9's title.
  EXPECT_EQ(editor().strip[9].text, "Kept");
}

TEST_F(PresetSystemEditor, RefusedBankFilesChangeNoProgram) {
  struct Case {
    const char* label;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  // All-or-nothing: damage in the very last value (offset 5761) must not let the 29 programs
  // before it through. "One byte short" is 5764 of the 5765 bytes.
  const Case cases[] = {
      {"100 bytes", [](auto& b) { b.resize(100); }},
      {"one byte short", [](auto& b) { b.pop_back(); }},
      {"another plug-in", [](auto& b) { b[0] ^= 1; }},
      {"a preset's type", [](auto& b) { b[4] = 0x21; }},
      {"NaN in the last program",
       [](auto& b) { setValueAt(b, bankValueOffset(29, 41), std::numeric_limits<float>::quiet_NaN()); }},
      {"below 0", [](auto& b) { setValueAt(b, bankValueOffset(1, 0), -0.5f); }},
  };
  const auto before = records();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto file = customBank();
    c.damage(file);
    writeAll(folder.path() / "bad.vqb", file);
    selector->answers.push_back(inFolder("bad.vqb"));
    editor().loadBankFile(false);
    EXPECT_EQ(records(), before);
  }
}

TEST_F(PresetSystemEditor, ReversedBankLoadRefusesValuesThatLeaveTheRange) {
  writeAll(folder.path() / "bank.vqb", customBank());
  const auto before = records();
  selector->answers.push_back(inFolder("bank.vqb"));
  editor().loadBankFile(true);
  EXPECT_EQ(selector->requests.back().title, "Load bank (endian-reversed)");
  // Read reversed, 1/3 leaves the range, so the whole bank is refused.
  EXPECT_EQ(records(), before);
}

TEST_F(PresetSystemEditor, ABareFileNameIsAFileInTheCurrentFolder) {
  auto other = guitarPreset();
  // Byte 5 is the name's first character, after the id word and the type byte.
  other[5] = 'H';  // "Huitar Track"
  writeAll(folder.path() / "first.voq", guitarPreset());
  writeAll(folder.path() / "other.voq", other);
  selector->answers.push_back(inFolder("first.voq"));
  editor().loadPresetFile(false);
  ASSERT_EQ(std::string(effect->programName(0).data()), "Guitar Track");

  // A bare name resolves against the current directory, which the earlier load set to the folder.
  selector->answers.push_back("other.voq");
  editor().loadPresetFile(false);
  EXPECT_EQ(std::string(effect->programName(0).data()), "Huitar Track");
  EXPECT_EQ(editor().currentPresetFile(), "other.voq");
  EXPECT_EQ(editor().currentDirectory(), folder.path().string() + "/");

  selector->answers.push_back("saved.voq");
  editor().savePresetFile();
  // The save dialog offers the current preset file as its default name.
  EXPECT_EQ(selector->requests.back().defaultFileName, "other.voq");
  EXPECT_EQ(readAll(folder.path() / "saved.voq"), other);
}

TEST_F(PresetSystemEditor, FileOperationsNeverChangeTheWorkingDirectory) {
  const auto before = fs::current_path();
  const fs::path sub = folder.path() / "sub";
  fs::create_directory(sub);
  // The save's folder becomes the current directory for the load that follows, without touching
  // the process's working directory.
  selector->answers.push_back((sub / "a.voq").string());
  editor().savePresetFile();
  selector->answers.push_back((sub / "a.voq").string());
  editor().loadPresetFile(false);
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_EQ(editor().currentDirectory(), sub.string() + "/");
  EXPECT_TRUE(fs::exists(sub / "a.voq"));
}

TEST_F(PresetSystemEditor, CancelledOrMissingSelectorDoesNothing) {
  const auto before = store();
  selector->answers.push_back(std::nullopt);
  editor().loadBankFile(false);
  selector->answers.push_back(std::nullopt);
  editor().savePresetFile();
  // With an empty name, inFolder gives the folder path itself.
  selector->answers.push_back(inFolder(""));  // a folder, not a file
  editor().savePresetFile();
  EXPECT_EQ(store(), before);
  // An empty folder shows that no file, partial or temporary, was written.
  EXPECT_TRUE(fs::is_empty(folder.path()));

  // Without a selector, no dialog can be shown and the calls do nothing.
  editor().setFileSelector(nullptr);
  editor().saveBankFile();
  editor().loadPresetFile(false);
  EXPECT_TRUE(fs::is_empty(folder.path()));
  EXPECT_EQ(store(), before);
}

// Counts every entry, hidden ones included, so a leftover temporary file next to the target is
// caught.
std::size_t entriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The target is a preexisting "old" file in its own subfolder. The program is renamed so a save
// would differ from it, and the target is queued as the dialog's answer.
class FailedSave : public PresetSystemEditor {
 protected:
  void SetUp() override {
    fs::create_directory(target.parent_path());
    writeAll(target, old);
    effect->setCurrentProgramName("New");
    selector->answers.push_back(target.string());
  }

  const fs::path target = folder.path() / "locked" / "keep.voq";
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
};

// Root ignores folder permissions, so the save runs as an unprivileged user.
TEST_F(FailedSave, UnwritableFolderLeavesTheOldFile) {
  const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec;
  // The outer folder stays writable by the owner so that only the subfolder refuses the save.
  fs::permissions(folder.path(), readOnly | fs::perms::owner_write);
  fs::permissions(target.parent_path(), readOnly);
  const bool ran = runInChild(testsupport::asUnprivilegedUser, [&] { editor().savePresetFile(); });
  // Permissions are restored before any check or skip, so the temporary folder can still be
  // removed.
  fs::permissions(target.parent_path(), fs::perms::owner_all);
  if (!ran) GTEST_SKIP() << "cannot give up root here";
  EXPECT_EQ(readAll(target), old);
  EXPECT_EQ(entriesIn(target.parent_path()), 1u) << "no temporary file left behind";
}

// A disk that fills up mid-write: the file size limit makes every write past 16 bytes fail.
TEST_F(FailedSave, AWriteThatFailsHalfwayLeavesTheOldFile) {
  const bool ran = runInChild(
      [] {
        // With SIGXFSZ ignored, passing the limit makes the write fail with an error instead of
        // killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // A 197-byte preset can't fit under a 16-byte limit, so the write fails partway.
        const rlimit limit{16, 16};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
      },
      [&] {
        editor().savePresetFile();
        // The child's status tells the parent whether the user was told.
        if (selector->errors.size() != 1) ::_exit(3);
      });
  ASSERT_TRUE(ran) << "the full disk went unreported";
  EXPECT_EQ(readAll(target), old);
  EXPECT_EQ(entriesIn(target.parent_path()), 1u) << "no temporary file left behind";
}

TEST_F(FailedSave, AFolderThatDoesNotExistCreatesNothing) {
  // Drops the answer queued in SetUp so that only the missing folder is chosen.
  selector->answers.clear();
  selector->answers.push_back((folder.path() / "absent" / "x.voq").string());
  editor().savePresetFile();
  EXPECT_FALSE(fs::exists(folder.path() / "absent"));
}

// Each failed save is told to the user with what failed and where; a save that works says nothing.
TEST_F(FailedSave, EveryFailedSaveIsReported) {
  struct Case {
    const char* what;
    void (CPresetSystemEditor::*save)();
    const char* title;
    fs::path target;
  };
  // Three kinds of target: a missing folder, a path that is an existing folder, and a normal file
  // that saves.
  const Case cases[] = {
      {"preset", &CPresetSystemEditor::savePresetFile, "Save preset", folder.path() / "absent" / "x.voq"},
      {"bank", &CPresetSystemEditor::saveBankFile, "Save bank", folder.path() / "absent" / "x.vqb"},
      {"preset", &CPresetSystemEditor::savePresetFile, "Save preset", target.parent_path()},
      {"bank", &CPresetSystemEditor::saveBankFile, "Save bank", target.parent_path()},
      {"preset", &CPresetSystemEditor::savePresetFile, "Save preset", folder.path() / "saved.voq"},
      {"bank", &CPresetSystemEditor::saveBankFile, "Save bank", folder.path() / "saved.vqb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.string());
    // Assigning replaces the queue, so each case gets exactly its own answer.
    selector->answers = {c.target.string()};
    selector->errors.clear();
    (editor().*c.save)();
    // A regular file at the target means the save worked, and then no error may be reported.
    if (fs::is_regular_file(c.target)) {
      EXPECT_TRUE(selector->errors.empty());
      continue;
    }
    ASSERT_EQ(selector->errors.size(), 1u);
    EXPECT_EQ(selector->errors[0].title, c.title);
    EXPECT_EQ(selector->errors[0].text,
              "The " + std::string(c.what) + " could not be saved to " + c.target.string() + ".");
  }
}

TEST_F(PresetSystemEditor, SavingOverAFileReplacesIt) {
  writeAll(folder.path() / "over.voq", {'o', 'l', 'd'});
  selector->answers.push_back(inFolder("over.voq"));
  editor().savePresetFile();
  // The old three bytes are replaced whole by the current program's blob.
  EXPECT_EQ(readAll(folder.path() / "over.voq"), editor().encodePreset());
}

TEST_F(PresetSystemEditor, DefaultPresetIsWhatANewInstanceStartsWith) {
  editor().decodePreset(guitarPreset(), false);
  editor().storeDefaultPreset();
  // The default preset is stored under the plug-in's settings key as the raw blob.
  EXPECT_EQ(readAll(settingsRoot.key("Emberline20") / "DefaultPreset"), guitarPreset());

  recreate();
  // A new instance applies the default preset to program 0 only; program 1 keeps its factory
  // content.
  EXPECT_EQ(std::string(effect->programName(0).data()), "Guitar Track");
  EXPECT_EQ(effect->programValue(0, 0), 1.0f / 128.0f);
  EXPECT_EQ(std::string(effect->programName(1).data()), "Factory 1");

  // Deleting reports true when a value was stored and false when there was nothing to delete.
  EXPECT_TRUE(editor().deleteDefaultPreset());
  recreate();
  EXPECT_EQ(std::string(effect->programName(0).data()), "Factory 0");
  EXPECT_FALSE(editor().deleteDefaultPreset());
}

TEST_F(PresetSystemEditor, DefaultBankThenDefaultPresetOnANewInstance) {
  editor().decodeBank(customBank(), false);
  editor().storeDefaultBank();
  EXPECT_EQ(readAll(settingsRoot.key("Emberline20") / "DefaultBank"), customBank());
  editor().decodePreset(guitarPreset(), false);
  editor().storeDefaultPreset();

  recreate();
  // The default bank is applied first and the default preset then overwrites program 0.
  EXPECT_EQ(std::string(effect->programName(0).data()), "Guitar Track");
  EXPECT_EQ(std::string(effect->programName(1).data()), "Bank 1");

  editor().deleteDefaultPreset();
  recreate();
  EXPECT_EQ(std::string(effect->programName(0).data()), "Bank 0");
  EXPECT_TRUE(editor().deleteDefaultBank());
  recreate();
  // With both defaults gone, the factory bank returns.
  EXPECT_EQ(std::string(effect->programName(1).data()), "Factory 1");
}

TEST_F(PresetSystemEditor, StoredValuesOfTheWrongSizeAreRefused) {
  const settings::SettingsStore stored("Emberline20");
  auto longer = guitarPreset();
  longer.push_back(0);
  auto shorter = guitarPreset();
  shorter.pop_back();
  auto longerBank = customBank();
  longerBank.push_back(0);
  // Unlike files, which may run longer than their blob, stored values must have the exact length.
  // The longer and shorter ones are refused at startup and on recall.
  for (const auto* preset : {&longer, &shorter}) {
    ASSERT_TRUE(stored.write("DefaultPreset", *preset));
    ASSERT_TRUE(stored.write("MemoA", *preset));
    ASSERT_TRUE(stored.write("DefaultBank", longerBank));
    recreate();
    EXPECT_EQ(std::string(effect->programName(0).data()), "Factory 0");
    const auto before = store();
    editor().recallMemoA();
    EXPECT_EQ(store(), before);
  }
}

TEST_F(PresetSystemEditor, MemosHoldOneProgramEach) {
  struct Memo {
    void (CPresetSystemEditor::*store)();
    void (CPresetSystemEditor::*recall)();
    const char* value;
  };
  const Memo memos[] = {{&CPresetSystemEditor::storeMemoA, &CPresetSystemEditor::recallMemoA, "MemoA"},
                        {&CPresetSystemEditor::storeMemoB, &CPresetSystemEditor::recallMemoB, "MemoB"}};
  for (const Memo& memo : memos) {
    SCOPED_TRACE(memo.value);
    recreate();
    const auto before = store();
    (editor().*memo.recall)();
    // Recalling an empty memo leaves every program as it was.
    EXPECT_EQ(store(), before) << "nothing stored yet";

    effect->selectProgram(5);
    (editor().*memo.store)();
    // The memo holds the current program, 5, as a preset blob.
    EXPECT_EQ(readAll(settingsRoot.key("Emberline20") / memo.value), editor().encodePreset());
    effect->selectProgram(8);
    (editor().*memo.recall)();
    // Recall writes into the current program, 8, copying program 5's name and values.
    EXPECT_EQ(std::string(effect->programName(8).data()), "Factory 5");
    EXPECT_EQ(effect->programValue(8, 17), presettest::factoryValue(5, 17));
  }
}

TEST_F(PresetSystemEditor, FileLocationsAreStoredWhenTheEditorGoesAway) {
  writeAll(folder.path() / "b.vqb", customBank());
  selector->answers.push_back(inFolder("b.vqb"));
  editor().loadBankFile(false);
  selector->answers.push_back(inFolder("p.voq"));
  editor().savePresetFile();
  // Destroying the instance stores the current directory, bank file and preset file in settings.
  effect.reset();

  const fs::path key = settingsRoot.key("Emberline20");
  const std::string directory = folder.path().string() + "/";
  EXPECT_EQ(readAll(key / "CurrDir"), std::vector<std::uint8_t>(directory.begin(), directory.end()));
  // CurrBank comes from the load, while the current preset name comes from the save.
  EXPECT_EQ(readAll(key / "CurrBank"), (std::vector<std::uint8_t>{'b', '.', 'v', 'q', 'b'}));

  effect = std::make_unique<TestEdition>();
  EXPECT_EQ(editor().currentDirectory(), directory);
  EXPECT_EQ(editor().currentBankFile(), "b.vqb");
  EXPECT_EQ(editor().currentPresetFile(), "p.voq");
}

TEST_F(PresetSystemEditor, LongPathsAreKeptWhole) {
  const std::string deep = folder.path().string() + "/" + std::string(300, 'd') + "/";
  // A 300-character folder and a 284-character bank name must survive the save and load whole.
  editor().setFileLocations(deep, std::string(280, 'b') + ".vqb", "p.voq");
  editor().saveFileLocations();
  editor().loadFileLocations();
  EXPECT_EQ(editor().currentDirectory(), deep);
  EXPECT_EQ(editor().currentBankFile().size(), 284u);
}

TEST(PresetSystemEditorFirstRun, NothingStoredKeepsTheFactoryBankAndEmptyLocations) {
  testsupport::TempSettingsRoot settingsRoot;
  TestEdition effect;
  EXPECT_EQ(std::string(effect.programName(0).data()), "Factory 0");
  // With nothing stored, the locations start empty rather than in the working directory.
  EXPECT_EQ(effect.recordingEditor().currentDirectory(), "");
  EXPECT_EQ(effect.recordingEditor().currentBankFile(), "");
  EXPECT_EQ(effect.recordingEditor().currentPresetFile(), "");
  EXPECT_FALSE(effect.recordingEditor().deleteDefaultMidi());
}

TEST_F(PresetSystemEditor, RenameShowsTheStoredNameAndRefreshesTheHost) {
  effect->selectProgram(3);
  effect->log.clear();
  editor().strip.clear();
  // The name is cut to the 24-byte name field: "A thirty character long " is exactly 24
  // characters.
  editor().renameCurrentProgram("A thirty character long name!!");
  EXPECT_EQ(std::string(effect->programName(3).data()), "A thirty character long ");
  EXPECT_EQ(editor().strip, (std::vector<StripEvent>{{StripEvent::Kind::NameField, 0, "A thirty character long "},
                                                     {StripEvent::Kind::MenuTitle, 3, "A thirty character long "}}));
  // A rename only refreshes the host display; no parameter is set.
  EXPECT_EQ(effect->log, (std::vector<HostEvent>{{HostEvent::Kind::UpdateDisplay}}));
}

TEST_F(PresetSystemEditor, ExtraParametersAreSetAllOrNone) {
  for (int i = 0; i < kParams; ++i) effect->extra[i] = static_cast<float>(i) / 64.0f;
  const auto blob = editor().encodeExtraParameters();
  ByteBuilder expected;
  // Type 0x0B with 42 values and no name makes the extra-parameter blob 173 bytes.
  expected.word(static_cast<std::uint32_t>(presettest::kTestId)).byte(0x0B);
  for (int i = 0; i < kParams; ++i) expected.number(static_cast<float>(i) / 64.0f);
  EXPECT_EQ(blob, expected.bytes);

  effect->extra.fill(0.0f);
  auto refused = blob;
  // Offset 5 + 164 = 169 is the last value; 2.0 is out of range, so none of the 42 is set.
  setValueAt(refused, 5 + 4 * 41, 2.0f);
  editor().decodeExtraParameters(refused, false);
  EXPECT_EQ(effect->extra, (std::array<float, kParams>{}));
  const auto before = store();

  effect->log.clear();
  editor().decodeExtraParameters(blob, false);
  EXPECT_EQ(effect->extra[41], 41.0f / 64.0f);
  ASSERT_EQ(effect->log.size(), static_cast<std::size_t>(kParams));
  // Extra parameter 0 is sent to the host as parameter number kParams, after the program
  // parameters 0 to kParams - 1.
  EXPECT_EQ(effect->log[0], (HostEvent{HostEvent::Kind::SetParameter, kParams, 0.0f, false}));
  EXPECT_EQ(store(), before) << "extra parameters are not part of a program";
}

}  // namespace
