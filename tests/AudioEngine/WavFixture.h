/*
 * Builds a mono 16-bit PCM WAV in memory, the sine samples first and then the RIFF header and
 * chunks around them, and writes it to the file in one call.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <cmath>
#include <numbers>

namespace pt::test {

// Writes a mono 16-bit 8 kHz sine wave of the given length as a WAV file; answers success.
inline bool writeSineWav(const QString &path, double seconds, double frequency = 440.0)
{
    constexpr quint32 sampleRate = 8000;
    // Truncates toward zero: 0.4 s gives 3200 samples, or 6400 bytes.
    const auto sampleCount = quint32(seconds * sampleRate);
    QByteArray samples;
    samples.reserve(int(sampleCount * 2));
    for (quint32 i = 0; i < sampleCount; ++i) {
        const auto value =
            qint16(8000 * std::sin(2 * std::numbers::pi * frequency * i / sampleRate));
        char bytes[2];
        qToLittleEndian(value, bytes);
        samples.append(bytes, 2);
    }
    auto u32 = [](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        return QByteArray(b, 4);
    };
    auto u16 = [](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        return QByteArray(b, 2);
    };
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data, so
    // 6436 for 0.4 s.
    QByteArray wav = "RIFF" + u32(36 + quint32(samples.size())) + "WAVE";
    // PCM format 1, one channel, byte rate 16000 (rate times 2 bytes), block align 2, 16 bits.
    wav += "fmt " + u32(16) + u16(1) + u16(1) + u32(sampleRate) + u32(sampleRate * 2) + u16(2) +
           u16(16);
    wav += "data" + u32(quint32(samples.size())) + samples;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

} // namespace pt::test
