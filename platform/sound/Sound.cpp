/*
 * Sends the warning tone and the system beep to a replaceable backend: the static Sound calls go
 * to s_backend, which is the RealSound unless a SoundRecorder has installed itself. RealSound
 * first tries AlsaPlayer, which loads the ALSA client library once and writes chunks of sine
 * samples from the tone generator. When that fails it falls back to the desktop beep and a sleep
 * for the tone's length. Each recorder saves the backend it replaced and restores it when
 * destroyed, so recorders must end in the reverse order of their creation.
 */
#include "platform/sound/Sound.h"

#include <QApplication>
#include <QLibrary>
#include <QThread>

#include <algorithm>
#include <iterator>

#include "platform/sound/ToneGenerator.h"

namespace {

// The few functions of the ALSA client library that play one buffer, looked up at run
// time so that a machine without the library (or without a sound card) still runs.
class AlsaPlayer {
 public:
  // A function-local static, so the library is loaded on the first tone only and never for a run
  // that plays none.
  static AlsaPlayer& instance() {
    static AlsaPlayer player;
    return player;
  }

  // Plays the tone and returns when it has ended; false when no sound device could be used.
  bool playTone(double freqHz, qint64 ms) {
    if (!m_loaded) return false;
    constexpr int kRate = 48000;
    void* pcm = nullptr;
    // Opening non-blocking makes a device that is busy elsewhere fail at once instead of hanging;
    // the next line switches the handle back to blocking so that writes wait for room in the
    // buffer.
    if (m_open(&pcm, "default", kStreamPlayback, kModeNonBlock) < 0 || !pcm) return false;
    // Mono 16-bit at 48000 Hz, with resampling allowed and a latency of 100000 microseconds.
    bool ok = m_nonblock(pcm, 0) >= 0 && m_setParams(pcm, kFormatS16LE, kAccessRwInterleaved, 1, kRate, 1, 100000) >= 0;
    const qint64 total = sound::toneSampleCount(ms, kRate);
    // 4800 samples are 100 ms at 48000 Hz, so a 250 ms tone (12000 samples) is generated and
    // written as 4800, 4800 and 2400.
    qint16 chunk[4800];
    for (qint64 done = 0; ok && done < total;) {
      const int count = int(std::min<qint64>(total - done, qint64(std::size(chunk))));
      sound::sineSamples(freqHz, total, done, count, kRate, chunk);
      for (int put = 0; ok && put < count;) {
        // A write can accept fewer frames than it was given, so the inner loop resumes from put
        // until the whole chunk is in.
        long written = m_writei(pcm, chunk + put, unsigned(count - put));
        // A negative result gets one recovery attempt; on success written becomes 0 and the same
        // samples are written again, otherwise -1 ends playback.
        if (written < 0) written = m_recover(pcm, int(written), 1) < 0 ? -1 : 0;
        if (written < 0)
          ok = false;
        else
          put += int(written);
      }
      done += count;
    }
    // Drain waits until the queued samples have played, which is what makes the call return only
    // at the tone's end; after a failure the handle is just closed.
    if (ok) m_drain(pcm);
    m_close(pcm);
    return ok;
  }

 private:
  using OpenFn = int (*)(void**, const char*, int, int);
  using NonblockFn = int (*)(void*, int);
  using SetParamsFn = int (*)(void*, int, int, unsigned, unsigned, int, unsigned);
  using WriteiFn = long (*)(void*, const void*, unsigned long);
  using RecoverFn = int (*)(void*, int, int);
  using PcmFn = int (*)(void*);
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetErrorHandlerFn = int (*)(ErrorHandler);

  static constexpr int kStreamPlayback = 0;
  static constexpr int kModeNonBlock = 1;
  static constexpr int kFormatS16LE = 2;
  static constexpr int kAccessRwInterleaved = 3;

  static void quiet(const char*, int, const char*, int, const char*, ...) {}

  // The version 2 asks QLibrary for the library's major version 2 file; a failed load, or any of
  // the seven functions not resolving, leaves m_loaded false, and every playTone then returns
  // false.
  AlsaPlayer() : m_lib(QStringLiteral("asound"), 2) {
    if (!m_lib.load()) return;
    m_open = reinterpret_cast<OpenFn>(m_lib.resolve("snd_pcm_open"));
    m_nonblock = reinterpret_cast<NonblockFn>(m_lib.resolve("snd_pcm_nonblock"));
    m_setParams = reinterpret_cast<SetParamsFn>(m_lib.resolve("snd_pcm_set_params"));
    m_writei = reinterpret_cast<WriteiFn>(m_lib.resolve("snd_pcm_writei"));
    m_recover = reinterpret_cast<RecoverFn>(m_lib.resolve("snd_pcm_recover"));
    m_drain = reinterpret_cast<PcmFn>(m_lib.resolve("snd_pcm_drain"));
    m_close = reinterpret_cast<PcmFn>(m_lib.resolve("snd_pcm_close"));
    auto setHandler = reinterpret_cast<SetErrorHandlerFn>(m_lib.resolve("snd_lib_error_set_handler"));
    m_loaded = m_open && m_nonblock && m_setParams && m_writei && m_recover && m_drain && m_close;
    // A machine without a sound card is normal here: keep the library from printing about it.
    if (m_loaded && setHandler) setHandler(&AlsaPlayer::quiet);
  }

  QLibrary m_lib;
  bool m_loaded = false;
  OpenFn m_open = nullptr;
  NonblockFn m_nonblock = nullptr;
  SetParamsFn m_setParams = nullptr;
  WriteiFn m_writei = nullptr;
  RecoverFn m_recover = nullptr;
  PcmFn m_drain = nullptr;
  PcmFn m_close = nullptr;
};

class RealSound : public SoundBackend {
 public:
  void tone(long freqHz, long ms) override {
    if (freqHz < 37 || freqHz > 32767 || ms <= 0) return;
    if (AlsaPlayer::instance().playTone(double(freqHz), ms)) return;
    // The sleep runs on the calling thread, so the caller is held for the tone's length just as
    // when the tone is really played.
    QApplication::beep();
    QThread::msleep(static_cast<unsigned long>(ms));
  }
  void systemBeep() override { QApplication::beep(); }
};

RealSound s_real;
SoundBackend* s_backend = &s_real;

}  // namespace

void Sound::alarm(long freqHz, long ms) { s_backend->tone(freqHz, ms); }
void Sound::systemBeep() { s_backend->systemBeep(); }

// Remembers the current backend and becomes the backend itself.
SoundRecorder::SoundRecorder() : m_previous(s_backend) { s_backend = this; }
SoundRecorder::~SoundRecorder() { s_backend = m_previous; }

void SoundRecorder::tone(long freqHz, long ms) { m_events.append(toneEvent(freqHz, ms)); }
void SoundRecorder::systemBeep() { m_events.append(beepEvent()); }
