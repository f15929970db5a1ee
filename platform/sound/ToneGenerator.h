#pragma once
// The samples of a tone: a sine of the given frequency, 16-bit mono, with short fades at
// both ends so that the speaker does not click.

#include <QVector>
#include <QtGlobal>

namespace sound {

// Samples first .. first + count - 1 of a tone of `total` samples.
void sineSamples(double freqHz, qint64 total, qint64 first, int count, int sampleRate, qint16* out);

// The number of samples of a tone of `ms` milliseconds.
inline qint64 toneSampleCount(qint64 ms, int sampleRate) { return ms > 0 ? qint64(sampleRate) * ms / 1000 : 0; }

// A whole short tone.
QVector<qint16> sineTone(double freqHz, int ms, int sampleRate);

}  // namespace sound
