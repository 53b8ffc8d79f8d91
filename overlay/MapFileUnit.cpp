// The block shared with mhk.dll and the library's two exports.
#include "overlay/MapFileUnit.h"

#include "common/contractNames.h"
#include "common/programEnvironment.h"

volatile TMouseBlock* MouseBlock = nullptr;

bool OpenMouseBlock() {
  if (MouseBlock) return true;
  bool created = false;
  HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, kMouseBlockName);
  if (!mapping) {
    mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(TMouseBlock), kMouseBlockName);
    // The library may have made it between the two calls; then it is not ours to clear.
    created = mapping && GetLastError() != ERROR_ALREADY_EXISTS;
  }
  if (!mapping) return false;
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(TMouseBlock));
  if (!view) {
    CloseHandle(mapping);
    return false;
  }
  // The handle stays open with the view for the life of the process.
  MouseBlock = static_cast<volatile TMouseBlock*>(view);
  if (created) {
    MouseBlock->reserved = 0;
    MouseBlock->x = 0;
    MouseBlock->y = 0;
  }
  return true;
}

POINT ReadMousePoint() {
  if (!MouseBlock) return {0, 0};
  return {MouseBlock->x, MouseBlock->y};
}

THookLibrary& THookLibrary::Instance() {
  static THookLibrary library;
  return library;
}

std::string THookLibrary::Path() const {
  return ProgramFolder() + "mhk.dll";
}

bool THookLibrary::Load() {
  if (Loaded()) return true;
  // By full path: a library of the same name elsewhere on the search path is never taken.
  if (!module_) module_ = LoadLibraryA(Path().c_str());
  if (!module_) return false;
  install_ = reinterpret_cast<BOOL(WINAPI*)(HWND)>(reinterpret_cast<void*>(GetProcAddress(module_, "InstallHook")));
  remove_ = reinterpret_cast<void(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(module_, "RemoveHook")));
  return Loaded();
}

bool THookLibrary::InstallHook(HWND window) { return Load() && install_(window) != FALSE; }

void THookLibrary::RemoveHook() {
  if (Loaded()) remove_();
}
