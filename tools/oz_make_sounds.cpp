// Synthesises the sample data set's sounds as mono WAV files: guns,
// missiles, explosions, the afterburner, warnings and menu blips in 16-bit
// samples, a music loop with its intro, and a piece for each mission kind
// (air fight, ground attack, defended base, timed run) in IMA ADPCM.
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

// The gun's loop: four shots, each of its own noise, so that a long burst
// does not buzz with one shot said over and over.
Wave gun_burst() {
    Wave w;
    for (uint32_t k = 0; k < 4; ++k) {
        Wave shot = gun_shot(5 + 2 * k);
        w.insert(w.end(), shot.begin(), shot.end());
    }
    return w;
}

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

// ------------------------------------------------------- mission music
//
// Each mission kind has its own piece: an intro played once and a loop
// that repeats behind it. They differ in tempo, key and rhythm:
//   fight   150 beats a minute, E minor, straight eighths, snare on 2 and 4
//   strike  128 beats a minute, D minor, a 3+3+2 push of stabs and bass
//   siege    92 beats a minute, C minor, a slow triple march of drums
//   run     172 beats a minute, A, running sixteenths, a clock on each beat
// The beat is stretched a hair so that the intro and the loop fill whole
// compressed blocks: the loop then repeats with no gap.

// A sawtooth of band-limited harmonics.
double saw(double hz, double t) {
    double v = 0.0;
    for (int n = 1; n <= 24 && n * hz < 7000.0; ++n) v += std::sin(2.0 * kPi * hz * n * t) / n;
    return v;
}

// A square of band-limited odd harmonics at a phase counted in cycles.
double square(double cycles, double hz) {
    double v = 0.0;
    for (int n = 1; n <= 23 && n * hz < 7000.0; n += 2) v += std::sin(2.0 * kPi * n * cycles) / n;
    return v;
}

// An envelope: a linear attack, then an exponential decay, let go at the end.
double envelope(double t, double length, double attack, double decay) {
    double a = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
    double d = decay > 0.0 ? std::exp(-t / decay) : 1.0;
    double r = std::min(1.0, (length - t) / 0.01);
    return a * d * std::max(0.0, r);
}

// A bass note: a sawtooth through a low-pass that closes as it sounds.
Wave bass_note(double seconds, double hz, double decay) {
    Wave w(size_t(samples_of(seconds)));
    LowPass filter(1200.0), second(1200.0);
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / kRate;
        double corner = 250.0 + 1500.0 * std::exp(-t / 0.08);
        filter.set(corner);
        second.set(corner);
        w[i] = second.step(filter.step(saw(hz, t))) * envelope(t, seconds, 0.003, decay);
    }
    return w;
}

// A lead note: a square with a slow vibrato.
Wave lead_note(double seconds, double hz, double decay) {
    Wave w(size_t(samples_of(seconds)));
    double phase = 0.0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / kRate;
        double wobble = 1.0 + 0.004 * std::sin(2.0 * kPi * 5.5 * t) * std::min(1.0, t / 0.25);
        phase += hz * wobble / kRate;
        w[i] = square(phase, hz) * envelope(t, seconds, 0.01, decay);
    }
    return w;
}

// A chord of detuned sawtooths, soft at both ends: the pads and the stabs.
Wave chord_note(double seconds, const std::vector<double>& notes, double attack, double decay, double corner) {
    Wave w(size_t(samples_of(seconds)));
    LowPass filter(corner);
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / kRate;
        double v = 0.0;
        for (double note : notes) v += saw(midi(note) * 0.998, t) + saw(midi(note) * 1.002, t);
        w[i] = filter.step(v / double(notes.size())) * envelope(t, seconds, attack, decay);
    }
    return w;
}

Wave snare() {
    Wave w(size_t(samples_of(0.22)));
    Noise noise(83);
    LowPass filter(5000.0);
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / kRate;
        double body = std::sin(2.0 * kPi * 185.0 * t) * std::exp(-t / 0.03);
        w[i] = (filter.step(noise.next()) * 0.8 * std::exp(-t / 0.07) + body * 0.6);
    }
    fade_ends(w, 0.001, 0.02);
    return w;
}

// A hi-hat: noise less its low part, short or open.
Wave hat(double decay, uint32_t seed) {
    Wave w(size_t(samples_of(decay * 5.0)));
    Noise noise(seed);
    LowPass low(3000.0);
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / kRate;
        double n = noise.next();
        w[i] = (n - low.step(n)) * std::exp(-t / decay);
    }
    fade_ends(w, 0.0005, 0.01);
    return w;
}

// A drum of falling pitch: the toms and the timpani.
Wave tom(double hz, double decay) {
    Wave w(size_t(samples_of(decay * 5.0)));
    Noise noise(97);
    LowPass filter(900.0);
    double phase = 0.0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / kRate;
        phase += 2.0 * kPi * hz * (1.0 + 0.5 * std::exp(-t / 0.03)) / kRate;
        w[i] = (std::sin(phase) + 0.15 * filter.step(noise.next())) * std::exp(-t / decay);
    }
    fade_ends(w, 0.001, 0.02);
    return w;
}

// The clock of the timed run: a hollow knock.
Wave tick(double hz) {
    Wave w(size_t(samples_of(0.06)));
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / kRate;
        w[i] = (std::sin(2.0 * kPi * hz * t) + 0.4 * std::sin(2.0 * kPi * hz * 2.7 * t)) * std::exp(-t / 0.012);
    }
    fade_ends(w, 0.0005, 0.005);
    return w;
}

// The samples of a compressed block: the loops are whole blocks long.
constexpr int kAdpcmBlock = 256;
constexpr int kAdpcmSamples = (kAdpcmBlock - 4) * 2 + 1;

// A piece being written: its beat in samples and a wave of whole beats.
// Notes of a loop that ring past its end come round to its start.
struct Score {
    double beat = 0.0;  // samples
    bool loop = false;
    Wave w;

    Score(double bpm, int intro_beats, int beats, bool is_loop) : loop(is_loop) {
        double intro = intro_beats * 60.0 / bpm * kRate;
        double blocks = std::max(1.0, std::round(intro / kAdpcmSamples));
        beat = blocks * kAdpcmSamples / intro_beats;
        w.assign(size_t(std::lround(beat * beats)), 0.0);
    }
    double seconds(double beats) const { return beats * beat / kRate; }
    void put(const Wave& part, double at_beat, double gain) {
        size_t at = size_t(std::lround(at_beat * beat));
        for (size_t i = 0; i < part.size(); ++i) {
            size_t k = at + i;
            if (k >= w.size()) {
                if (!loop) break;
                k %= w.size();
            }
            w[k] += part[i] * gain;
        }
    }
};

// ---- the air fight: E minor, 150, straight eighths

const double kFightChords[4] = {40, 36, 38, 35};  // E, C, D, B (bass roots)
const double kFightTriads[4][3] = {{64, 67, 71}, {60, 64, 67}, {62, 66, 69}, {59, 63, 66}};

void fight_drums(Score& s, int bars, bool fill) {
    Wave k = kick(), sn = snare(), h = hat(0.025, 5);
    for (int bar = 0; bar < bars; ++bar) {
        double b = bar * 4.0;
        s.put(k, b, 0.9);
        s.put(k, b + 1.5, 0.6);
        s.put(k, b + 2.0, 0.9);
        s.put(sn, b + 1.0, 0.55);
        s.put(sn, b + 3.0, 0.55);
        for (int e = 0; e < 8; ++e) s.put(h, b + e * 0.5, e % 2 ? 0.12 : 0.2);
    }
    if (fill) {
        double b = (bars - 1) * 4.0;
        for (int x = 0; x < 4; ++x) s.put(sn, b + 3.0 + x * 0.25, 0.25 + 0.1 * x);
    }
}

Wave fight_loop() {
    Score s(150.0, 8, 16, true);
    const int kBass[8] = {0, 0, 12, 0, 0, 12, 0, 7};
    const int kRiff[16] = {0, 1, 2, 1, 0, 1, 2, 2, 0, 1, 2, 1, 2, 1, 0, 1};
    for (int bar = 0; bar < 4; ++bar) {
        for (int e = 0; e < 8; ++e)
            s.put(bass_note(s.seconds(0.45), midi(kFightChords[bar] + kBass[e]), 0.2), bar * 4 + e * 0.5, 0.55);
        for (int x = 0; x < 16; ++x) {
            double note = kFightTriads[bar][kRiff[x]] + (x >= 12 && bar % 2 ? 12 : 0);
            s.put(lead_note(s.seconds(0.22), midi(note), 0.08), bar * 4 + x * 0.25, 0.16);
        }
        s.put(chord_note(s.seconds(3.9), {kFightTriads[bar][0] - 12, kFightTriads[bar][1] - 12, kFightTriads[bar][2] - 12},
                         0.05, 1.5, 1800.0), bar * 4, 0.18);
    }
    // A call over the riff: the tune of the fight.
    const double kTune[][3] = {{71, 0, 1.5}, {69, 1.5, 0.5}, {67, 2, 2}, {64, 4, 1.5}, {67, 5.5, 0.5},
                               {69, 6, 2},   {71, 8, 1},    {74, 9, 1},   {73, 10, 2}, {71, 12, 3}, {66, 15, 1}};
    for (const auto& n : kTune) s.put(lead_note(s.seconds(n[2] * 0.95), midi(n[0]), 0.6), n[1], 0.3);
    fight_drums(s, 4, true);
    return s.w;
}

Wave fight_intro() {
    Score s(150.0, 8, 8, false);
    // Two bars on E, the bass climbing and a roll into the loop.
    for (int e = 0; e < 16; ++e)
        s.put(bass_note(s.seconds(0.45), midi(40 + (e >= 12 ? (e - 11) * 2 : 0)), 0.2), e * 0.5, 0.55);
    s.put(chord_note(s.seconds(7.8), {52, 59, 64}, 3.0, 0.0, 1200.0), 0, 0.3);
    Wave h = hat(0.025, 7), sn = snare(), k = kick();
    for (int e = 0; e < 16; ++e) s.put(h, e * 0.5, 0.15);
    for (int q = 0; q < 8; ++q) s.put(k, q, 0.7);
    for (int x = 0; x < 8; ++x) s.put(sn, 6.0 + x * 0.25, 0.15 + 0.06 * x);
    fade_ends(s.w, 0.0, 0.005);
    return s.w;
}

// ---- the ground attack: D minor, 128, 3+3+2

const double kStrikeRoots[4] = {38, 38, 34, 36};  // D, D, B flat, C
const double kStrikeTriads[4][3] = {{62, 65, 69}, {62, 65, 69}, {58, 62, 65}, {60, 64, 67}};
const int kPush[6] = {0, 3, 6, 8, 11, 14};  // sixteenths of the bar

Wave strike_loop() {
    Score s(128.0, 8, 16, true);
    Wave k = kick(), sn = snare(), h = hat(0.02, 9), open = hat(0.12, 13);
    for (int bar = 0; bar < 4; ++bar) {
        double b = bar * 4.0;
        for (int p : kPush) {
            double octave = p == 8 || p == 14 ? 12 : 0;
            s.put(bass_note(s.seconds(0.6), midi(kStrikeRoots[bar] + octave), 0.15), b + p * 0.25, 0.6);
        }
        for (int p : {0, 3, 6}) {
            const double* t = kStrikeTriads[bar];
            s.put(chord_note(s.seconds(0.3), {t[0], t[1], t[2], t[0] + 12}, 0.005, 0.12, 3000.0), b + p * 0.25, 0.3);
        }
        s.put(k, b, 0.9);
        s.put(k, b + 1.5, 0.8);
        s.put(k, b + 2.75, 0.7);
        s.put(sn, b + 1.0, 0.5);
        s.put(sn, b + 3.0, 0.5);
        for (int x = 0; x < 16; ++x) s.put(x % 4 == 2 ? open : h, b + x * 0.25, x % 2 ? 0.08 : 0.14);
    }
    // A low horn answering the stabs in the second half of each bar.
    const double kHorn[][3] = {{57, 2, 1.5}, {60, 6, 1.5}, {58, 10, 1}, {62, 11, 0.75}, {64, 14, 1.75}};
    for (const auto& n : kHorn) s.put(lead_note(s.seconds(n[2]), midi(n[0]), 0.5), n[1], 0.28);
    return s.w;
}

Wave strike_intro() {
    Score s(128.0, 8, 8, false);
    Wave low = tom(90.0, 0.18), high = tom(140.0, 0.14);
    for (int bar = 0; bar < 2; ++bar) {
        for (int p : kPush) {
            s.put(bass_note(s.seconds(0.6), midi(38), 0.15), bar * 4 + p * 0.25, 0.6);
            s.put(low, bar * 4 + p * 0.25, 0.6);
        }
    }
    s.put(chord_note(s.seconds(0.3), {62, 65, 69, 74}, 0.005, 0.12, 3000.0), 0, 0.35);
    s.put(chord_note(s.seconds(3.5), {62, 65, 69}, 2.0, 0.0, 1500.0), 4, 0.3);
    for (int x = 0; x < 4; ++x) s.put(high, 7.0 + x * 0.25, 0.4 + 0.1 * x);
    fade_ends(s.w, 0.0, 0.005);
    return s.w;
}

// ---- the defended base: C minor, 92, a triple march

const double kSiegeRoots[4] = {36, 32, 29, 31};  // C, A flat, F, G
const double kSiegeTriads[4][3] = {{60, 63, 67}, {56, 60, 63}, {53, 56, 60}, {55, 59, 62}};

Wave siege_loop() {
    Score s(92.0, 4, 16, true);
    Wave timp = tom(65.0, 0.35), drum = tom(110.0, 0.12), sn = snare();
    for (int bar = 0; bar < 4; ++bar) {
        double b = bar * 4.0;
        // A drone under the bar and the timpani on the bar's long beats.
        const double* t = kSiegeTriads[bar];
        s.put(chord_note(s.seconds(4.0), {t[0] - 12, t[1] - 12, t[2] - 12}, 0.6, 0.0, 900.0), b, 0.3);
        s.put(bass_note(s.seconds(1.9), midi(kSiegeRoots[bar] - 12), 0.9), b, 0.55);
        s.put(bass_note(s.seconds(1.9), midi(kSiegeRoots[bar] - 12), 0.9), b + 2, 0.45);
        s.put(timp, b, 0.8);
        s.put(timp, b + 2, 0.6);
        // The march: every triplet of the beat, the last one leaning on.
        for (int beat = 0; beat < 4; ++beat)
            for (int x = 0; x < 3; ++x) s.put(drum, b + beat + x / 3.0, x == 2 ? 0.35 : 0.15);
        s.put(sn, b + 3 + 2 / 3.0, 0.3);
        // A low ostinato in triplets: root, fifth, octave.
        for (int x = 0; x < 12; ++x) {
            const int step[3] = {0, 7, 12};
            s.put(pluck(s.seconds(0.3), midi(kSiegeRoots[bar] + 12 + step[x % 3]), 5, 0.12), b + x / 3.0, 0.18);
        }
    }
    // A slow horn line over it all.
    const double kLine[][3] = {{67, 0, 3}, {68, 3, 1}, {67, 4, 2}, {63, 6, 2}, {65, 8, 3},
                               {63, 11, 1}, {62, 12, 3}, {59, 15, 1}};
    for (const auto& n : kLine) s.put(lead_note(s.seconds(n[2] * 0.95), midi(n[0]), 1.2), n[1], 0.22);
    return s.w;
}

Wave siege_intro() {
    Score s(92.0, 4, 4, false);
    // The drone swells on C over a timpani roll that grows to the loop.
    s.put(chord_note(s.seconds(4.0), {48, 55, 60}, 2.5, 0.0, 800.0), 0, 0.35);
    s.put(bass_note(s.seconds(3.9), midi(24), 3.0), 0, 0.5);
    Wave timp = tom(65.0, 0.25);
    for (int x = 0; x < 24; ++x) s.put(timp, x / 6.0, 0.1 + 0.025 * x);
    fade_ends(s.w, 0.0, 0.005);
    return s.w;
}

// ---- the timed run: A, 172, running sixteenths and a clock

const double kRunRoots[4] = {45, 43, 38, 40};  // A, G, D, E
const double kRunTriads[4][3] = {{69, 73, 76}, {67, 71, 74}, {62, 66, 69}, {64, 68, 71}};

Wave run_loop() {
    Score s(172.0, 8, 16, true);
    Wave k = kick(), sn = snare(), h = hat(0.015, 17), clock = tick(1900.0);
    for (int bar = 0; bar < 4; ++bar) {
        double b = bar * 4.0;
        const double* t = kRunTriads[bar];
        for (int beat = 0; beat < 4; ++beat) {
            // The bass on the beat and its octave off the beat.
            s.put(bass_note(s.seconds(0.3), midi(kRunRoots[bar]), 0.1), b + beat, 0.5);
            s.put(bass_note(s.seconds(0.3), midi(kRunRoots[bar] + 12), 0.1), b + beat + 0.5, 0.45);
            s.put(clock, b + beat, 0.3);
            s.put(k, b + beat, beat % 2 ? 0.55 : 0.85);
        }
        s.put(sn, b + 1, 0.45);
        s.put(sn, b + 3, 0.45);
        s.put(sn, b + 3.75, 0.2);
        for (int x = 0; x < 16; ++x) {
            s.put(h, b + x * 0.25, 0.1);
            const int order[4] = {0, 2, 1, 2};
            double note = t[order[x % 4]] + (x % 8 >= 4 ? 12 : 0);
            s.put(pluck(s.seconds(0.2), midi(note), 3, 0.05), b + x * 0.25, 0.14);
        }
    }
    const double kTune[][3] = {{76, 0, 1}, {78, 1, 1}, {81, 2, 2}, {79, 4, 1}, {78, 5, 1}, {74, 6, 2},
                               {74, 8, 1}, {76, 9, 1}, {78, 10, 2}, {80, 12, 1.5}, {83, 13.5, 2.5}};
    for (const auto& n : kTune) s.put(lead_note(s.seconds(n[2] * 0.9), midi(n[0]), 0.4), n[1], 0.25);
    return s.w;
}

Wave run_intro() {
    Score s(172.0, 8, 8, false);
    // The clock alone, then the sixteenths climbing in.
    Wave clock = tick(1900.0), h = hat(0.015, 19);
    for (int beat = 0; beat < 8; ++beat) s.put(clock, beat, 0.35);
    for (int x = 16; x < 32; ++x) {
        s.put(h, x * 0.25, 0.04 + 0.004 * x);
        s.put(pluck(s.seconds(0.2), midi(57 + (x - 16)), 3, 0.05), x * 0.25, 0.1);
    }
    s.put(bass_note(s.seconds(3.9), midi(33), 1.0), 4, 0.4);
    fade_ends(s.w, 0.0, 0.005);
    return s.w;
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

// IMA ADPCM: four bits a sample, a quarter of the plain samples' size, for
// the long music. Blocks of kAdpcmBlock bytes, each opening with its first
// sample and step index.
const int kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int kIndexStep[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

bool write_adpcm(const std::string& name, const Wave& wave) {
    std::vector<int> pcm;
    for (double v : wave) pcm.push_back(int(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)));
    // Whole blocks only: a short last block would be dropped by the reader.
    pcm.resize((pcm.size() + kAdpcmSamples - 1) / kAdpcmSamples * kAdpcmSamples, 0);
    std::vector<unsigned char> body;
    int index = 0;
    for (size_t start = 0; start < pcm.size(); start += kAdpcmSamples) {
        int predicted = pcm[start];
        put16(body, uint32_t(int16_t(predicted)) & 0xffffu);
        body.push_back(uint8_t(index));
        body.push_back(0);
        unsigned char pending = 0;
        for (int k = 1; k < kAdpcmSamples; ++k) {
            int step = kStepTable[index];
            int diff = pcm[start + size_t(k)] - predicted;
            int code = 0;
            if (diff < 0) {
                code = 8;
                diff = -diff;
            }
            int delta = step >> 3;
            if (diff >= step) {
                code |= 4;
                diff -= step;
                delta += step;
            }
            if (diff >= step >> 1) {
                code |= 2;
                diff -= step >> 1;
                delta += step >> 1;
            }
            if (diff >= step >> 2) {
                code |= 1;
                delta += step >> 2;
            }
            predicted = std::clamp(code & 8 ? predicted - delta : predicted + delta, -32768, 32767);
            index = std::clamp(index + kIndexStep[code & 7], 0, 88);
            if (k % 2 == 1) {
                pending = uint8_t(code);
            } else {
                body.push_back(uint8_t(pending | (code << 4)));
            }
        }
    }
    std::vector<unsigned char> out;
    put_text(out, "RIFF");
    put32(out, uint32_t(4 + 28 + 12 + 8 + body.size()));
    put_text(out, "WAVE");
    put_text(out, "fmt ");
    put32(out, 20);
    put16(out, 0x11);  // IMA ADPCM
    put16(out, 1);     // mono
    put32(out, kRate);
    put32(out, uint32_t(std::lround(double(kRate) * kAdpcmBlock / kAdpcmSamples)));
    put16(out, kAdpcmBlock);
    put16(out, 4);
    put16(out, 2);
    put16(out, kAdpcmSamples);
    put_text(out, "fact");
    put32(out, 4);
    put32(out, uint32_t(pcm.size()));
    put_text(out, "data");
    put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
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
    bool compressed = false;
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
        {"gun.wav", gun_burst, 0.6, 22050},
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
        {"fight_intro.wav", fight_intro, 0.6, 22050, true},
        {"fight_loop.wav", fight_loop, 0.6, 22050, true},
        {"strike_intro.wav", strike_intro, 0.6, 22050, true},
        {"strike_loop.wav", strike_loop, 0.6, 22050, true},
        {"siege_intro.wav", siege_intro, 0.6, 22050, true},
        {"siege_loop.wav", siege_loop, 0.6, 22050, true},
        {"run_intro.wav", run_intro, 0.6, 22050, true},
        {"run_loop.wav", run_loop, 0.6, 22050, true},
    };
    int failures = 0;
    for (const Entry& entry : entries) {
        kRate = entry.rate;
        Wave wave = entry.make();
        normalise(wave, entry.peak);
        std::string name = directory + entry.file;
        if (!(entry.compressed ? write_adpcm(name, wave) : write_wav(name, wave))) {
            std::fprintf(stderr, "oz_make_sounds: cannot write %s\n", name.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
