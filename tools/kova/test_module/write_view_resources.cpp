// Adds the test module's editor resources (view_resources.h) to its resource file.
#include <iostream>

#include "tools/kova/test_module/view_resources.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write-test-module-views FILE.rsr\n";
    return 2;
  }
  auto resources = RsrReadFile(argv[1]);
  if (!resources) resources.emplace();
  for (auto& resource : kovatestmodule::ViewResources()) resources->push_back(std::move(resource));
  if (!RsrWriteFile(argv[1], *resources)) {
    std::cerr << "write-test-module-views: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
