/*
 * Sounds are built by adding waves into one buffer of floats, held by a Track. synthesise() makes
 * a Track as long as the catalogue asks and lets one effect, or song() for music, call the
 * instruments, which write through Track::voice() and add(). finish() then scales the sum to a
 * fixed peak, so the loudness numbers in the instruments count only relative to each other within
 * a sound. Noise and scattered timings come from generators with fixed seeds, so the order of
 * draws is part of the result. writeWav() turns the finished samples into a 16-bit file.
 */
#include "Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

namespace assetgen {
namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
// Peak levels of the finished sounds (1 is full scale): the music under two effects at once
// stays inside full scale.
constexpr float kMusicPeak = 0.3f;
// 0.3 + 2 * 0.35 = 1.0, so raising either peak leaves no room for music under two effects.
constexpr float kEffectPeak = 0.35f;

// Equal temperament from A = 440 Hz at note 69: twelve notes up doubles the frequency, so 81 gives
// 880 and 57 gives 220.
float hz(int midi) {
  return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
}

// A fixed-seed generator, so that every build writes the same sounds.
class Noise {
 public:
  // The seed must not be 0: shifts and exclusive-ors of 0 stay 0, and next() would return -1 for
  // ever.
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  float next() {  // -1..1
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The low 24 bits fit a float exactly: 0 gives -1, 0x800000 gives 0 and 0xffffff falls just
    // short of 1.
    return static_cast<float>(state_ & 0xffffff) / static_cast<float>(0x800000) - 1.0f;
  }
  // Moves -1..1 to 0..1 first, then to lo..hi: a draw of 0 with (0.38, 0.72) gives 0.55.
  float between(float lo, float hi) { return lo + (next() * 0.5f + 0.5f) * (hi - lo); }

 private:
  std::uint32_t state_;
};

class Track {
 public:
  // The length is fixed here, rounded to whole samples. A looping track needs at least one sample,
  // because add() takes remainders by the length.
  Track(float seconds, bool loop)
      : samples_(static_cast<std::size_t>(std::lround(seconds * kSampleRate)), 0.0f), loop_(loop) {}

  void add(long index, float v) {
    const long n = static_cast<long>(samples_.size());
    if (loop_) {
      // C++ remainders keep the sign of the dividend, hence the second step: with n = 100, index
      // 105 lands on 5, and -3 becomes -3 + 100 = 97.
      samples_[static_cast<std::size_t>(((index % n) + n) % n)] += v;
    } else if (index >= 0 && index < n) {
      // A one-shot sound drops what falls outside it, so a tail longer than the track is cut.
      samples_[static_cast<std::size_t>(index)] += v;
    }
  }
  // Adds wave(t) * envelope(t) for t in [0, length) seconds from `start`.
  template <class Wave>
  void voice(float start, float length, Wave&& wave) {
    const long first = std::lround(start * kSampleRate);
    const long count = std::lround(length * kSampleRate);
    // `wave` is called once per sample in rising order, even where add() drops the value; hiss()
    // and sweep() carry state from call to call and depend on this. Time restarts at 0 for each
    // voice.
    for (long i = 0; i < count; ++i) add(first + i, wave(static_cast<float>(i) / kSampleRate));
  }
  // Taken from the rounded sample count rather than the requested length, so the beats song()
  // derives from it fill the loop to its seam.
  float seconds() const { return static_cast<float>(samples_.size()) / kSampleRate; }

  std::vector<float> finish(float peak) {
    float top = 0.0f;
    for (float s : samples_) top = std::max(top, std::fabs(s));
    // A silent track gets gain 0 instead of a division by zero.
    const float gain = top > 0.0f ? peak / top : 0.0f;
    for (float& s : samples_) s *= gain;
    // A loop must not fade, or the level would dip at each seam.
    if (!loop_) {
      // A short fade at the end, so the last sample is silent.
      const std::size_t fade = std::min<std::size_t>(samples_.size(), kSampleRate / 200);
      // 22050 / 200 is 110 samples, about 5 ms. Counting back from the end, i = 0 silences the
      // last sample and i = 55 leaves half the level.
      for (std::size_t i = 0; i < fade; ++i)
        samples_[samples_.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
    // A member is not moved implicitly on return; without the move the buffer would be copied. The
    // track is spent afterwards.
    return std::move(samples_);
  }

 private:
  std::vector<float> samples_;
  bool loop_;
};

// Rises in a straight line from 0 to 1 over `a` seconds, so a note does not start with a jump; an
// `a` of 0 means full level at once.
float attack(float t, float a) {
  return a > 0.0f ? std::min(1.0f, t / a) : 1.0f;
}

// ---- instruments ----------------------------------------------------------------------

void pluck(Track& tr, float start, float f, float amp, float decay) {
  // After six decay times the envelope is down to exp(-6), about 0.0025, so stopping there leaves
  // no audible step.
  tr.voice(start, decay * 6.0f, [=](float t) {
    const float e = attack(t, 0.003f) * std::exp(-t / decay);
    // The overtones carry their own decay on top of the shared one: the second falls as exp(-3t /
    // decay), three times as fast as the fundamental, so the tone mellows as it rings.
    return amp * e *
           (std::sin(kTau * f * t) +
            0.45f * std::sin(2 * kTau * f * t) * std::exp(-t / (decay * 0.5f)) +
            0.2f * std::sin(3 * kTau * f * t) * std::exp(-t / (decay * 0.3f)));
  });
}

// The partials at 2.76 and 5.4 times the pitch are not whole multiples, which gives the metallic
// ring. Here `e` is only the attack; each partial has its own decay, the highest being the
// shortest.
void bell(Track& tr, float start, float f, float amp, float decay) {
  tr.voice(start, decay * 6.0f, [=](float t) {
    const float e = attack(t, 0.002f);
    return amp * e *
           (std::sin(kTau * f * t) * std::exp(-t / decay) +
            0.5f * std::sin(kTau * 2.76f * f * t) * std::exp(-t / (decay * 0.4f)) +
            0.25f * std::sin(kTau * 5.4f * f * t) * std::exp(-t / (decay * 0.2f)));
  });
}

// Two sines 0.3% below and above the pitch beat against each other, three times a second at 500
// Hz. The level holds until `length`, then dies away in the extra 0.3 s.
void pad(Track& tr, float start, float length, float f, float amp) {
  tr.voice(start, length + 0.3f, [=](float t) {
    const float e = attack(t, 0.12f) * (t > length ? std::exp(-(t - length) / 0.08f) : 1.0f);
    return amp * e *
           (0.5f * std::sin(kTau * f * 0.997f * t) + 0.5f * std::sin(kTau * f * 1.003f * t) +
            0.2f * std::sin(2 * kTau * f * t));
  });
}

// The decay follows the note length: at t = length the level is exp(-1 / 1.5), about half,
// whatever the tempo. The last 0.05 s is a quick release.
void bass(Track& tr, float start, float length, float f, float amp) {
  tr.voice(start, length + 0.05f, [=](float t) {
    const float e = attack(t, 0.005f) * std::exp(-t / (length * 1.5f)) *
                    (t > length ? std::exp(-(t - length) / 0.015f) : 1.0f);
    return amp * e *
           (std::sin(kTau * f * t) + 0.3f * std::sin(3 * kTau * f * t) +
            0.15f * std::sin(2 * kTau * f * t));
  });
}

void thump(Track& tr, float start, float amp, float from = 150.0f, float to = 48.0f) {
  // The pitch falls from `from` to `to`; the phase is the integral of that fall.
  constexpr float kFall = 0.03f;
  tr.voice(start, 0.18f, [=](float t) {
    // Using sin(kTau * f(t) * t) with a falling f would bend the pitch too far. With the defaults
    // the pitch at 0.03 s is 48 + 102 * 0.37, about 86 Hz.
    const float phase = kTau * (to * t + (from - to) * kFall * (1.0f - std::exp(-t / kFall)));
    return amp * std::exp(-t / 0.05f) * std::sin(phase);
  });
}

// Noise through a one-pole low-pass; `smooth` near 0 is bright, near 1 dull.
void hiss(Track& tr, float start, float length, float amp, float decay, float smooth,
          std::uint32_t seed) {
  Noise n(seed);
  float low = 0.0f;
  tr.voice(start, length, [&](float t) {
    // `low` carries over between samples: at smooth = 0.96 each one keeps 96% of the last and
    // takes 4% of new noise.
    low = smooth * low + (1.0f - smooth) * n.next();
    return amp * attack(t, 0.001f) * std::exp(-t / decay) * low;
  });
}

void sweep(Track& tr, float start, float length, float from, float to, float amp) {
  float phase = 0.0f;
  tr.voice(start, length, [&](float t) {
    const float f = from + (to - from) * (t / length);
    // The phase is summed sample by sample because the frequency moves; 900 to 2400 Hz passes 1650
    // halfway.
    phase += kTau * f / kSampleRate;
    const float e = attack(t, 0.02f) * std::min(1.0f, (length - t) / 0.04f);
    return amp * e * std::sin(phase + 0.3f * std::sin(kTau * 18.0f * t));
  });
}

// ---- effects --------------------------------------------------------------------------

void click(Track& tr) {
  // A 6 ms burst of noise gives the snap, two very short plucks an octave apart the body.
  hiss(tr, 0, 0.006f, 0.5f, 0.002f, 0.2f, 7);
  pluck(tr, 0, 1568, 0.6f, 0.012f);
  pluck(tr, 0, 784, 0.3f, 0.02f);
}

void blip(Track& tr) {
  // The second note is a fifth higher and enters while the first still rings.
  pluck(tr, 0.00f, hz(79), 0.6f, 0.035f);
  pluck(tr, 0.07f, hz(86), 0.6f, 0.045f);
}

void ding(Track& tr) {
  bell(tr, 0.00f, hz(84), 0.6f, 0.14f);
  bell(tr, 0.05f, hz(91), 0.45f, 0.14f);
}

void whirr(Track& tr) {
  // Five reels start a few frames apart and come to rest one by one, the
  // ratchet of each ticking until it stops with a thump.
  constexpr std::array<int, 5> kStart = {0, 3, 6, 9, 14};  // frames at 60 per second
  // The same frames as kStart: the first reel rests at 111 / 60 = 1.85 s, the last at 2.95 s, and
  // the sound must last beyond that for its thump to be heard.
  constexpr std::array<int, 5> kRest = {111, 127, 153, 168, 177};
  Noise jitter(11);
  for (std::size_t r = 0; r < kRest.size(); ++r) {
    const float from = static_cast<float>(kStart[r]) / 60.0f + 0.08f;
    const float to = static_cast<float>(kRest[r]) / 60.0f;
    const float rate = 19.0f + 2.5f * static_cast<float>(r);
    // The fastest reel ticks 29 times a second, so even with the jitter a step is at least 30 ms
    // and the loop ends. All reels draw from one generator: changing the ticks of one shifts those
    // of the later reels.
    for (float t = from; t < to - 0.05f; t += 1.0f / rate + jitter.between(-0.004f, 0.004f)) {
      // Full level until 0.5 s before rest, half at 0.25 s, and never below 0.35.
      const float slow = std::clamp((to - t) / 0.5f, 0.35f, 1.0f);  // quieter as it brakes
      // One seed per reel: its ticks share the same grain, which differs from the other reels'.
      hiss(tr, t, 0.012f, 0.18f * slow, 0.003f, 0.5f, static_cast<std::uint32_t>(100 + r));
      pluck(tr, t, 620.0f + 70.0f * static_cast<float>(r), 0.10f * slow, 0.006f);
    }
    // A decay of 10 s over less than 3 s keeps the rumble nearly level until the reel stops.
    hiss(tr, from, to - from, 0.05f, 10.0f, 0.96f, static_cast<std::uint32_t>(200 + r));  // rumble
    thump(tr, to, 0.55f, 170.0f, 60.0f);
    pluck(tr, to, 330.0f, 0.25f, 0.03f);
  }
}

void jingle(Track& tr) {
  constexpr std::array<int, 4> kNotes = {84, 88, 91, 96};
  for (std::size_t i = 0; i < kNotes.size(); ++i)
    bell(tr, 0.09f * static_cast<float>(i), hz(kNotes[i]), 0.5f, 0.22f);
  // The chord enters at 4 * 0.09 = 0.36 s, where a fifth note of the run would fall.
  for (int n : {72, 76, 79}) pad(tr, 0.36f, 0.25f, hz(n), 0.12f);
}

void fanfare(Track& tr) {
  constexpr std::array<int, 8> kRun = {72, 76, 79, 84, 88, 91, 96, 100};
  for (std::size_t i = 0; i < kRun.size(); ++i)
    pluck(tr, 0.06f * static_cast<float>(i), hz(kRun[i]), 0.45f, 0.08f);
  thump(tr, 0.0f, 0.5f);
  // The run's last note starts at 0.42 s; thump, bells and pads then land together at 0.5 s.
  thump(tr, 0.5f, 0.6f);
  for (int n : {72, 76, 79, 84}) bell(tr, 0.5f, hz(n), 0.3f, 0.45f);
  for (int n : {60, 67}) pad(tr, 0.5f, 0.8f, hz(n), 0.15f);
  Noise pick(23);
  constexpr std::array<int, 5> kSparkle = {96, 98, 100, 103, 105};
  for (int i = 0; i < 12; ++i) {
    // The cast cuts 0..5 down to an index 0..4; the clamp holds a draw that rounds up to 5 inside
    // the table.
    const auto note =
        static_cast<std::size_t>(std::clamp(static_cast<int>(pick.between(0, 5)), 0, 4));
    bell(tr, 0.6f + 0.085f * static_cast<float>(i), hz(kSparkle[note]), 0.22f, 0.09f);
  }
}

void firework(Track& tr) {
  sweep(tr, 0.0f, 0.30f, 900.0f, 2400.0f, 0.18f);
  // The burst follows just after the 0.30 s rising whistle ends, and the crackles scatter behind
  // it.
  hiss(tr, 0.31f, 0.35f, 0.9f, 0.07f, 0.55f, 31);
  thump(tr, 0.31f, 0.6f, 120.0f, 40.0f);
  Noise when(37);
  for (int i = 0; i < 22; ++i) {
    const float t = when.between(0.38f, 0.72f);
    // A separate seed for each crackle keeps them from being copies of one another.
    hiss(tr, t, 0.008f, 0.35f * when.between(0.4f, 1.0f), 0.002f, 0.1f,
         static_cast<std::uint32_t>(40 + i));
  }
}

void shimmer(Track& tr) {
  sweep(tr, 0.0f, 0.16f, 190.0f, 130.0f, 0.25f);  // the creak of the lid
  hiss(tr, 0.0f, 0.16f, 0.12f, 0.1f, 0.9f, 41);
  constexpr std::array<int, 8> kUp = {79, 81, 84, 86, 88, 91, 93, 96};
  for (std::size_t i = 0; i < kUp.size(); ++i)
    bell(tr, 0.12f + 0.045f * static_cast<float>(i), hz(kUp[i]), 0.32f, 0.09f);
}

void coinRain(Track& tr) {
  Noise pick(53);
  for (int i = 0; i < 16; ++i) {
    // The delay of up to 20 ms is less than the 65 ms spacing, so coins keep their order with gaps
    // of 45 to 85 ms.
    const float t = 0.065f * static_cast<float>(i) + pick.between(0.0f, 0.02f);
    bell(tr, t, pick.between(2000.0f, 3400.0f), pick.between(0.3f, 0.5f), 0.07f);
  }
}

// ---- music loops ------------------------------------------------------------------------

// A chord progression of four bars, a beat-pattern melody over its chord
// tones, and light percussion. The loop is `beats` long.
struct Song {
  std::array<std::array<int, 3>, 4> chords;  // MIDI notes, root first
  // Restarts with every bar, so a bar of three beats uses only the first six entries.
  std::array<int, 8> melody;  // chord-tone index per eighth note (-1 rest, 3 = octave)
  int beatsPerBar;
  bool drums;
  bool drivingBass;
  float leadDecay;
  bool bells;
};

void song(Track& tr, const Song& s) {
  const int bars = 4;
  // No tempo is stored: the track length sets it. Four bars of four beats in 8 s make a beat of
  // 0.5 s.
  const float beat = tr.seconds() / static_cast<float>(bars * s.beatsPerBar);
  for (int bar = 0; bar < bars; ++bar) {
    const auto& chord = s.chords[static_cast<std::size_t>(bar)];
    const float at = static_cast<float>(bar * s.beatsPerBar) * beat;
    const float barLength = static_cast<float>(s.beatsPerBar) * beat;
    // The release runs about 0.25 s into the next bar, and from the last bar round to the first.
    for (int n : chord) pad(tr, at, barLength - 0.05f, hz(n), 0.06f);
    // Bass: the root on every beat, or on the eighths when driving.
    const int steps = s.drivingBass ? s.beatsPerBar * 2 : s.beatsPerBar;
    for (int i = 0; i < steps; ++i) {
      const float step = barLength / static_cast<float>(steps);
      // Two octaves below the chord's root; when driving, each fourth eighth jumps a fifth. Root
      // 57 gives 33, 33, 33, 40.
      const int note = chord[0] - 24 + ((s.drivingBass && i % 4 == 3) ? 7 : 0);
      bass(tr, at + step * static_cast<float>(i), step * 0.8f, hz(note), 0.22f);
    }
    // Lead: eighth notes over the chord tones, an octave up.
    for (int i = 0; i < s.beatsPerBar * 2; ++i) {
      const int pick = s.melody[static_cast<std::size_t>(i % 8)];
      if (pick < 0) continue;
      // A pick of 3 must be handled before indexing, as a chord has only three notes. For {57, 60,
      // 64}, 3 gives 57 + 12 + 12 = 81 and 1 gives 72.
      const int note = (pick == 3 ? chord[0] + 12 : chord[static_cast<std::size_t>(pick)]) + 12;
      const float t = at + beat * 0.5f * static_cast<float>(i);
      if (s.bells) {
        bell(tr, t, hz(note), 0.16f, s.leadDecay);
      } else {
        pluck(tr, t, hz(note), 0.18f, s.leadDecay);
      }
    }
    if (s.drums) {
      for (int b = 0; b < s.beatsPerBar; ++b) {
        const float t = at + beat * static_cast<float>(b);
        // Thumps fall on beats 0 and 2, longer noise hits on 1 and 3, and a short bright tick
        // halfway through each beat. The seeds are built from bar and beat, so no two hits share
        // their noise.
        if (b % 2 == 0) thump(tr, t, 0.35f);
        if (b % 2 == 1)
          hiss(tr, t, 0.12f, 0.12f, 0.05f, 0.35f, static_cast<std::uint32_t>(300 + bar * 8 + b));
        hiss(tr, t + beat * 0.5f, 0.03f, 0.05f, 0.01f, 0.05f,
             static_cast<std::uint32_t>(400 + bar * 8 + b));
      }
    }
  }
}

}  // namespace

std::vector<float> synthesise(const Sound& sound) {
  // Relies on the order of the enum: loops stand from LobbyLoop on. An effect placed after it
  // would wrap its tail, lose its end fade and get the music's peak.
  const bool loop = sound.voice >= Voice::LobbyLoop;
  Track tr(sound.seconds, loop);
  switch (sound.voice) {
    case Voice::Click:
      click(tr);
      break;
    case Voice::Blip:
      blip(tr);
      break;
    case Voice::Ding:
      ding(tr);
      break;
    case Voice::Whirr:
      whirr(tr);
      break;
    case Voice::Jingle:
      jingle(tr);
      break;
    case Voice::Fanfare:
      fanfare(tr);
      break;
    case Voice::Firework:
      firework(tr);
      break;
    case Voice::Shimmer:
      shimmer(tr);
      break;
    case Voice::CoinRain:
      coinRain(tr);
      break;
    case Voice::LobbyLoop:  // easy-going C major
      song(tr, Song{{{{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}},
                    {0, 1, 2, 1, 3, 2, 1, -1},
                    4,
                    true,
                    false,
                    0.18f,
                    false});
      break;
    case Voice::BattleLoop:  // driving A minor
      song(tr, Song{{{{57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62}}},
                    {0, 2, 1, 2, 3, 2, 0, 2},
                    4,
                    true,
                    true,
                    0.09f,
                    false});
      break;
    case Voice::CardsLoop:  // playful D minor, plucked
      song(tr, Song{{{{62, 65, 69}, {58, 62, 65}, {60, 64, 67}, {57, 61, 64}}},
                    {0, -1, 2, 1, -1, 3, 2, -1},
                    4,
                    false,
                    true,
                    0.07f,
                    false});
      break;
    case Voice::TreasureLoop:  // mysterious E minor, bells in threes
      song(tr, Song{{{{64, 67, 71}, {60, 64, 67}, {57, 60, 64}, {59, 63, 66}}},
                    {0, 1, 2, 3, 2, 1, 0, 2},
                    3,
                    false,
                    false,
                    0.3f,
                    true});
      break;
  }
  // Peaks with headroom: the mixer adds the music and the effects that overlap (a win's jingle,
  // its star bursts, a click), and their sum must stay inside full scale.
  return tr.finish(loop ? kMusicPeak : kEffectPeak);
}

bool writeWav(const std::string& path, const std::vector<float>& samples) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
    return false;
  }
  // Writes the lowest byte first whatever the machine's own order, as RIFF demands.
  auto u32 = [&](std::uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [&](std::uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  // The size counts what follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data
  // header, then the samples.
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kSampleRate);
  // Bytes per second, 22050 * 2 = 44100; next come the bytes per sample frame and the bits per
  // sample.
  u32(kSampleRate * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(dataBytes);
  for (float s : samples) {
    // Scaling by 32767 keeps both ends in range: 1 gives 32767 and -1 gives -32767. The clamp
    // guards the conversion against larger input.
    const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    u16(static_cast<std::uint16_t>(v));
  }
  // The error flag sticks, so one look covers all the writes above; it has to be read before the
  // file is closed.
  const bool ok = std::ferror(f) == 0;
  // fclose() writes out what is still buffered and can fail itself. It stands first so that the
  // file is closed even after an error.
  return std::fclose(f) == 0 && ok;
}

}  // namespace assetgen
