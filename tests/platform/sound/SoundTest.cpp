/*
 * Tests Sound::alarm and Sound::systemBeep, whose calls a SoundRecorder captures as events while
 * it lives, and the tone functions sound::sineTone and sound::sineSamples, which produce 16-bit
 * samples at a given rate. Recorders nest: the innermost gets the sounds, and the outer gets them
 * again once the inner is gone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/sound/Sound.h"
#include "platform/sound/ToneGenerator.h"

using Event = SoundRecorder::Event;

// gtest picks up this overload, so a failed comparison prints the events readably.
static void PrintTo(const Event& e, std::ostream* os) {
  if (e.kind == Event::SystemBeep)
    *os << "system beep";
  else
    *os << "tone " << e.freqHz << " Hz " << e.ms << " ms";
}

TEST(Sound, RecorderKeepsTonesAndBeepsInOrderWithArgumentsUnchanged) {
  SoundRecorder rec;
  Sound::alarm(400, 150);
  Sound::systemBeep();
  Sound::alarm(400, 50);
  Sound::alarm(20, -5);  // passed on as given, even where no tone could sound
  EXPECT_EQ(rec.events(), (QList<Event>{SoundRecorder::toneEvent(400, 150), SoundRecorder::beepEvent(),
                                        SoundRecorder::toneEvent(400, 50), SoundRecorder::toneEvent(20, -5)}));
}

TEST(Sound, RecordersNestAndTheOuterOneGetsTheSoundsAgainAfterwards) {
  SoundRecorder outer;
  {
    SoundRecorder inner;
    Sound::systemBeep();
    // Only the inner recorder got the beep; the outer list checked below holds just the later
    // tone.
    EXPECT_EQ(inner.count(), 1);
  }
  Sound::alarm(400, 150);
  EXPECT_EQ(outer.events(), QList<Event>{SoundRecorder::toneEvent(400, 150)});
}

// Counts sign changes from negative to non-negative: one per period.
static int periods(const QVector<qint16>& s) {
  int n = 0;
  for (int i = 1; i < s.size(); ++i)
    if (s[i - 1] < 0 && s[i] >= 0) ++n;
  return n;
}

TEST(ToneGenerator, ToneHasItsLengthFrequencyAndSoftEnds) {
  const int rate = 48000;
  const QVector<qint16> tone = sound::sineTone(400, 150, rate);
  // 150 ms at 48000 Hz is 0.15 × 48000 = 7200 samples.
  ASSERT_EQ(tone.size(), 7200);
  // 400 Hz × 0.15 s = 60 periods; the crossing count may differ by one at the ends.
  EXPECT_NEAR(periods(tone), 60, 1);  // 400 Hz for 0.15 s
  EXPECT_EQ(tone.first(), 0);
  EXPECT_LE(std::abs(int(tone.last())), 1);
  int peak = 0;
  for (qint16 v : tone) peak = std::max(peak, std::abs(int(v)));
  // The peak must exceed 15000 of the 16-bit maximum of 32767.
  EXPECT_GT(peak, 15000);
  EXPECT_TRUE(sound::sineTone(400, 0, rate).isEmpty());
  EXPECT_TRUE(sound::sineTone(400, -1, rate).isEmpty());
}

TEST(ToneGenerator, ChunksJoinIntoTheWholeTone) {
  const int rate = 8000;
  const QVector<qint16> whole = sound::sineTone(523, 100, rate);
  QVector<qint16> joined(whole.size());
  // Chunks of 77 samples, the last one shorter, each made from the whole length and its start
  // index, must join into the tone made in one go.
  for (int first = 0; first < whole.size(); first += 77) {
    const int count = std::min<int>(77, whole.size() - first);
    sound::sineSamples(523, whole.size(), first, count, rate, joined.data() + first);
  }
  EXPECT_EQ(joined, whole);
}
