/*
 * Plays a mixing callback through the default waveOut device at 44.1 kHz stereo 16-bit. Open
 * prepares a ring of sample buffers and starts a thread that refills and requeues each buffer the
 * device has marked done, waking on an auto-reset event the device sets. Close stops and joins
 * that thread before resetting and unpreparing, so no header is written by both.
 */
#include "sound/waveOutput.h"

#include "sound/soundFormat.h"

namespace sound {

bool WaveOutput::Open(Source source) {
  Close();
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = kOutputRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = kOutputRate * 4;
  ready_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!ready_) return false;
  if (waveOutOpen(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(ready_), 0, CALLBACK_EVENT) !=
      MMSYSERR_NOERROR) {
    device_ = nullptr;
    CloseHandle(ready_);
    ready_ = nullptr;
    return false;
  }
  source_ = std::move(source);
  samples_.assign(kBuffers, std::vector<int16_t>(2 * kBufferFrames));
  headers_.assign(kBuffers, WAVEHDR{});
  for (size_t i = 0; i < kBuffers; ++i) {
    headers_[i].lpData = reinterpret_cast<LPSTR>(samples_[i].data());
    headers_[i].dwBufferLength = static_cast<DWORD>(samples_[i].size() * sizeof(int16_t));
    waveOutPrepareHeader(device_, &headers_[i], sizeof(WAVEHDR));
    // Marked done by hand so that the thread's first pass fills and queues every buffer at once.
    headers_[i].dwFlags |= WHDR_DONE;  // free for the thread's first round
  }
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void WaveOutput::Close() {
  if (!device_) return;
  stop_ = true;
  // Wakes Run from its wait, so the join need not sit out the 200 ms timeout.
  SetEvent(ready_);
  if (thread_.joinable()) thread_.join();
  waveOutReset(device_);
  for (WAVEHDR& header : headers_) waveOutUnprepareHeader(device_, &header, sizeof(WAVEHDR));
  waveOutClose(device_);
  device_ = nullptr;
  CloseHandle(ready_);
  ready_ = nullptr;
}

void WaveOutput::Run() {
  while (!stop_) {
    for (WAVEHDR& header : headers_)
      if (header.dwFlags & WHDR_DONE && !stop_) Fill(header);
    // The timeout only guards against a device that stops signalling.
    WaitForSingleObject(ready_, 200);
  }
}

void WaveOutput::Fill(WAVEHDR& header) {
  header.dwFlags &= ~WHDR_DONE;
  source_(reinterpret_cast<int16_t*>(header.lpData), kBufferFrames);
  waveOutWrite(device_, &header, sizeof(WAVEHDR));
}

}  // namespace sound
