// The module handle and the counts behind DllCanUnloadNow.
#include <atomic>

#include "pageextension/comServer.h"

namespace pageext {
namespace {
// Live COM objects and server locks; ServerInUse reports true while either count is above zero.
std::atomic<long> liveObjects{0};
std::atomic<long> locks{0};
}  // namespace

HMODULE ServerModule() {
  HMODULE module = nullptr;
  // Passing this function's own address yields this DLL's handle rather than the host's. The
  // unchanged reference count means no FreeLibrary is owed.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ServerModule), &module);
  return module;
}

std::string ServerModulePath() {
  char path[MAX_PATH * 2] = "";
  const DWORD length = GetModuleFileNameA(ServerModule(), path, sizeof path);
  // A path that fills the whole buffer may be cut off, so it gives an empty string.
  return std::string(path, length < sizeof path ? length : 0);
}

void ObjectMade() { ++liveObjects; }
void ObjectFreed() { --liveObjects; }
void ServerLock(bool lock) { lock ? ++locks : --locks; }
bool ServerInUse() { return liveObjects > 0 || locks > 0; }

}  // namespace pageext
