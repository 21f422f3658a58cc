/*
 * Renders the song into a stereo buffer, layer by layer: drums, bass, harmony, melody and the
 * accents on the chart's notes. Each layer walks the bars, or a list of notes, turns bar and step
 * into seconds with at(), and adds synthesized sounds to a shared Mixer, while a shared Kit keeps
 * sounds that come back. sectionOf and chordOf decide what a bar plays, so the layers agree on
 * form and harmony. The layers only add to the mix; finish() must come after them all, followed by
 * the fade and then the scaling to the peak.
 */
#include "song.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <stdexcept>

#include "songs/built_in_chart.h"
#include "synth.h"

namespace song {

namespace {

// Start positions are counted with sampleRate while the sounds are made at synth::rate; if the two
// differed, pitch and length would no longer fit the grid.
static_assert(sampleRate == synth::rate);

// Musical time on the chart's grid: the same rule places the notes of the chart.
double at(int bar, double step) { return noteTime(bar, 0) + (step / 4.0) * beatLength; }
// Length in seconds of n sixteenth steps, four to a beat: steps(3) is three quarters of a beat.
double steps(double n) { return n / 4.0 * beatLength; }

enum class Chord { Em, C, G, D, Am, B7 };

// Notes are numbered in semitones, and a multiple of 12 is a C: 52, 59, 64, 67 is E, B, E, G.
struct ChordNotes {
  int bass;                  // root, low
  std::array<int, 4> strum;  // a guitar-like voicing
  std::array<int, 3> pad;
};

ChordNotes notesOf(Chord chord) {
  switch (chord) {
    case Chord::Em:
      return {40, {52, 59, 64, 67}, {55, 59, 64}};
    case Chord::C:
      return {36, {48, 55, 60, 64}, {55, 60, 64}};
    case Chord::G:
      return {43, {55, 59, 62, 67}, {55, 59, 62}};
    case Chord::D:
      return {38, {50, 57, 62, 66}, {54, 57, 62}};
    case Chord::Am:
      return {45, {57, 60, 64, 69}, {57, 60, 64}};
    // The pad leaves out the root B, which the bass and the strum supply.
    case Chord::B7:
      return {47, {54, 59, 63, 69}, {54, 57, 63}};
  }
  // Reached only by a value outside the enumerators; it gives the same notes as Em.
  return {40, {52, 59, 64, 67}, {55, 59, 64}};
}

enum class Section { Intro, A, B, C, D, Ending };

// Sections follow the chart: an intro of four bars, then a new pattern every
// sixteen bars, the last reaching the final chord on bar 59.
Section sectionOf(int bar) {
  // The tests run in ascending order, so each needs only an upper bound: A is bars 4 to 15, B 16
  // to 31, C 32 to 47, D 48 to 55, and Ending is everything from 56.
  if (bar < 4) {
    return Section::Intro;
  }
  if (bar < 16) {
    return Section::A;
  }
  if (bar < 32) {
    return Section::B;
  }
  if (bar < 48) {
    return Section::C;
  }
  if (bar < 56) {
    return Section::D;
  }
  return Section::Ending;
}

// The patterns are indexed by the absolute bar modulo 4, which works because every section begins
// on a multiple of 4. Bar 18 is in B, 18 % 4 is 2, so it takes the third chord of lift, C.
Chord chordOf(int bar) {
  constexpr std::array<Chord, 4> verse{Chord::Em, Chord::C, Chord::G, Chord::D};
  constexpr std::array<Chord, 4> lift{Chord::Am, Chord::Em, Chord::C, Chord::D};
  constexpr std::array<Chord, 4> groove{Chord::C, Chord::D, Chord::Em, Chord::Em};
  const auto in = [](const std::array<Chord, 4>& p, int b) { return p[static_cast<std::size_t>(b % 4)]; };
  // Must come before the switch, where bar 31 would get the D that ends the lift pattern.
  if (bar == 31) {
    return Chord::B7;
  }
  switch (sectionOf(bar)) {
    case Section::Intro:
    case Section::A:
    case Section::D:
      return in(verse, bar);
    case Section::B:
      return in(lift, bar);
    case Section::C:
      return in(groove, bar);
    case Section::Ending:
      // The ending has no repeating pattern; its chords are picked bar by bar below.
      break;
  }
  switch (bar) {
    case 56:
      return Chord::C;
    case 57:
      return Chord::D;
    case 58:
      return Chord::B7;
    default:
      return Chord::Em;
  }
}

// A step may run past 15 into later bars: in a phrase that starts at bar 4, step 22 is step 6 of
// bar 5.
struct Tone {
  int step;  // from the phrase's first bar, 16 a bar
  int length;
  int note;
};
using Phrase = std::vector<Tone>;

// Tunes of four bars each.
const Phrase verseTune = {{0, 4, 71},  {4, 2, 74},  {6, 2, 76},  {8, 4, 79},  {12, 4, 76}, {16, 6, 76},
                          {22, 2, 74}, {24, 4, 72}, {28, 4, 71}, {32, 4, 74}, {36, 2, 71}, {38, 2, 74},
                          {40, 4, 79}, {44, 4, 78}, {48, 6, 81}, {54, 2, 78}, {56, 8, 74}};
// Opens with the same four tones as verseTune but closes on 71 instead of 74.
const Phrase verseAnswer = {{0, 4, 71},  {4, 2, 74},  {6, 2, 76},  {8, 4, 79},  {12, 4, 81}, {16, 6, 79},
                            {22, 2, 76}, {24, 4, 72}, {28, 4, 76}, {32, 4, 74}, {36, 2, 71}, {38, 2, 74},
                            {40, 4, 79}, {44, 4, 78}, {48, 4, 78}, {52, 4, 76}, {56, 8, 71}};
const Phrase liftTune = {{0, 2, 76},  {2, 2, 74},  {4, 4, 72},  {8, 2, 69},  {10, 2, 72}, {12, 4, 76}, {16, 4, 79},
                         {20, 4, 76}, {24, 2, 71}, {26, 2, 74}, {28, 4, 76}, {32, 2, 72}, {34, 2, 74}, {36, 4, 76},
                         {40, 4, 79}, {44, 2, 81}, {46, 2, 79}, {48, 4, 78}, {52, 4, 74}, {56, 4, 78}, {60, 4, 81}};
const Phrase liftAnswer = {{0, 2, 76},  {2, 2, 74},  {4, 4, 72},  {8, 2, 69},  {10, 2, 72}, {12, 4, 76}, {16, 4, 79},
                           {20, 4, 83}, {24, 2, 81}, {26, 2, 79}, {28, 4, 76}, {32, 2, 72}, {34, 2, 74}, {36, 4, 76},
                           {40, 4, 79}, {44, 2, 81}, {46, 2, 83}, {48, 8, 78}, {56, 8, 75}};
const Phrase grooveTune = {{0, 3, 76},  {3, 3, 79},  {6, 4, 76},  {12, 4, 72}, {16, 3, 74}, {19, 3, 78}, {22, 4, 81},
                           {28, 4, 78}, {32, 6, 79}, {38, 2, 78}, {40, 4, 76}, {44, 4, 71}, {48, 12, 76}};
const Phrase grooveAnswer = {{0, 3, 72},  {3, 3, 76},  {6, 4, 79},  {12, 4, 76}, {16, 3, 78}, {19, 3, 81}, {22, 4, 83},
                             {28, 4, 81}, {32, 6, 79}, {38, 2, 81}, {40, 4, 83}, {44, 4, 79}, {48, 12, 76}};
// The last tone starts on the fourth bar and lasts 24 steps, so it rings beyond the phrase's 64
// steps.
const Phrase ending = {{0, 4, 76},  {4, 4, 79},  {8, 4, 76},  {12, 4, 72},  {16, 6, 74},
                       {22, 6, 78}, {28, 2, 81}, {30, 2, 83}, {32, 16, 78}, {48, 24, 76}};

// A diatonic third below in E minor, for the second voice of the last verse.
int thirdBelow(int note) {
  // Going five places up a scale of seven, modulo 7, is the same as going two down. For 79, pc is
  // 7 at index 2, the lower degree is scale[0] = 4, and the result is 79 - 3 = 76. Adding 12 keeps
  // the difference positive where the third crosses a C: 72 has pc 0, lower is 9, and 72 - 3 gives
  // 69.
  static const std::array<int, 7> scale{4, 6, 7, 9, 11, 0, 2};  // E F# G A B C D
  const int pc = note % 12;
  for (std::size_t i = 0; i < scale.size(); ++i) {
    if (scale[i] == pc) {
      const int lower = scale[(i + 5) % 7];
      int result = note - ((pc - lower + 12) % 12);
      return result;
    }
  }
  // A note outside the scale, such as 75, simply drops three semitones.
  return note - 3;
}

// Sums all sounds into two buses of equal length: main_ holds everything as played, echo_ a second
// copy of only what should echo. finish() joins them.
class Mixer {
 public:
  Mixer() : main_(frames()), echo_(frames()) {}

  static std::size_t frames() { return static_cast<std::size_t>(lengthSeconds * sampleRate); }

  void play(const std::vector<float>& sound, double seconds, double gain, double pan) {
    main_.add(sound, startSample(seconds), gain, pan);
  }
  void playWet(const std::vector<float>& sound, double seconds, double gain, double pan) {
    main_.add(sound, startSample(seconds), gain, pan);
    echo_.add(sound, startSample(seconds), gain, pan);
  }

  // A dotted-eighth ping-pong echo on what was sent to it.
  Stereo finish() {
    const auto delay = static_cast<std::size_t>(std::lround(steps(3) * sampleRate));
    // Runs forward in place, so each sample reads feedback that is already included and the
    // repeats go on, each at 0.35 of the one before and on the other side. echo_ is altered by
    // this, so finish() is to be called once.
    for (std::size_t i = delay; i < frames(); ++i) {
      echo_.left[i] += 0.35F * echo_.right[i - delay];
      echo_.right[i] += 0.35F * echo_.left[i - delay];
    }
    Stereo out{main_.left, main_.right};
    // Only the delayed signal is added, since the direct sound is already in main_. A sound of
    // level 1 on the left comes back on the right at 0.28, then on the left at 0.28 * 0.35 =
    // 0.098.
    for (std::size_t i = delay; i < frames(); ++i) {
      out.left[i] += 0.28F * echo_.right[i - delay];
      out.right[i] += 0.28F * echo_.left[i - delay];
    }
    return out;
  }

 private:
  synth::Bus main_;
  synth::Bus echo_;
};

// Sounds are cached: the same drum hit is rendered once.
class Kit {
 public:
  // make runs only when the key is new, so a key has to cover everything that changes the sound.
  // The callers keep to separate ranges: below 1000 for drums, then from 1000 for bass, 5000 for
  // pads and 20000 for leads. The returned reference stays valid while more sounds are added,
  // because std::map does not move its elements.
  const std::vector<float>& get(int key, auto make) {
    auto it = cache_.find(key);
    if (it == cache_.end()) {
      it = cache_.emplace(key, make()).first;
    }
    return it->second;
  }

 private:
  std::map<int, std::vector<float>> cache_;
};

void addDrums(Mixer& mix, Kit& kit) {
  const auto& kick = kit.get(1, [] { return synth::kick(); });
  const auto& crash = kit.get(2, [] { return synth::crash(); });
  auto snare = [&](int variant) -> const std::vector<float>& {
    return kit.get(100 + variant, [variant] { return synth::snare(300 + static_cast<std::uint64_t>(variant)); });
  };
  // The 50 keeps open hats apart from closed ones of the same variant; variants must stay below
  // 50.
  auto hat = [&](int variant, bool open) -> const std::vector<float>& {
    return kit.get(200 + variant + (open ? 50 : 0),
                   [variant, open] { return synth::hat(500 + static_cast<std::uint64_t>(variant), open); });
  };
  auto shaker = [&](int variant) -> const std::vector<float>& {
    return kit.get(400 + variant, [variant] { return synth::shaker(700 + static_cast<std::uint64_t>(variant)); });
  };

  for (int bar = 0; bar <= 59; ++bar) {
    const Section s = sectionOf(bar);
    const bool sectionStart = bar == 4 || bar == 16 || bar == 32 || bar == 48;
    const bool sectionEnd = bar == 15 || bar == 31 || bar == 47;
    if (sectionStart || bar == 59) {
      mix.play(crash, at(bar, 0), bar == 59 ? 0.55 : 0.4, 0.3);
    }
    // The final bar has just the crash and one kick, and leaves the loop before any pattern is
    // chosen.
    if (bar == 59) {
      mix.play(kick, at(bar, 0), 0.9, 0);
      break;
    }
    std::vector<int> kicks;
    std::vector<int> snares;
    std::vector<int> hats;
    std::vector<int> openHats;
    std::vector<int> shakes;
    switch (s) {
      case Section::Intro:
        if (bar >= 1) {
          shakes = {0, 2, 4, 6, 8, 10, 12, 14};
        }
        if (bar == 2) {
          kicks = {0, 8};
        }
        if (bar == 3) {
          kicks = {0, 8, 10};
          snares = {12, 13, 14, 15};
        }
        break;
      case Section::A:
        kicks = (bar % 4 == 3) ? std::vector<int>{0, 8, 10} : std::vector<int>{0, 8};
        snares = {4, 12};
        hats = {0, 2, 4, 6, 8, 10, 12};
        // The open hat takes the place of the closed one, so step 14 is missing from hats.
        openHats = {14};
        break;
      case Section::B:
        kicks = {0, 6, 8};
        snares = {4, 12};
        hats = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        shakes = {4, 12};
        break;
      case Section::C:
        kicks = {0, 7, 10};
        snares = {4, 12, 14};
        hats = {0, 2, 4, 8, 10, 12, 14};
        openHats = {6};
        shakes = {1, 3, 5, 7, 9, 11, 13, 15};
        break;
      case Section::D:
        kicks = {0, 4, 8, 12};
        snares = {4, 12};
        hats = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15};
        openHats = {14};
        break;
      case Section::Ending:
        if (bar == 56) {
          kicks = {0, 4, 8, 12};
          snares = {4, 12};
          hats = {0, 2, 4, 6, 8, 10, 12, 14};
        } else if (bar == 57) {
          kicks = {0, 6, 12, 14};
          // A roll in eighths that doubles to sixteenths from step 8; its levels rise further
          // down.
          snares = {0, 2, 4, 6, 8, 9, 10, 11, 12, 13, 14, 15};
        } else {
          kicks = {0};
          hats = {0, 4, 8, 12};
        }
        break;
    }
    // Replaces the section's own snares with a fill; kicks and hats stay as they were.
    if (sectionEnd) {
      snares = {4, 8, 10, 12, 13, 14, 15};
    }
    for (const int k : kicks) {
      mix.play(kick, at(bar, k), 0.95, 0);
    }
    for (const int k : snares) {
      // Quiet hits: the extra snare in C, the intro's roll and the fills, where only the hit on
      // step 4 keeps full level.
      const bool ghost = (s == Section::C && k == 14) || bar == 57 || (sectionEnd && k > 4) || (s == Section::Intro);
      // Bar 57 swells from 0.25 on step 0 to 0.6 on step 15. Elsewhere the level depends on ghost
      // alone.
      const double rise = (bar == 57) ? 0.25 + 0.35 * k / 15.0 : (ghost ? 0.28 : 0.55);
      mix.play(snare(k % 4), at(bar, k), rise, -0.05);
    }
    for (const int k : hats) {
      // Accents by position: loudest on the beat, softer on the eighths between, softest on the
      // other sixteenths.
      const double level = (k % 4 == 0) ? 0.2 : (k % 2 == 0 ? 0.15 : 0.09);
      mix.play(hat(k % 3, false), at(bar, k), level, 0.35);
    }
    for (const int k : openHats) {
      mix.play(hat(0, true), at(bar, k), 0.12, 0.35);
    }
    for (const int k : shakes) {
      mix.play(shaker(k % 5), at(bar, k), 0.16, -0.4);
    }
  }
}

void addBass(Mixer& mix, Kit& kit) {
  struct Hit {
    int step;
    int length;
    int interval;
  };
  // The bass stays out of the first two bars.
  for (int bar = 2; bar <= 59; ++bar) {
    const int root = notesOf(chordOf(bar)).bass;
    std::vector<Hit> line;
    switch (sectionOf(bar)) {
      case Section::Intro:
        line = {{0, 14, 0}};
        break;
      case Section::A:
      case Section::D:
        line = {{0, 2, 0}, {2, 2, 0}, {4, 2, 12}, {6, 2, 0}, {8, 2, 0}, {10, 2, 0}, {12, 2, 12}, {14, 2, 7}};
        break;
      case Section::B:
        line = {{0, 3, 0}, {3, 3, 0}, {6, 2, 12}, {8, 3, 0}, {11, 3, 7}, {14, 2, 12}};
        break;
      case Section::C:
        line = {{0, 3, 0}, {3, 4, 0}, {7, 3, 12}, {10, 6, 7}};
        break;
      case Section::Ending:
        if (bar == 56) {
          line = {{0, 2, 0}, {2, 2, 0}, {4, 2, 12}, {6, 2, 0}, {8, 2, 0}, {10, 2, 0}, {12, 2, 12}, {14, 2, 7}};
        } else if (bar == 57) {
          line = {{0, 6, 0}, {6, 6, 0}, {12, 2, 12}, {14, 2, 0}};
        } else if (bar == 58) {
          line = {{0, 16, 0}};
        } else if (bar == 59) {
          // Longer than a bar, so the last root rings on under the final chord.
          line = {{0, 28, 0}};
        }
        break;
    }
    for (const Hit& h : line) {
      const int note = root + h.interval;
      // Each note and length pair has its own key as long as lengths stay below 64: note 48 for 2
      // steps is 1000 + 3072 + 2 = 4074. The 0.92 leaves a short gap before the next note.
      const auto& sound =
          kit.get(1000 + note * 64 + h.length, [&] { return synth::bass(note, steps(h.length) * 0.92); });
      mix.play(sound, at(bar, h.step), 0.5, 0);
    }
  }
}

void addHarmony(Mixer& mix, Kit& kit) {
  for (int bar = 0; bar <= 59; ++bar) {
    const ChordNotes chord = notesOf(chordOf(bar));
    const Section s = sectionOf(bar);
    std::vector<int> strums;
    switch (s) {
      case Section::Intro:
        strums = bar < 2 ? std::vector<int>{0} : std::vector<int>{0, 8};
        break;
      case Section::A:
        strums = {0, 6, 8, 12};
        break;
      case Section::B:
        strums = {0, 4, 6, 8, 12, 14};
        break;
      case Section::C:
        strums = {0, 3, 6, 10};
        break;
      case Section::D:
        strums = {0, 4, 6, 8, 12, 14};
        break;
      case Section::Ending:
        strums = bar == 59 ? std::vector<int>{0} : std::vector<int>{0, 4, 8, 12};
        break;
    }
    for (std::size_t i = 0; i < strums.size(); ++i) {
      const int step = strums[i];
      // A strum is held until the next one, the last until the end of the bar: in A, the strum on
      // step 6 lasts 2 steps and the one on 12 lasts 4.
      const int next = i + 1 < strums.size() ? strums[i + 1] : 16;
      const double hold = bar == 59 ? 2.4 : steps(next - step);
      const bool down = step % 4 == 0;
      for (std::size_t string = 0; string < chord.strum.size(); ++string) {
        // Strums on a beat run from the low string to the high one; the others run the opposite
        // way and are quieter.
        const int note = chord.strum[down ? string : chord.strum.size() - 1 - string];
        const std::uint64_t seed =
            static_cast<std::uint64_t>(bar) * 131 + static_cast<std::uint64_t>(step) * 17 + string;
        // Not taken from the kit, because the seed changes with bar, step and string. It depends
        // on nothing else, so every run passes the same seeds.
        const auto sound = synth::pluck(note, hold, seed);
        // Strings start 9 ms apart, so the fourth sounds 27 ms after the first.
        const double offset = static_cast<double>(string) * 0.009;
        mix.play(sound, at(bar, step) + offset, down ? 0.16 : 0.11, -0.35);
      }
    }
    const bool padded = s == Section::Intro || s == Section::C || s == Section::Ending || s == Section::B;
    if (padded) {
      const double length = bar == 59 ? 2.2 : steps(16) * 0.98;
      for (const int note : chord.pad) {
        // The pad's length differs only in bar 59, so one extra bit in the key is enough to keep
        // the longer one separate.
        const auto& sound = kit.get(5000 + note * 8 + (bar == 59 ? 1 : 0), [&] { return synth::pad(note, length); });
        mix.play(sound, at(bar, 0), s == Section::B ? 0.07 : 0.1, note % 2 == 0 ? -0.5 : 0.5);
      }
    }
  }
}

// Plays a phrase from firstBar on, with an optional second voice a third lower at 0.55 of the
// gain. Both voices build their keys alike, so a pitch and length rendered for one is reused by
// the other.
void playPhrase(Mixer& mix, Kit& kit, const Phrase& phrase, int firstBar, bool harmonised, double gain) {
  for (const Tone& t : phrase) {
    const double start = at(firstBar, t.step);
    const double length = steps(t.length) * 0.9;
    const auto& sound = kit.get(20000 + t.note * 128 + t.length, [&] { return synth::lead(t.note, length); });
    mix.playWet(sound, start, gain, -0.15);
    if (harmonised) {
      const int lower = thirdBelow(t.note);
      const auto& second = kit.get(20000 + lower * 128 + t.length, [&] { return synth::lead(lower, length); });
      mix.playWet(second, start, gain * 0.55, 0.25);
    }
  }
}

void addMelody(Mixer& mix, Kit& kit) {
  const double g = 0.24;
  // A pick-up into the first verse.
  const Phrase pickup = {{12, 2, 71}, {14, 2, 74}};
  playPhrase(mix, kit, pickup, 3, false, g);
  playPhrase(mix, kit, verseTune, 4, false, g);
  playPhrase(mix, kit, verseAnswer, 8, false, g);
  playPhrase(mix, kit, verseTune, 12, false, g);
  playPhrase(mix, kit, liftTune, 16, false, g);
  playPhrase(mix, kit, liftAnswer, 20, false, g);
  playPhrase(mix, kit, liftTune, 24, false, g);
  playPhrase(mix, kit, liftAnswer, 28, false, g);
  playPhrase(mix, kit, grooveTune, 32, false, g);
  playPhrase(mix, kit, grooveAnswer, 36, false, g);
  // From here to the end every phrase has the second voice.
  playPhrase(mix, kit, grooveTune, 40, true, g);
  playPhrase(mix, kit, grooveAnswer, 44, true, g);
  playPhrase(mix, kit, verseTune, 48, true, g);
  playPhrase(mix, kit, verseAnswer, 52, true, g);
  playPhrase(mix, kit, ending, 56, true, g);
}

void addAccents(Mixer& mix) {
  // Rendered once up front with the same accent() that callers outside can use.
  const std::vector<float> sounds[2] = {accent(0), accent(1)};
  const double gains[2] = {0.7, 0.8};
  for (const Note& note : chartNotes) {
    // Masking keeps the index within the two-element arrays.
    const std::size_t lane = note.lane & 1U;
    mix.play(sounds[lane], note.time, gains[lane], 0);
  }
}

}  // namespace

// Rounds up, so a sound never starts before its time: a moment at 100.2 samples starts at sample
// 101.
std::int64_t startSample(double seconds) { return static_cast<std::int64_t>(std::ceil(seconds * sampleRate)); }

std::vector<float> accent(int lane) {
  if (lane == 0) {
    return synth::tick();
  }
  if (lane == 1) {
    return synth::thwack();
  }
  throw std::out_of_range("a note's lane is 0 or 1");
}

Stereo render() {
  Mixer mix;
  Kit kit;
  addDrums(mix, kit);
  addBass(mix, kit);
  addHarmony(mix, kit);
  addMelody(mix, kit);
  addAccents(mix);
  Stereo out = mix.finish();

  // Fade the last ring of the final chord to silence.
  const std::size_t frames = out.left.size();
  // Covers the last 1.2 seconds. k falls evenly from 1 towards 0 and is applied squared, so
  // halfway through the gain is already 0.25.
  const auto fadeFrom = static_cast<std::size_t>((lengthSeconds - 1.2) * sampleRate);
  for (std::size_t i = fadeFrom; i < frames; ++i) {
    const double k = 1.0 - static_cast<double>(i - fadeFrom) / static_cast<double>(frames - fadeFrom);
    out.left[i] = static_cast<float>(out.left[i] * k * k);
    out.right[i] = static_cast<float>(out.right[i] * k * k);
  }
  // Measured after the echo and the fade, over both sides together, so that one factor brings the
  // loudest sample to mixPeak and leaves the stereo balance alone. The division needs a mix that
  // is not silent.
  float peak = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    peak = std::max({peak, std::abs(out.left[i]), std::abs(out.right[i])});
  }
  const auto scale = static_cast<float>(mixPeak / peak);
  for (std::size_t i = 0; i < frames; ++i) {
    out.left[i] *= scale;
    out.right[i] *= scale;
  }
  return out;
}

}  // namespace song
