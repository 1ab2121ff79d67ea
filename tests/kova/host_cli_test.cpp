// kova-host info and selectors on the test module, run as a script runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/kova/selector_table.h"
#include "tests/kova/host_cli_run.h"
#include "tests/support/temp_settings.h"
#include "tools/kova/test_module/test_module_identity.h"

namespace {

using namespace kovahosttest;

std::string module() { return testsupport::shellQuoted(EMBERLINE_KOVA_TEST_MODULE); }

TEST(HostCliInfo, GroupAndTypesInTheOrderTheHostSeesThem) {
  for (const char* open : {"registered", "host-open", "both"}) {
    const KovaRun run = runKovaHost("info " + module() + " --open " + open);
    ASSERT_EQ(run.exitCode, 0) << open << '\n' << run.output;
    EXPECT_EQ(run.malformedLines, 0);
    EXPECT_EQ(run.at("group.name"), "Emberline Test Works") << open;
    EXPECT_EQ(run.at("type.count"), "3");
    struct Type {
      const char* id;
      const char* kind;
      const char* inputs;
      const char* outputs;
    };
    const Type types[] = {{"KTmo", "3", "1", "1"}, {"KTs2", "3", "2", "2"}, {"KTof", "1", "1", "1"}};
    for (int n = 1; n <= 3; ++n) {
      const std::string key = "type." + std::to_string(n) + ".";
      const Type& type = types[n - 1];
      EXPECT_EQ(run.at(key + "id"), type.id) << open;
      EXPECT_EQ(run.at(key + "product"), "KTst");
      EXPECT_EQ(run.at(key + "manufacturer"), "EmbT");
      EXPECT_EQ(run.at(key + "name"), "KOVA Test Module");
      EXPECT_EQ(run.at(key + "kind"), type.kind);
      EXPECT_EQ(run.at(key + "inputs"), type.inputs);
      EXPECT_EQ(run.at(key + "outputs"), type.outputs);
      for (int query = 0; query <= 60; ++query) EXPECT_TRUE(run.has(key + "query." + std::to_string(query)));
      // Every effect type holds option 7; query 21 answers the constructor's value.
      EXPECT_EQ(run.at(key + "query.7"), "1");
      EXPECT_EQ(run.at(key + "query.14"), "1") << "the group handles selector 14";
    }
    EXPECT_EQ(run.at("type.1.query.48"), "1");
    EXPECT_EQ(run.at("type.3.query.2"), "1");
    EXPECT_EQ(run.at("type.3.query.48"), "0");
    EXPECT_FALSE(run.has("type.4.id"));
  }
}

TEST(HostCliSelectors, DescriptorsAndAnswersForEveryInstanceSelector) {
  const KovaRun run = runKovaHost("selectors " + module());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.malformedLines, 0);
  int entries = 0;
  for (uint32_t selector = 0; selector <= 200; ++selector) {
    const std::string key = "sel." + std::to_string(selector) + ".";
    const KovaSelectorInfo* info = KovaFindSelector(selector);
    EXPECT_EQ(run.at(key + "entry"), info != nullptr ? "yes" : "no") << selector;
    EXPECT_EQ(run.at(key + "result"), info != nullptr ? "0" : "-9007") << selector;
    if (info != nullptr) ++entries;
    const bool routed = info != nullptr && info->route == KovaRoute::Process;
    EXPECT_EQ(run.has(key + "unknown_type"), routed) << selector;
    EXPECT_EQ(run.has(key + "live"), routed) << selector;
    if (!routed) continue;
    EXPECT_EQ(run.at(key + "unknown_type"), "-7125") << selector;
    const bool quietWhenMissing = selector == 73 || selector == 74 || selector == 120 || selector == 121 || selector == 129;
    EXPECT_EQ(run.at(key + "instance0"), quietWhenMissing ? "0" : "-7126") << selector;
  }
  EXPECT_EQ(run.at("sel.4294967295.entry"), "no");
  EXPECT_EQ(run.at("sel.4294967295.result"), "-9007");
  EXPECT_EQ(run.at("entries"), std::to_string(entries));
  EXPECT_EQ(run.at("lock.leaks"), "0");
  // A few live answers whose meaning is plain: the process base answers.
  EXPECT_EQ(run.at("sel.156.live"), "-7304");
  EXPECT_EQ(run.at("sel.66.live"), "-7157") << "chunk ID 0 is no chunk of the process";
}

TEST(HostCli, UsageErrorsAndModulesThatAreNone) {
  EXPECT_EQ(runKovaHost("").exitCode, 2);
  EXPECT_EQ(runKovaHost("frobnicate " + module()).exitCode, 2);
  EXPECT_EQ(runKovaHost("info " + module() + " --open sideways").exitCode, 2);
  EXPECT_EQ(runKovaHost("info /nonexistent/module.so").exitCode, 1);
  // A shared library that is not a module: loaded, then refused for its missing exports.
  EXPECT_EQ(runKovaHost(std::string("info ") + testsupport::shellQuoted(EMBERLINE_NOT_A_MODULE)).exitCode, 1);
}

// A module whose resource file is missing or damaged is no module the host can use: every command
// names the file and what is wrong with it, and ends with 1, rather than finding no type.
TEST(HostCli, AMissingOrDamagedResourceFileIsNamed) {
  namespace fs = std::filesystem;
  const testsupport::TempDir dir;
  const fs::path original = EMBERLINE_KOVA_TEST_MODULE;
  const fs::path copy = dir.path() / original.filename();
  fs::copy_file(original, copy);
  const fs::path resources = copy.string() + ".rsr";
  std::ifstream in(original.string() + ".rsr", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GT(bytes.size(), 40u);
  struct Case {
    const char* what;
    std::string content;  // none: no file; "/": a folder
    const char* reason;
  };
  const Case cases[] = {
      {"missing", "", "is missing"},
      {"folder", "/", "is a folder"},
      {"cut short", bytes.substr(0, bytes.size() - 7), "is cut short"},
      {"header only", bytes.substr(0, 6), "is cut short"},
      {"longer", bytes + "xx", "has bytes after its last resource"},
      {"not ours", "RSR2" + bytes.substr(4), "is not a resource file"},
  };
  for (const Case& c : cases) {
    fs::remove_all(resources);
    if (c.content == "/")
      fs::create_directory(resources);
    else if (!c.content.empty())
      std::ofstream(resources, std::ios::binary) << c.content;
    for (const char* command : {"info", "controls", "chunk"}) {
      const testsupport::CliRun run = testsupport::runShell(testsupport::shellQuoted(EMBERLINE_KOVA_HOST_CLI) + " " +
                                                            command + " " + testsupport::shellQuoted(copy.string()));
      EXPECT_EQ(run.exitCode, 1) << c.what << ' ' << command << '\n' << run.output;
      const std::string named = "resource file " + resources.string() + " " + c.reason;
      EXPECT_NE(run.output.find(named), std::string::npos) << c.what << ' ' << command << '\n' << run.output;
      EXPECT_EQ(run.output.find("offers no type"), std::string::npos) << c.what << ' ' << command;
    }
  }
  // The same module with its resource file whole is the module it was.
  fs::remove_all(resources);
  std::ofstream(resources, std::ios::binary) << bytes;
  const KovaRun whole = runKovaHost("info " + testsupport::shellQuoted(copy.string()));
  EXPECT_EQ(whole.exitCode, 0) << whole.output;
  EXPECT_EQ(whole.at("type.count"), "3");
}

// A --cards value that cannot be read is a command line that cannot be read: exit 2 before the
// module loads, with the tool and command first and the item named, an empty one as such.
TEST(HostCli, CardsThatCannotBeReadAreAUsageError) {
  struct Case {
    const char* value;
    const char* named;
  };
  const Case cases[] = {{"abc", "not \"abc\""},   {"''", "has an empty item"}, {"1,", "has an empty item"},
                        {"1:0", "not \"1:0\""},   {"1:1:1", "not \"1:1:1\""},  {"+1", "not \"+1\""},
                        {"0x10", "not \"0x10\""}, {"256", "not \"256\""},      {"18,,21", "has an empty item"},
                        {"18:9", "not \"18:9\""}};
  for (const Case& c : cases) {
    for (const char* command : {"info", "render"}) {
      const std::string arguments = std::string(command) + " " + module() + " --cards " + c.value;
      const testsupport::CliRun run =
          testsupport::runShell(testsupport::shellQuoted(EMBERLINE_KOVA_HOST_CLI) + " " + arguments);
      EXPECT_EQ(run.exitCode, 2) << arguments;
      EXPECT_EQ(run.output.rfind(std::string("kova-host ") + command + ": --cards", 0), 0u) << run.output;
      EXPECT_NE(run.output.find(c.named), std::string::npos) << run.output;
    }
  }
  // Every command shows the option's syntax in its usage.
  const testsupport::CliRun help = testsupport::runShell(testsupport::shellQuoted(EMBERLINE_KOVA_HOST_CLI) + " -h");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* command : {"info", "selectors", "controls", "chunk", "render"})
    EXPECT_NE(help.output.find(std::string("kova-host ") + command + " MODULE.so"), std::string::npos);
  std::size_t syntaxes = 0;
  for (std::size_t at = help.output.find("[--cards TYPE[:DSPS][,...]]"); at != std::string::npos;
       at = help.output.find("[--cards TYPE[:DSPS][,...]]", at + 1))
    ++syntaxes;
  EXPECT_GE(syntaxes, 5u);
}

// Looking a card up costs the same however many there are: info on a machine of 60,000 cards
// walks their lists in well under the time a search of the whole list per look-up took (51.5 s).
// How long a look-up takes as the cards grow is measured by bench/card_lookup_bench; here a machine
// of many cards is answered in full, the last card included.
TEST(HostCli, InfoOnAMachineOfManyCardsFindsTheLastOne) {
  // Cards of a type the library has no use for, and the one it looks for last.
  std::string cards = "1";
  for (int n = 2; n < 60000; ++n) cards += ",1";
  cards += ",26";
  const KovaRun run = runKovaHost("info " + module() + " --cards " + cards);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.at("type.1.query.32"), "5") << "the last card is of family 26";
}

}  // namespace
