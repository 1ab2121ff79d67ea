/*
 * Builds the control-surface page table XML from a process's controls. PageTableControls walks the
 * controls in order, classifies each one, drops those with nothing to show and records the full
 * and short names each control reports. PageTableXml writes the mono and stereo real-time types,
 * then fills every page of each surface table with those names in order, then the name variations,
 * the editor's plug-in menu entries and the list of discrete controls. The edition picks the
 * surface tables and the document's version attribute.
 */
#include "adapter/page_table.h"

#include <algorithm>
#include <array>
#include <functional>

#include "adapter/parameter_controls.h"
#include "hostlib/process/process.h"

namespace adapter {

namespace {

// Each entry is the surface code, the controls per page and the page count; one code may appear
// several times with different page sizes.
const std::vector<SurfaceTable> kEmberlineTables{
    {"QgCS", 12, 5}, {"QgSF", 16, 4}, {"QfCP", 19, 1}, {"QdTL", 24, 2}, {"QeTL", 8, 4}, {"QbTL", 8, 8},
    {"QcTL", 16, 4}, {"QaTL", 1, 30}, {"QaTL", 5, 6},  {"QaTL", 6, 5},  {"QaTL", 8, 4}, {"QaTL", 16, 2},
};
const std::vector<SurfaceTable> kEmberletTables{
    {"QgCS", 12, 3}, {"QgSF", 16, 2}, {"QfCP", 19, 1}, {"QdTL", 24, 1}, {"QeTL", 8, 2},  {"QcTL", 16, 2},
    {"QaTL", 1, 23}, {"QaTL", 5, 3},  {"QaTL", 6, 3},  {"QaTL", 8, 2},  {"QaTL", 16, 1},
};

// Replaces the four characters that would break markup; apostrophes pass through because every
// attribute here uses double quotes.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string code(std::uint32_t id) {
  std::string text;
  // Writes the id's bytes from the most significant down as characters, then escapes them for use
  // in an attribute.
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((id >> shift) & 0xFF);
  return escaped(text);
}

std::string shortManufacturer() {
  // The text before the first newline; without a newline, find returns npos and the whole string
  // is kept.
  return std::string(kManufacturerNames.substr(0, kManufacturerNames.find('\n')));
}

// The name the control gives a host that asks for at most `length` characters.
std::string nameOfLength(const hostlib::CPluginControl& control, int length) {
  std::array<char, 256> text{};
  // The requested length is capped one below the zeroed 256-byte buffer.
  control.GetName(text.data(), std::min(length, static_cast<int>(text.size()) - 1), 0);
  return text.data();
}

enum class SurfaceKind { Hidden, Continuous, Discrete };

SurfaceKind surfaceKind(const hostlib::CPluginControl& control) {
  // A non-continuous control, such as an on/off control, is always discrete.
  if (!control.IsContinuous()) return SurfaceKind::Discrete;
  const auto* learned = dynamic_cast<const LearnedTextControl*>(&control);
  if (learned == nullptr) return SurfaceKind::Continuous;
  const std::vector<std::string>& texts = learned->Texts();
  // adjacent_find with not_equal_to finds the first pair of differing texts; reaching end means
  // every text is the same, or there are fewer than two.
  if (std::adjacent_find(texts.begin(), texts.end(), std::not_equal_to<>()) != texts.end())
    return SurfaceKind::Continuous;
  const bool blank = texts.empty() || texts.front().find_first_not_of(' ') == std::string::npos;
  // A table of one repeated blank text with no unit is hidden; one repeated text such as " Pre "
  // makes a one-state switch.
  return blank && learned->GetUnit().empty() ? SurfaceKind::Hidden : SurfaceKind::Discrete;
}

}  // namespace

std::vector<PageTableControl> PageTableControls(const hostlib::CProcess& process) {
  std::vector<PageTableControl> controls;
  // Control indices are 1-based and run up to ControlCount inclusive.
  for (int32_t index = 1; index <= process.ControlCount(); ++index) {
    const hostlib::CPluginControl& control = *process.ControlAt(index);
    const SurfaceKind kind = surfaceKind(control);
    if (kind == SurfaceKind::Hidden) continue;
    PageTableControl entry{nameOfLength(control, 255), {}, kind == SurfaceKind::Discrete};
    for (const int length : kShortNameLengths) entry.shortNames.push_back({length, nameOfLength(control, length)});
    controls.push_back(std::move(entry));
  }
  return controls;
}

const std::vector<SurfaceTable>& SurfaceTables(const AdapterEdition& edition) {
  // Any edition other than Emberlet gets the Emberline tables.
  return edition.productId == kEmberletAdapter.productId ? kEmberletTables : kEmberlineTables;
}

std::string PageTableXml(const AdapterEdition& edition, const std::vector<PageTableControl>& controls) {
  const bool emberlet = edition.productId == kEmberletAdapter.productId;
  const std::string manufacturer = code(kManufacturerId);
  const std::string product = code(edition.productId);
  struct RealtimeType {
    std::uint32_t id;
    int channels;
  };
  // Only the two real-time types are listed; the offline type does not appear in the table.
  const RealtimeType realtime[] = {{edition.monoTypeId, 1}, {edition.stereoTypeId, 2}};

  std::string xml = "<?xml version=\"1.0\" encoding=\"US-ASCII\" standalone=\"yes\"?>\n";
  xml += std::string("<PageTables vers=\"") + (emberlet ? "0.0.0.5" : "0.0.0.7") + "\">\n";
  xml += "  <PageTableLayouts>\n";
  for (const RealtimeType& type : realtime) {
    const std::string channels = std::to_string(type.channels);
    xml += "    <Plugin manID=\"" + manufacturer + "\" prodID=\"" + product + "\" plugID=\"" + code(type.id) + "\">\n";
    xml +=
        "      <Desc>" +
        escaped(std::string(edition.productName) + " " + channels + " -> " + channels + " by " + shortManufacturer()) +
        "</Desc>\n";
    xml += "      <Layout>PageTable 1</Layout>\n";
    xml += "    </Plugin>\n";
  }
  xml += "    <PTLayout name=\"PageTable 1\">\n";
  for (const SurfaceTable& table : SurfaceTables(edition)) {
    xml +=
        "      <PageTable type=\"" + std::string(table.code) + "\" pgsz=\"" + std::to_string(table.pageSize) + "\">\n";
    // next restarts for each surface table, so every table lays out the same controls from the
    // first one. Emberlet's 12 x 3 QgCS table has 36 slots; with 20 controls, slots 21 to 36 get
    // blanks.
    std::size_t next = 0;
    for (int page = 1; page <= table.pages; ++page) {
      xml += "        <Page num=\"" + std::to_string(page) + "\">\n";
      for (int position = 0; position < table.pageSize; ++position) {
        // A single space fills slots beyond the last control.
        const std::string name = next < controls.size() ? controls[next].name : " ";
        ++next;
        xml += "          <ID>" + escaped(name) + "</ID>\n";
      }
      xml += "        </Page>\n";
    }
    xml += "      </PageTable>\n";
  }
  xml += "    </PTLayout>\n";
  xml += "  </PageTableLayouts>\n";
  xml += "  <ControlNamesVariations>\n";
  for (const PageTableControl& control : controls) {
    xml += "    <Ctrl ID=\"" + escaped(control.name) + "\">\n";
    for (const PageTableControl::ShortName& shortName : control.shortNames)
      xml += "      <name typ=\"QaTL\" sz=\"" + std::to_string(shortName.length) + "\">" + escaped(shortName.text) +
             "</name>\n";
    xml += "    </Ctrl>\n";
  }
  xml += "  </ControlNamesVariations>\n";
  xml += "  <Editor vers=\"1.3.7.1\">\n";
  xml += "    <PluginList>\n";
  xml += "      <HXB/>\n";
  xml += "      <KOVA>\n";
  for (const RealtimeType& type : realtime) {
    const std::string channels = std::to_string(type.channels);
    xml += "        <PluginID manID=\"" + manufacturer + "\" prodID=\"" + product + "\" plugID=\"" + code(type.id) +
           "\">\n";
    xml += "          <MenuStr>" +
           escaped("KOVA: " + std::string(edition.productName) + ", " + channels + " in X " + channels + " out") +
           "</MenuStr>\n";
    xml += "        </PluginID>\n";
  }
  xml += "      </KOVA>\n";
  xml += "    </PluginList>\n";
  xml += "    <DiscCtrls>\n";
  for (const PageTableControl& control : controls)
    if (control.discrete) xml += "      <CtrlID>" + escaped(control.name) + "</CtrlID>\n";
  xml += "    </DiscCtrls>\n";
  xml += "  </Editor>\n";
  xml += "</PageTables>\n";
  return xml;
}

}  // namespace adapter
