/*
 * Loads a 16-bit PCM WAV file wholly into memory, checks its header by hand, and plays it on the
 * default output through a QAudioSink that deletes itself once playback goes idle or stops.
 * parseWav turns the file's bytes into a QAudioFormat and a sample block, and QtSound::playFile
 * feeds them to the sink. slot holds the process's instance, which current() creates on first use
 * and setCurrent replaces.
 */
#include "Platform/Sound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <QtEndian>

#include "Platform/Bundle.h"

namespace {

// A PCM WAV read into memory: its format and samples; an invalid format when the file is not
// 16-bit PCM WAV.
struct WavData {
    QAudioFormat format;
    QByteArray samples;
};

// Walks the RIFF chunks that follow the 12-byte header. A "fmt " chunk must come before the "data"
// chunk, because a data chunk seen earlier is skipped. Any failure answers a default WavData,
// whose format is invalid.
WavData parseWav(const QByteArray& file) {
    WavData wav;
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return wav;
    qsizetype pos = 12;
    bool haveFormat = false;
    while (pos + 8 <= file.size()) {
        const QByteArray id = file.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(file.constData() + pos + 4);
        const qsizetype body = pos + 8;
        // A chunk that claims more bytes than remain fails the whole parse instead of reading past
        // the end.
        if (size > quint32(file.size() - body))
            return {};
        if (id == "fmt " && size >= 16) {
            const char* f = file.constData() + body;
            const quint16 formatTag = qFromLittleEndian<quint16>(f);
            const quint16 channels = qFromLittleEndian<quint16>(f + 2);
            const quint32 rate = qFromLittleEndian<quint32>(f + 4);
            const quint16 bits = qFromLittleEndian<quint16>(f + 14);
            // Anything but tag 1, 16 bits, 1 to 8 channels and a rate of 1 to 384000 is refused.
            if (formatTag != 1 || bits != 16 || channels == 0 || channels > 8 || rate == 0 ||
                rate > 384000)
                return {};
            wav.format.setSampleRate(int(rate));
            wav.format.setChannelCount(channels);
            wav.format.setSampleFormat(QAudioFormat::Int16);
            haveFormat = true;
        } else if (id == "data" && haveFormat) {
            wav.samples = file.mid(body, size);
            return wav;
        }
        // Chunks are padded to an even length: a chunk at 12 with size 17 puts the next one at 12
        // + 8 + 17 + 1 = 38.
        pos = body + size + (size & 1);
    }
    return {};
}

// Plays through Qt Multimedia's default output; each sound owns its sink and buffer, freed when
// it has played.
class QtSound final : public Sound {
  public:
    bool playFile(const QString& path) override {
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            return false;
        WavData wav = parseWav(file.readAll());
        if (!wav.format.isValid() || wav.samples.isEmpty())
            return false;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(wav.format))
            return false;
        auto* sink = new QAudioSink(device, wav.format);
        // The buffer is parented to the sink, so it goes when the sink is deleted.
        auto* buffer = new QBuffer(sink);
        buffer->setData(wav.samples);
        buffer->open(QIODevice::ReadOnly);
        QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
            if (state == QAudio::IdleState || state == QAudio::StoppedState) {
                sink->stop();
                sink->deleteLater();
            }
        });
        sink->start(buffer);
        // A start that reports an error frees the sink and answers false.
        if (sink->error() != QAudio::NoError) {
            sink->deleteLater();
            return false;
        }
        return true;
    }
};

std::shared_ptr<Sound>& slot() {
    static std::shared_ptr<Sound> sound;
    return sound;
}

}  // namespace

bool Sound::playNamed(const QString& name) {
    return playFile(Bundle::mainBundle().pathForResource(name));
}

Sound& Sound::current() {
    auto& s = slot();
    if (!s)
        s = std::make_shared<QtSound>();
    return *s;
}

void Sound::setCurrent(std::shared_ptr<Sound> sound) {
    slot() = std::move(sound);
}
