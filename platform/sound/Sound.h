#pragma once
// The warning tone and the system beep.
//
// Sound::alarm plays a tone of the given frequency and length and returns when it has
// ended. It plays through the sound card where one can be opened (ALSA, found at run time);
// elsewhere it gives the desktop's beep and still waits for the tone's length. A frequency
// outside 37..32767 Hz or a length of 0 ms or less plays nothing and returns at once.
// Tests install a SoundRecorder: then nothing sounds and nothing waits.

#include <QList>

class Sound {
 public:
  static void alarm(long freqHz, long ms);
  static void systemBeep();
};

// What the sounds go to; the real one unless a recorder is installed.
class SoundBackend {
 public:
  virtual ~SoundBackend() = default;
  virtual void tone(long freqHz, long ms) = 0;
  virtual void systemBeep() = 0;
};

// Records every sound instead of playing it, for its lifetime. Recorders nest.
class SoundRecorder : public SoundBackend {
 public:
  struct Event {
    enum Kind { Tone, SystemBeep } kind;
    long freqHz = 0;  // tones only
    long ms = 0;
    bool operator==(const Event&) const = default;
  };
  static Event toneEvent(long freqHz, long ms) { return {Event::Tone, freqHz, ms}; }
  static Event beepEvent() { return {Event::SystemBeep, 0, 0}; }

  SoundRecorder();
  ~SoundRecorder() override;
  SoundRecorder(const SoundRecorder&) = delete;
  SoundRecorder& operator=(const SoundRecorder&) = delete;

  void tone(long freqHz, long ms) override;
  void systemBeep() override;

  const QList<Event>& events() const { return m_events; }
  int count() const { return int(m_events.size()); }
  void clear() { m_events.clear(); }

 private:
  QList<Event> m_events;
  SoundBackend* m_previous;
};
