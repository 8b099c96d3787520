/*
 * Plays rendered audio by pulling: PullQueue, a read-only QIODevice, converts float writes to
 * 16-bit samples in a deque capped at capacity frames, and the QAudioSink on a dedicated QThread
 * reads from it. readData fills any shortfall with silence and counts in played_ only frames
 * actually taken from the queue, which is what the clock reads. open() builds the sink on the
 * audio thread through a temporary QObject and a blocking queued call, and records the sink
 * buffer's duration as latency; playedSeconds() subtracts it. Impl's destructor stops and deletes
 * the sink on that thread before ending the thread.
 */
#include "Kest/Playback/KestAudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

namespace kest {
namespace {

// The queue the device pulls from. readData runs on the audio thread.
class PullQueue final : public QIODevice {
  public:
    PullQueue(int channels, int64_t capacityFrames, KestAudioOutput::Observer observer)
        : channels_(channels), capacity_(capacityFrames), observer_(std::move(observer)) {}

    // Zeroing played_ makes the clock read 0; nextSample_ numbers the samples the observer sees
    // next.
    void reset(int64_t firstSample) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.clear();
        played_ = 0;
        nextSample_ = firstSample;
    }
    int64_t freeFrames() const {
        std::lock_guard<std::mutex> lock(mutex_);
        // Capacity minus whole frames queued.
        return capacity_ - int64_t(queue_.size()) / channels_;
    }
    void push(const std::vector<float>& samples) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Room in samples. Example: capacity 12000 frames, stereo, 20000 samples queued gives 2000
        // frames, so 4000 samples are taken and the rest dropped.
        const int64_t room = (capacity_ - int64_t(queue_.size()) / channels_) * channels_;
        const int64_t n = std::min<int64_t>(room, int64_t(samples.size()));
        // Each float is clamped to [-1, 1], scaled by 32767 and truncated toward zero.
        for (int64_t i = 0; i < n; ++i)
            queue_.push_back(int16_t(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    }
    // Atomic, so the engine thread reads it without the lock.
    int64_t playedFrames() const { return played_.load(); }

    bool isSequential() const override { return true; }
    // Always reports 65536 bytes whatever is queued; readData makes up any shortfall with silence.
    qint64 bytesAvailable() const override { return 1 << 16; }

  protected:
    qint64 readData(char* data, qint64 maxBytes) override {
        // Rounds down to whole frames: 4099 bytes in stereo give 1024 frames, 4096 bytes.
        const int64_t frameBytes = int64_t(channels_) * 2;
        const int64_t frames = maxBytes / frameBytes;
        // Zeroed first so frames past `got` are silence.
        std::memset(data, 0, size_t(frames * frameBytes));
        int16_t* out = reinterpret_cast<int16_t*>(data);
        int64_t got = 0, first = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            got = std::min<int64_t>(frames, int64_t(queue_.size()) / channels_);
            std::copy_n(queue_.begin(), got * channels_, out);
            queue_.erase(queue_.begin(), queue_.begin() + got * channels_);
            first = nextSample_;
            nextSample_ += got;
            // Silence is not counted, so the clock stands still while the queue is dry.
            played_ += got;
        }
        // Called outside the lock, with only the real samples and the rendered index of the first.
        if (got > 0 && observer_)
            observer_(out, int32_t(got), channels_, first);
        // Returns the whole span, silence included.
        return frames * frameBytes;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    const int channels_;
    const int64_t capacity_;
    KestAudioOutput::Observer observer_;
    mutable std::mutex mutex_;
    std::deque<int16_t> queue_;
    std::atomic<int64_t> played_{0};
    int64_t nextSample_ = 0;
};

}  // namespace

struct KestAudioOutput::Impl {
    int rate = 0;
    int channels = 0;
    QThread thread;
    QAudioSink* sink = nullptr;  // lives on `thread`
    std::unique_ptr<PullQueue> queue;
    double latency = 0;

    // The blocking queued call needs the thread's event loop, so the sink is stopped and deleted
    // there before quit() and wait().
    ~Impl() {
        if (sink) {
            QMetaObject::invokeMethod(
                sink,
                [s = sink] {
                    s->stop();
                    delete s;
                },
                Qt::BlockingQueuedConnection);
        }
        thread.quit();
        thread.wait();
    }
};

KestAudioOutput::KestAudioOutput(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
KestAudioOutput::~KestAudioOutput() = default;

bool KestAudioOutput::deviceAvailable() {
    // Needs a QCoreApplication and a default output device.
    return QCoreApplication::instance() && !QMediaDevices::defaultAudioOutput().isNull();
}

std::unique_ptr<KestAudioOutput> KestAudioOutput::open(int sampleRate, int channels,
                                                       Observer observer) {
    if (!deviceAvailable())
        return nullptr;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isFormatSupported(format))
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->rate = sampleRate;
    impl->channels = channels;
    impl->queue = std::make_unique<PullQueue>(
        channels, int64_t(kKestAudioQueueSeconds * sampleRate), std::move(observer));
    // Opened before the sink starts pulling from it.
    impl->queue->open(QIODevice::ReadOnly);
    impl->thread.setObjectName(QStringLiteral("KestAudioOutput"));
    impl->thread.start();
    bool started = false;
    Impl* p = impl.get();
    // Runs the set-up on the audio thread, where the sink must live.
    auto* anchor = new QObject;
    anchor->moveToThread(&impl->thread);
    // Blocking, so `started` and `latency` are set before this thread reads them; the call must
    // not come from the audio thread itself.
    QMetaObject::invokeMethod(
        anchor,
        [p, device, format, &started] {
            p->sink = new QAudioSink(device, format);
            p->sink->start(p->queue.get());
            started = p->sink->error() == QAudio::NoError;
            const double bytesPerSecond = double(p->rate) * p->channels * 2;
            // Example: a 19200-byte buffer at 48000 Hz stereo (192000 bytes per second) gives 0.1
            // s.
            p->latency = p->sink->bufferSize() / bytesPerSecond;
        },
        Qt::BlockingQueuedConnection);
    // Deleted later by the audio thread's event loop.
    anchor->deleteLater();
    // Dropping impl here runs its destructor, which deletes the sink on its thread and joins the
    // thread.
    if (!started)
        return nullptr;
    return std::unique_ptr<KestAudioOutput>(new KestAudioOutput(std::move(impl)));
}

void KestAudioOutput::restart(int64_t firstSample) {
    d->queue->reset(firstSample);
}

int64_t KestAudioOutput::freeFrames() const {
    return d->queue->freeFrames();
}

void KestAudioOutput::write(const std::vector<float>& samples) {
    d->queue->push(samples);
}

double KestAudioOutput::playedSeconds() const {
    // Example: 24000 frames played at 48000 Hz, less 0.1 s latency, reads 0.4 s; early reads are
    // held at 0.
    return std::max(0.0, double(d->queue->playedFrames()) / d->rate - d->latency);
}

}  // namespace kest
