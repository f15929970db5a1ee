/*
 * Computes 16-bit sine samples at half of full scale with a linear fade-in and fade-out, either
 * for any slice of a tone (so a player can fill one chunk at a time) or for a whole tone at once.
 */
#include "platform/sound/ToneGenerator.h"

#include <algorithm>
#include <cmath>

namespace sound {

void sineSamples(double freqHz, qint64 total, qint64 first, int count, int sampleRate, qint16* out) {
  // Half the tone at most, so the two fades never overlap: a 2 ms tone at 48000 Hz (96 samples)
  // fades over 48, while a 1-sample tone gets no fade and full gain.
  const qint64 fade = std::min<qint64>(total / 2, sampleRate / 200);  // 5 ms
  const double amplitude = 0.5 * 32767;
  const double step = 2.0 * M_PI * freqHz / sampleRate;
  for (int k = 0; k < count; ++k) {
    const qint64 i = first + k;
    double gain = 1.0;
    // With a fade of 240 samples and 12000 in total, sample 120 has gain 0.5, and both sample 0
    // and sample 11999 have gain 0.
    if (i < fade)
      gain = double(i) / fade;
    else if (i >= total - fade)
      gain = double(total - 1 - i) / fade;
    // The phase is taken modulo one period's worth of samples so that long tones stay exact.
    const double phase = std::fmod(step * double(i), 2.0 * M_PI);
    out[k] = qint16(std::lround(amplitude * gain * std::sin(phase)));
  }
}

QVector<qint16> sineTone(double freqHz, int ms, int sampleRate) {
  const qint64 total = toneSampleCount(ms, sampleRate);
  QVector<qint16> samples(total);
  sineSamples(freqHz, total, 0, int(total), sampleRate, samples.data());
  return samples;
}

}  // namespace sound
