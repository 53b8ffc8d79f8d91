#include "hooklib/mhk.h"

#include <atomic>

namespace {

// The library's own module; the hook thread holds a reference on it so the
// library cannot be unloaded under a running hook.
HMODULE Module = nullptr;

// Install and remove run one at a time.
SRWLOCK Lock = SRWLOCK_INIT;
HANDLE HookThread = nullptr;
DWORD HookThreadId = 0;

// The shared block, mapped on the first install and kept for the process.
LONG volatile* Block = nullptr;

// Known to the hook thread only.
struct HookState {
  HWND target = nullptr;
  UINT message = 0;
  HHOOK hook = nullptr;
  bool pending = false;  // a notification is out and the window has not pumped since
  bool moved = false;    // the pointer moved while one was pending
  POINT last{LONG_MIN, LONG_MIN};
};
HookState* State = nullptr;  // set while the hook thread runs

struct StartArgs {
  HWND target;
  UINT message;
  HANDLE ready;
  std::atomic<bool> installed{false};
};

bool MapBlock() {
  if (Block) return true;
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kMouseBlockSize,
                                      kMouseBlockName);
  if (!mapping) return false;
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, kMouseBlockSize);
  if (!view) {
    CloseHandle(mapping);
    return false;
  }
  // The mapping handle stays open with the view: the block lives as long as the process.
  Block = static_cast<LONG volatile*>(view);
  return true;
}

void Notify();

void CALLBACK WindowPumped(HWND, UINT, ULONG_PTR, LRESULT) {
  if (!State) return;
  State->pending = false;
  if (State->moved) Notify();
}

void Notify() {
  HookState& s = *State;
  s.moved = false;
  if (!PostMessageA(s.target, s.message, 0, 0)) return;
  // The callback comes back once the window's thread takes its messages again.
  s.pending = SendMessageCallbackA(s.target, WM_NULL, 0, 0, WindowPumped, 0) != FALSE;
}

LRESULT CALLBACK MouseProc(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && wp == WM_MOUSEMOVE && State) {
    const POINT pt = reinterpret_cast<const MSLLHOOKSTRUCT*>(lp)->pt;
    if (pt.x != State->last.x || pt.y != State->last.y) {
      State->last = pt;
      InterlockedExchange(&Block[1], pt.x);
      InterlockedExchange(&Block[2], pt.y);
      if (State->pending)
        State->moved = true;
      else
        Notify();
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

DWORD WINAPI HookThreadMain(void* param) {
  auto* args = static_cast<StartArgs*>(param);
  HookState state;
  state.target = args->target;
  state.message = args->message;
  State = &state;
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, for WM_QUIT
  state.hook = SetWindowsHookExA(WH_MOUSE_LL, MouseProc, Module, 0);
  args->installed = state.hook != nullptr;
  SetEvent(args->ready);  // args belongs to the installer from here on
  if (state.hook) {
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    UnhookWindowsHookEx(state.hook);
  }
  State = nullptr;
  FreeLibraryAndExitThread(Module, 0);
}

void StopThread() {
  if (!HookThread) return;
  PostThreadMessageA(HookThreadId, WM_QUIT, 0, 0);
  WaitForSingleObject(HookThread, INFINITE);
  CloseHandle(HookThread);
  HookThread = nullptr;
  HookThreadId = 0;
}

}  // namespace

extern "C" BOOL WINAPI InstallHook(HWND window) {
  AcquireSRWLockExclusive(&Lock);
  StopThread();
  BOOL installed = FALSE;
  StartArgs args{window, RegisterWindowMessageA(kMouseNotifyMessage), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  HMODULE self = nullptr;
  if (IsWindow(window) && args.message && args.ready && MapBlock() &&
      GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&InstallHook), &self)) {
    HookThread = CreateThread(nullptr, 0, HookThreadMain, &args, 0, &HookThreadId);
    if (HookThread) {
      WaitForSingleObject(args.ready, INFINITE);
      installed = args.installed;
      if (!installed) StopThread();
    } else {
      FreeLibrary(self);
    }
  }
  if (args.ready) CloseHandle(args.ready);
  ReleaseSRWLockExclusive(&Lock);
  return installed;
}

extern "C" void WINAPI RemoveHook() {
  AcquireSRWLockExclusive(&Lock);
  StopThread();
  ReleaseSRWLockExclusive(&Lock);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    Module = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}
