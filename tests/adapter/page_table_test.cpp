// The control-surface page table of each adapter, written from an instance's controls: every name in
// it must be one the host gets from a control, and the counts are those the shipped builds carry.
#include "adapter/page_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "adapter/wrapper_process.h"
#include "platform/kova/rsr_format.h"

namespace adapter {
namespace {

std::string unescaped(std::string text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  for (const auto& [entity, character] : kEntities)
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::string_view(entity).size(), character);
  return text;
}

std::vector<std::string> matches(const std::string& xml, const char* pattern) {
  std::vector<std::string> found;
  const std::regex expression(pattern);
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), expression); it != std::sregex_iterator(); ++it)
    found.push_back(unescaped((*it)[1].str()));
  return found;
}

// The control's name as the host asks for it, at full length.
std::set<std::string> hostNames(CWrapperProcess& process) {
  std::set<std::string> names;
  for (int32_t index = 1; index <= process.ControlCount(); ++index) {
    char name[256] = {};
    int16_t unused = 0;
    process.GetControlNameOfSize(index, name, 255, fourCC("QaTL"), &unused);
    names.insert(name);
  }
  return names;
}

// The document in the resource file the build put beside the module.
std::string moduleResourceTable(const AdapterEdition& edition) {
  const std::string module = std::string(edition.productName) + " Wrapper.so.rsr";
  const auto resources = RsrReadFile(std::filesystem::path(EMBERLINE_KOVA_DIR) / module);
  if (!resources) return {};
  for (const RsrResource& resource : *resources)
    if (resource.type == kPageTableResourceType && resource.name == kPageTableResourceName)
      return std::string(resource.data.begin(), resource.data.end());
  return {};
}

TEST(PageTable, NamesAreTheControlsOwnAndCountsThoseOfTheBuild) {
  struct Case {
    const AdapterEdition& edition;
    std::size_t ctrlEntries;
    std::size_t discreteControls;
    std::vector<std::string> named;  // among the controls the table names
  };
  const Case cases[] = {
      {kEmberlineAdapter, 49, 28, {"Master Bypass", "0:  Process ", "4:  Drive ", "23: -", "35:  MeterScale "}},
      {kEmberletAdapter, 13, 5, {"Master Bypass", "0: Process", "6: Drive", "15: MeterScale"}},
  };
  for (const Case& c : cases) {
    CWrapperKOVAProcess process(c.edition, EMBERLINE_VST_DIR);
    ASSERT_TRUE(process.Shim().IsLoaded());
    const std::string written = PageTableXml(c.edition, PageTableControls(process));
    for (const std::string& xml : {written, moduleResourceTable(c.edition)}) {
      SCOPED_TRACE(std::string(c.edition.productName) + (&xml == &written ? "" : ", the module's resource file"));
      ASSERT_FALSE(xml.empty());
      const std::set<std::string> controls = hostNames(process);

      const std::vector<std::string> ctrl = matches(xml, R"re(<Ctrl ID="([^"]*)">)re");
      const std::vector<std::string> discrete = matches(xml, R"re(<CtrlID>([^<]*)</CtrlID>)re");
      EXPECT_EQ(ctrl.size(), c.ctrlEntries);
      EXPECT_EQ(discrete.size(), c.discreteControls);
      for (const std::string& name : c.named)
        EXPECT_NE(std::find(ctrl.begin(), ctrl.end(), name), ctrl.end()) << '"' << name << '"';
      EXPECT_NE(std::find(discrete.begin(), discrete.end(), "Master Bypass"), discrete.end());

      // A surface finds every control the table names, on the pages and in the lists alike.
      std::vector<std::string> named = matches(xml, R"re(<ID>([^<]*)</ID>)re");
      named.insert(named.end(), ctrl.begin(), ctrl.end());
      named.insert(named.end(), discrete.begin(), discrete.end());
      for (const std::string& name : named) {
        if (name == " ") continue;  // an empty position
        EXPECT_TRUE(controls.count(name)) << '"' << name << "\" names no control";
      }

      // Every table with the pages the build ships with, each page full.
      const std::vector<std::string> pages = matches(xml, R"re(<PageTable type="([^"]*)")re");
      ASSERT_EQ(pages.size(), SurfaceTables(c.edition).size());
      std::size_t positions = 0;
      for (const SurfaceTable& table : SurfaceTables(c.edition))
        positions += static_cast<std::size_t>(table.pages * table.pageSize);
      EXPECT_EQ(matches(xml, R"re(<ID>([^<]*)</ID>)re").size(), positions);
    }
  }
}

// Each control's shortened names are what the control answers a host asking for that many
// characters.
TEST(PageTable, ShortenedNamesAreTheControlsAnswers) {
  CWrapperKOVAProcess process(kEmberlineAdapter, EMBERLINE_VST_DIR);
  const std::vector<PageTableControl> controls = PageTableControls(process);
  ASSERT_FALSE(controls.empty());
  struct Case {
    std::size_t entry;
    std::vector<std::string> shortNames;  // at 8, 5 and 3 characters
  };
  const Case cases[] = {{0, {"Mstr Byp", "MBYP", "MBY"}}, {1, {" Proc", " Proc", " Pr"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(controls[c.entry].name);
    std::vector<std::string> texts;
    for (const PageTableControl::ShortName& shortName : controls[c.entry].shortNames) texts.push_back(shortName.text);
    EXPECT_EQ(texts, c.shortNames);
  }
}

}  // namespace
}  // namespace adapter
