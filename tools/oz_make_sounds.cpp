// Synthesises the sample data set's sounds as 16-bit mono WAV files:
// guns, missiles, explosions, the afterburner, warnings, menu blips and a
// music loop with its intro.
//
//   oz_make_sounds <directory>
//
// The noise comes from a fixed seed, so every run writes the same sounds.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The sample rate of the sound being made: 22050 Hz, or 11025 Hz for the
// dull, noisy ones.
int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Wave = std::vector<double>;

int samples_of(double seconds) { return int(std::lround(seconds * kRate)); }

// A reproducible white noise in -1 .. 1.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return double(state_) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state_;
};

// One-pole low-pass with its corner in Hz.
class LowPass {
public:
    explicit LowPass(double corner) { set(corner); }
    void set(double corner) { a_ = 1.0 - std::exp(-2.0 * kPi * corner / kRate); }
    double step(double x) { return y_ += a_ * (x - y_); }

private:
    double a_ = 0.0;
    double y_ = 0.0;
};

double midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// A short rise and fall at both ends, so a sound starts and ends at rest.
void fade_ends(Wave& w, double in_seconds, double out_seconds) {
    int in = std::min<int>(samples_of(in_seconds), int(w.size()));
    int out = std::min<int>(samples_of(out_seconds), int(w.size()));
    for (int i = 0; i < in; ++i) w[size_t(i)] *= double(i) / in;
    for (int i = 0; i < out; ++i) w[w.size() - 1 - size_t(i)] *= double(i) / out;
}

void normalise(Wave& w, double peak) {
    double top = 0.0;
    for (double v : w) top = std::max(top, std::fabs(v));
    if (top > 0.0)
        for (double& v : w) v *= peak / top;
}

// Adds `part` into `w` from sample `at`.
void add(Wave& w, const Wave& part, int at, double gain = 1.0) {
    for (size_t i = 0; i < part.size() && at + i < w.size(); ++i) w[at + i] += part[i] * gain;
}

// Decaying filtered noise with a low thump: the shape of shots and bursts.
Wave blast(double seconds, double decay, double corner, double thump_hz, double thump, uint32_t seed) {
    Wave w(size_t(samples_of(seconds)));
    Noise noise(seed);
    LowPass filter(corner), second(corner);
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / kRate;
        double env = std::exp(-t / decay);
        double body = second.step(filter.step(noise.next()));
        double low = std::sin(2.0 * kPi * thump_hz * t * (1.0 - 0.4 * t / seconds)) * thump;
        w[i] = (body + low) * env;
    }
    fade_ends(w, 0.001, 0.01);
    return w;
}

// A tone of a few odd harmonics (a soft square).
double tone(double hz, double t, int harmonics) {
    double v = 0.0;
    for (int k = 0; k < harmonics; ++k) {
        int n = 2 * k + 1;
        v += std::sin(2.0 * kPi * hz * n * t) / n;
    }
    return v;
}

Wave beep(double seconds, double hz, int harmonics) {
    Wave w(size_t(samples_of(seconds)));
    for (size_t i = 0; i < w.size(); ++i) w[i] = tone(hz, double(i) / kRate, harmonics);
    fade_ends(w, 0.004, 0.01);
    return w;
}

// Noise that loops without a seam: filtered twice round the circle.
Wave roar(double seconds, double corner, uint32_t seed) {
    Wave w(size_t(samples_of(seconds)));
    Noise noise(seed);
    for (double& v : w) v = noise.next();
    // Each pass runs once round to settle the filter, then writes the second
    // lap, whose end leads back into its start.
    for (int pass = 0; pass < 2; ++pass) {
        LowPass filter(corner);
        for (double v : w) filter.step(v);
        Wave out(w.size());
        for (size_t i = 0; i < w.size(); ++i) out[i] = filter.step(w[i]);
        w.swap(out);
    }
    return w;
}

// ------------------------------------------------------------- the sounds

Wave gun_shot(uint32_t seed) { return blast(0.07, 0.018, 3000.0, 95.0, 0.6, seed); }

Wave gun_tail() {
    Wave w = blast(0.35, 0.09, 1200.0, 70.0, 0.5, 7);
    return w;
}

Wave dry_click() {
    Wave w = blast(0.04, 0.004, 6000.0, 1800.0, 0.3, 11);
    return w;
}

Wave missile_launch() {
    double seconds = 1.6;
    Wave w(size_t(samples_of(seconds)));
    Noise noise(23);
    LowPass filter(500.0);
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / kRate;
        filter.set(500.0 + 3500.0 * std::exp(-t / 0.4));
        double env = std::min(1.0, t / 0.03) * std::exp(-t / 0.7);
        w[i] = filter.step(noise.next()) * env;
    }
    fade_ends(w, 0.0, 0.05);
    return w;
}

Wave explosion(double seconds, uint32_t seed) {
    Wave w = blast(seconds, seconds / 3.5, 700.0, 45.0, 0.8, seed);
    Wave crack = blast(0.08, 0.02, 5000.0, 0.0, 0.0, seed + 1);
    add(w, crack, 0, 0.6);
    return w;
}

Wave afterburner_on() {
    double seconds = 0.7;
    Wave w(size_t(samples_of(seconds)));
    Noise noise(31);
    LowPass filter(200.0);
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / kRate;
        filter.set(200.0 + 1400.0 * t / seconds);
        w[i] = filter.step(noise.next()) * std::min(1.0, t / 0.25);
    }
    fade_ends(w, 0.0, 0.01);
    return w;
}

Wave afterburner_off() {
    double seconds = 0.9;
    Wave w(size_t(samples_of(seconds)));
    Noise noise(37);
    LowPass filter(1600.0);
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / kRate;
        filter.set(1600.0 - 1300.0 * t / seconds);
        w[i] = filter.step(noise.next()) * std::exp(-t / 0.3);
    }
    fade_ends(w, 0.01, 0.05);
    return w;
}

// Two quick tones, the second one higher (or lower).
Wave chirp(double first_hz, double second_hz) {
    Wave w(size_t(samples_of(0.3)));
    add(w, beep(0.12, first_hz, 3), 0);
    add(w, beep(0.14, second_hz, 3), samples_of(0.15));
    return w;
}

// The missile warning: a loop of one beep and one rest.
Wave alarm() {
    Wave w(size_t(samples_of(0.4)));
    add(w, beep(0.2, 1320.0, 4), 0);
    return w;
}

Wave blip(double seconds, double hz) {
    Wave w = beep(seconds, hz, 2);
    for (size_t i = 0; i < w.size(); ++i) w[i] *= std::exp(-double(i) / kRate / (seconds / 3.0));
    return w;
}

// ------------------------------------------------------------------ music

// A plucked note that comes to rest before its length ends.
Wave pluck(double seconds, double hz, int harmonics, double decay) {
    Wave w(size_t(samples_of(seconds)));
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / kRate;
        w[i] = tone(hz, t, harmonics) * std::exp(-t / decay);
    }
    fade_ends(w, 0.003, 0.015);
    return w;
}

Wave kick() {
    Wave w(size_t(samples_of(0.3)));
    double phase = 0.0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / kRate;
        double hz = 50.0 + 90.0 * std::exp(-t / 0.04);
        phase += 2.0 * kPi * hz / kRate;
        w[i] = std::sin(phase) * std::exp(-t / 0.12);
    }
    fade_ends(w, 0.001, 0.02);
    return w;
}

// Four chords of one second at 120 beats a minute: A minor, F, C, G.
const double kChords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};

Wave music_loop() {
    Wave w(size_t(samples_of(4.0)));
    Wave drum = kick();
    for (int chord = 0; chord < 4; ++chord) {
        int bar = samples_of(chord * 1.0);
        add(w, pluck(1.0, midi(kChords[chord][0] - 12), 3, 0.5), bar, 0.9);
        for (int step = 0; step < 4; ++step) {
            double note = kChords[chord][step % 3] + (step == 3 ? 12 : 0);
            add(w, pluck(0.25, midi(note), 2, 0.12), bar + samples_of(step * 0.25), 0.35);
        }
        add(w, drum, bar, 0.8);
        add(w, drum, bar + samples_of(0.5), 0.6);
    }
    return w;
}

Wave music_intro() {
    Wave w(size_t(samples_of(2.0)));
    for (int k = 0; k < 3; ++k) {
        double hz = midi(kChords[0][k]);
        for (size_t i = 0; i < w.size(); ++i) {
            double t = double(i) / kRate;
            w[i] += tone(hz, t, 2) * 0.3 * (t / 2.0);
        }
    }
    Wave drum = kick();
    add(w, drum, samples_of(1.5), 0.6);
    add(w, drum, samples_of(1.75), 0.8);
    fade_ends(w, 0.05, 0.02);
    return w;
}

// ------------------------------------------------------------------ files

void put16(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<unsigned char>& out, uint32_t v) {
    put16(out, v & 0xffffu);
    put16(out, v >> 16);
}

void put_text(std::vector<unsigned char>& out, const char* text) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(text[i]));
}

bool write_wav(const std::string& name, const Wave& wave) {
    uint32_t data = uint32_t(wave.size() * 2);
    std::vector<unsigned char> out;
    put_text(out, "RIFF");
    put32(out, 36 + data);
    put_text(out, "WAVE");
    put_text(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // integer samples
    put16(out, 1);  // mono
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    put_text(out, "data");
    put32(out, data);
    for (double v : wave) {
        long s = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        put16(out, uint32_t(int16_t(s)) & 0xffffu);
    }
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

struct Entry {
    const char* file;
    std::function<Wave()> make;
    double peak;
    int rate;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: oz_make_sounds <directory>\n");
        return 2;
    }
    std::string directory = argv[1];
    std::error_code made;
    std::filesystem::create_directories(directory, made);
    if (!directory.empty() && directory.back() != '/') directory += '/';

    const Entry entries[] = {
        {"ab_on.wav", afterburner_on, 0.5, 11025},
        {"ab_loop.wav", [] { return roar(1.0, 900.0, 41); }, 0.45, 11025},
        {"ab_off.wav", afterburner_off, 0.5, 11025},
        {"gun_first.wav", [] { return gun_shot(3); }, 0.7, 22050},
        {"gun.wav", [] { return gun_shot(5); }, 0.6, 22050},
        {"gun_tail.wav", gun_tail, 0.5, 22050},
        {"empty.wav", dry_click, 0.4, 22050},
        {"missile.wav", missile_launch, 0.7, 11025},
        {"lock_lost.wav", [] { return chirp(990.0, 660.0); }, 0.35, 22050},
        {"alarm.wav", alarm, 0.35, 22050},
        {"clear.wav", [] { return chirp(660.0, 990.0); }, 0.35, 22050},
        {"boom_short.wav", [] { return explosion(0.45, 51); }, 0.7, 11025},
        {"boom_middle.wav", [] { return explosion(1.0, 61); }, 0.8, 11025},
        {"boom_long.wav", [] { return explosion(2.0, 71); }, 0.9, 11025},
        {"focus.wav", [] { return blip(0.05, 1760.0); }, 0.25, 22050},
        {"click.wav", [] { return blip(0.09, 880.0); }, 0.35, 22050},
        {"bgm_intro.wav", music_intro, 0.6, 22050},
        {"bgm_loop.wav", music_loop, 0.6, 22050},
    };
    int failures = 0;
    for (const Entry& entry : entries) {
        kRate = entry.rate;
        Wave wave = entry.make();
        normalise(wave, entry.peak);
        std::string name = directory + entry.file;
        if (!write_wav(name, wave)) {
            std::fprintf(stderr, "oz_make_sounds: cannot write %s\n", name.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
