#include "tools/partial_file.h"

#include <system_error>

namespace vsthostcli {

PartialFile::PartialFile(std::filesystem::path target)
    : finalPath(std::move(target)), partial(finalPath.string() + ".partial") {}

PartialFile::~PartialFile() {
  std::error_code ignored;
  if (!committed) std::filesystem::remove(partial, ignored);
}

bool PartialFile::commit(std::string& error) {
  std::error_code failure;
  std::filesystem::rename(partial, finalPath, failure);
  if (failure) {
    error = "cannot rename " + partial.string() + " to " + finalPath.string() + ": " + failure.message();
    return false;
  }
  committed = true;
  return true;
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code failure;
  const bool same = std::filesystem::equivalent(a, b, failure);
  return !failure && same;
}

}  // namespace vsthostcli
