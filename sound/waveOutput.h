// Plays what a source mixes on the default waveOut device: a small ring of
// buffers, each refilled by a thread of its own as soon as the device hands
// it back, so a busy window never starves the sound. A machine without a
// sound device (or one that will not open) plays nothing and says nothing:
// Open returns false.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace sound {

class WaveOutput {
 public:
  // Fills `frames` 44.1 kHz stereo frames; called on the output's thread.
  using Source = std::function<void(int16_t* out, size_t frames)>;

  static constexpr size_t kBufferFrames = 1024;  // about 23 ms
  static constexpr size_t kBuffers = 4;

  WaveOutput() = default;
  ~WaveOutput() { Close(); }
  WaveOutput(const WaveOutput&) = delete;
  WaveOutput& operator=(const WaveOutput&) = delete;

  bool Open(Source source);
  void Close();
  bool IsOpen() const { return device_ != nullptr; }
  // Frames between the mix and the speaker: the ring's length.
  static constexpr uint64_t LatencyFrames() { return kBuffers * kBufferFrames; }

 private:
  void Run();
  void Fill(WAVEHDR& header);

  Source source_;
  HWAVEOUT device_ = nullptr;
  HANDLE ready_ = nullptr;  // set by the device whenever it hands a buffer back
  std::vector<std::vector<int16_t>> samples_;
  std::vector<WAVEHDR> headers_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace sound
