// The shared block "TALMIR_MOUSE" through which mhk.dll reports the pointer,
// and the binding of the library's two exports.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The block's layout (little-endian, 12 bytes): offset 0 belongs to the hook
// library; X and Y are the pointer's screen position.
struct TMouseBlock {
  int32_t reserved;
  int32_t x;
  int32_t y;
};
static_assert(sizeof(TMouseBlock) == 12);

// The mapped block; null when it could not be opened or made. Never unmapped.
extern volatile TMouseBlock* MouseBlock;

// Opens the block, or makes it zero-filled when no one has; an existing block
// keeps its contents. True when it is mapped.
bool OpenMouseBlock();
// The position the library wrote last; (0, 0) without a block.
POINT ReadMousePoint();

// mhk.dll bound by name from the program's own folder at the first use.
class THookLibrary {
 public:
  static THookLibrary& Instance();
  // Loads the library when it is not loaded yet; false when it or one of its
  // exports is missing.
  bool Load();
  bool Loaded() const { return install_ && remove_; }
  // The library's InstallHook; false without the library.
  bool InstallHook(HWND window);
  // The library's RemoveHook; nothing when it was never loaded.
  void RemoveHook();
  // The full path it is loaded from.
  std::string Path() const;

 private:
  HMODULE module_ = nullptr;
  BOOL(WINAPI* install_)(HWND) = nullptr;
  void(WINAPI* remove_)() = nullptr;
};
