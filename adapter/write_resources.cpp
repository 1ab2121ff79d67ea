// Writes an adapter module's resource file (the module's path with ".rsr" appended): one component
// record per effect type, by which the host learns the type codes, the control-surface page table
// and the module's version. The table is written from the controls of an instance of the module's
// own process, so that it names them exactly as the host will see them. The version block names
// the module by its file name: OUT less its ".rsr".
//   write-adapter-resources emberline|emberlet PLUGIN_FOLDER OUT.rsr
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapter/edition.h"
#include "adapter/page_table.h"
#include "adapter/wrapper_process.h"
#include "hostlib/core/host_services.h"
#include "platform/kova/rsr_format.h"

namespace {

using adapter::AdapterEdition;

constexpr std::size_t kComponentRecordBytes = 44;
constexpr std::int16_t kFirstComponentId = 128;
// Both adapters carry one fixed version; its texts are the single character 251 (U+00FB, in UTF-8).
constexpr hostlib::VersionNumbers kModuleVersion{251, 0, 0, 0};
constexpr std::string_view kModuleVersionText = "\xC3\xBB";

// The module file a resource file belongs to: the resource file's name less its ".rsr".
std::string moduleFileName(const std::filesystem::path& resourceFile) {
  return (resourceFile.extension() == ".rsr" ? resourceFile.stem() : resourceFile.filename()).string();
}

// The texts of the version block, each a resource named after its field.
std::vector<RsrResource> versionTexts(const std::string& moduleFile) {
  using hostlib::VersionText;
  struct Field {
    VersionText text;
    const char* name;
    std::string_view value;
  };
  const Field fields[] = {
      {VersionText::InternalName, "InternalName", moduleFile},
      {VersionText::OriginalFilename, "OriginalFilename", moduleFile},
      {VersionText::ProductName, "ProductName", moduleFile},
      {VersionText::FileVersion, "FileVersion", kModuleVersionText},
      {VersionText::ProductVersion, "ProductVersion", kModuleVersionText},
  };
  std::vector<RsrResource> resources;
  for (const Field& field : fields)
    resources.push_back({hostlib::kVersionResourceType, static_cast<std::int16_t>(field.text), field.name,
                         std::vector<std::uint8_t>(field.value.begin(), field.value.end())});
  return resources;
}

std::string codeText(std::uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((code >> shift) & 0xFF);
  return text;
}

// Stored in the host's big-endian order: component type, subtype (the type code), manufacturer,
// then flags, mask and four (resource type, ID) pairs left empty.
std::vector<std::uint8_t> componentRecord(std::uint32_t type) {
  std::vector<std::uint8_t> record(kComponentRecordBytes, 0);
  const std::uint32_t fields[] = {adapter::fourCC("kova"), type, adapter::kManufacturerId};
  for (std::size_t f = 0; f < std::size(fields); ++f)
    for (int b = 0; b < 4; ++b)
      record[f * 4 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(fields[f] >> (24 - 8 * b));
  return record;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: write-adapter-resources emberline|emberlet PLUGIN_FOLDER OUT.rsr\n";
    return 2;
  }
  const std::string_view which = argv[1];
  const AdapterEdition& edition = which == "emberlet" ? adapter::kEmberletAdapter : adapter::kEmberlineAdapter;
  adapter::CWrapperKOVAProcess process(edition, argv[2]);
  if (!process.Shim().IsLoaded()) return 1;

  std::vector<RsrResource> resources;
  std::int16_t id = kFirstComponentId;
  for (const std::uint32_t type : {edition.monoTypeId, edition.stereoTypeId, edition.offlineTypeId})
    resources.push_back({adapter::fourCC("thng"), id++, codeText(type), componentRecord(type)});
  const std::string xml = adapter::PageTableXml(edition, adapter::PageTableControls(process));
  resources.push_back({adapter::kPageTableResourceType, adapter::kPageTableResourceLanguage,
                       std::string(adapter::kPageTableResourceName),
                       std::vector<std::uint8_t>(xml.begin(), xml.end())});
  resources.push_back({hostlib::kVersionResourceType, hostlib::kVersionResourceId, "version",
                       hostlib::EncodeVersionResource(kModuleVersion)});
  for (RsrResource& text : versionTexts(moduleFileName(argv[3]))) resources.push_back(std::move(text));
  if (!RsrWriteFile(argv[3], resources)) {
    std::cerr << "write-adapter-resources: cannot write " << argv[3] << '\n';
    return 1;
  }
  return 0;
}
