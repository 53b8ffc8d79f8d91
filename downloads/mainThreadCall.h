// Runs a piece of work on the thread that made the caller (the user-interface
// thread) and waits for it: the download threads show their status text,
// create the target file and hand the end of a task over this way. The work
// runs whenever that thread pumps sent messages (its message loop, a modal
// loop, MsgWaitForMultipleObjects); an exception it raises comes back to the
// calling thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>

class TMainThreadCaller {
 public:
  TMainThreadCaller();  // on the thread that will run the work
  ~TMainThreadCaller();  // closes it when on that thread
  TMainThreadCaller(const TMainThreadCaller&) = delete;
  TMainThreadCaller& operator=(const TMainThreadCaller&) = delete;

  // Runs `work` there and returns when it has run. On that thread itself it
  // runs at once. Returns false when the caller's window is gone.
  bool Call(const std::function<void()>& work) const;
  // From then on Call runs nothing and returns false (owning thread only):
  // work of threads that outlive their owner is dropped.
  void Close();

 private:
  static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
  std::atomic<HWND> window_{nullptr};
  DWORD threadId_ = 0;
};

// Handles the work other threads have sent to this thread, without taking
// posted messages; for waits on the user-interface thread.
void PumpSentMessages(DWORD milliseconds);
