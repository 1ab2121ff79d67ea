// The engine's shared-data service running for one test: a server and the module's task, handed to
// the library as the process group hands them; the engine stand-in is reset on both ends.
#pragma once

#include "hostlib/core/module_state.h"
#include "platform/kova/tmx.h"
#include "platform/kova/tmx_test.h"

namespace hostprocesstest {

class SharedDataService {
 public:
  SharedDataService() {
    TmxTestReset();
    QemNewServer(&server);
    QemRef taskType = nullptr;
    QemFindStandardType(server, kTaskStandardType, &taskType);
    QemNewObject(server, taskType, &task);
    hostlib::SetSDSHandles(server, task);
  }
  ~SharedDataService() {
    hostlib::SetSDSHandles(nullptr, nullptr);
    QemDelete(task);
    QemDelete(server);
    TmxTestReset();
  }
  SharedDataService(const SharedDataService&) = delete;
  SharedDataService& operator=(const SharedDataService&) = delete;

  QemRef server = nullptr;
  QemRef task = nullptr;

 private:
  static constexpr int32_t kTaskStandardType = 57;
};

}  // namespace hostprocesstest
