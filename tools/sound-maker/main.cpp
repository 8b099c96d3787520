// orvane-sound-maker <outDir>: writes the tool's own short sounds as 16-bit PCM WAV files.
// "Finished.wav": a two-note rising chime played when an export has finished.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Mixes a list of notes into a mono 44.1 kHz buffer of doubles, then fades, clamps and converts it
// to 16-bit samples, which writeWav stores after a 44-byte little-endian RIFF/WAVE header; main
// renders two overlapping notes and exits 1 if the file cannot be written.
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

struct Note {
    double start;  // seconds
    double hz;
    double length;  // seconds
};

// Each note: a sine with a little of its octave, a 5 ms attack and an exponential decay.
std::vector<int16_t> render(const std::vector<Note>& notes, double seconds) {
    // The buffer's length bounds every note: the second note, from 0.14 s for 0.75 s, ends at 0.89
    // s, inside 0.9 s.
    std::vector<double> mix(size_t(seconds * kRate), 0.0);
    for (const Note& n : notes) {
        const size_t first = size_t(n.start * kRate);
        const size_t count = size_t(n.length * kRate);
        for (size_t i = 0; i < count && first + i < mix.size(); ++i) {
            const double t = double(i) / kRate;
            const double attack = std::min(1.0, t / 0.005);
            // After 0.5 s the amplitude is e^-3, about 0.05.
            const double decay = std::exp(-t * 6.0);
            const double tone = std::sin(2 * kPi * n.hz * t) + 0.25 * std::sin(4 * kPi * n.hz * t);
            // Tone peaks below 1.25, so even two overlapping notes stay under 0.8.
            mix[first + i] += 0.32 * attack * decay * tone;
        }
    }
    std::vector<int16_t> samples(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) {
        // The last 10 ms (441 samples) ramp linearly down; the final sample gets 1/441.
        const double fade = std::min(1.0, double(mix.size() - i) / (0.01 * kRate));
        // Clamping before scaling keeps the int16 conversion from wrapping.
        const double v = std::max(-1.0, std::min(1.0, mix[i] * fade));
        samples[i] = int16_t(std::lround(v * 32767));
    }
    return samples;
}

void put32(std::FILE* f, uint32_t v) {
    const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void put16(std::FILE* f, uint16_t v) {
    const unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

bool writeWav(const std::string& path, const std::vector<int16_t>& samples) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // RIFF size excludes its first 8 bytes: the 36 header bytes that follow plus the data.
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, 1);  // mono
    put32(f, kRate);
    // Byte rate, then block align and bits: 2 bytes per mono 16-bit frame.
    put32(f, kRate * 2);
    put16(f, 2);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    for (int16_t s : samples)
        put16(f, uint16_t(s));
    // fclose's result also reports buffered writes that failed.
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <outDir>\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const auto finished = render({{0.0, 784.0, 0.5}, {0.14, 1174.7, 0.75}}, 0.9);
    return writeWav(out + "/Finished.wav", finished) ? 0 : 1;
}
