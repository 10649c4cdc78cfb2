// Shared body of the script object fuzz target and its seed replay test: parses the bytes as
// an object image and, when it is accepted, runs every function of it for a bounded number of
// passes and instructions. Nothing may crash, hang or leak; reports are silent (release mode)
// and an exit request (missing function, stack overflow) ends the run through an exception.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/msgbox.h"
#include "platform/process.h"
#include "script/error.h"
#include "script/interp.h"
#include "script/object.h"
#include "script/vm_hooks.h"
#include "script/vm_state.h"

namespace fuzz_object_image {

struct Stop {};

inline int& Passes() {
  static int n = 0;
  return n;
}

inline void BoundedSleep(uint32_t) {
  if (++Passes() > 20) throw Stop{};
}

[[noreturn]] inline void ThrowingExit(int) { throw Stop{}; }

inline void RunImage(const uint8_t* data, size_t size) {
  TObject* obj = ObjectLoadImage("FUZZ.ZVO", data, size);
  if (obj) {
    for (int32_t k = 0; k < obj->function_count && k < 8; k++) {
      RunModeForce(1);
      VmHooks().sleep = BoundedSleep;
      VmStepBudgetSet(20000);
      Passes() = 0;
      try {
        VmResetRun();
        VmStartMain(obj, obj->functions[k].hash);
        VmRun();
      } catch (const Stop&) {
      } catch (const PlatformExitException&) {
      }
    }
  }
  VmStepBudgetSet(0);
  PlatformBoxClearRecords();
  VmStateResetAll();
  ObjectFreeAll();
  VmHooksReset();
  RunModeForce(1);
}

}  // namespace fuzz_object_image
