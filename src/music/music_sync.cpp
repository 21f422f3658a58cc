// The music's heard position against the clock. A position read alone is off
// by up to a device period (the mixer takes the music a period at a time) and
// a latency read alone too, the other way; their difference moves smoothly.
// A seek moves what the mixer takes next by exactly the distance from the
// position read just before it, so a jump is sized from averaged lags, not
// from one reading.
#include "music/music_sync.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "state/game_state.h"

namespace {

// A mix lands between two readings at most once in a great while; a few tries are plenty.
constexpr int consistentReadTries = 3;
constexpr double millisecondsPerSecond = 1000.0;
// The same for the start's seek: a mix between its latency reading and the
// seek moves the moment the newest mixed frame is heard by a whole period
// (milliseconds at the least); the clocks read beside it move by far less.
constexpr int startSeekTries = 3;
constexpr double startMixTolerance = 0.0005;

// Frames of the fade-in the mixer has played. It lives on the mixer's thread,
// outside the game's state, and the start of a play rewinds it.
std::atomic<std::uint32_t> fadeInDone{musicFadeInFrames};
constexpr unsigned int mixChannels = 2;  // raylib hands processors stereo frames

double musicLength(const Music& music) {
  const unsigned rate = music.stream.sampleRate;
  return rate == 0 ? 0.0 : static_cast<double>(music.frameCount) / rate;
}

// Music that did not load, or loaded with no audio device open, has no
// stream to seek or to process: raylib's calls for those would reach into a
// stream buffer that is not there.
bool musicLoaded(const Music& music) { return music.frameCount > 0 && music.stream.buffer != nullptr; }

void forgetDrift() {
  game.musicDriftSince.reset();
  game.musicDriftSum = 0.0;
  game.musicDriftSamples = 0;
}

void forgetNudgeWindow() {
  game.musicNudgeSum = 0.0;
  game.musicNudgeSamples = 0;
}

// Right after a seek that undid a stall, the sound server may still be
// refilling its buffer, and its latency grows back by some milliseconds in a
// step: that is sought back too, once, rather than played back over seconds.
double driftTolerance(double t) {
  const bool recovering = game.musicSoughtAt && t - *game.musicSoughtAt < musicRecoveryTime;
  return recovering ? musicRecoveryTolerance : musicDriftTolerance;
}

void setPitchOffset(const Music& music, float offset) {
  if (offset != game.musicPitchOffset) {
    SetMusicPitch(music, 1.0F + offset);
    game.musicPitchOffset = offset;
  }
}

// The pitch offset that takes back an averaged drift of `lag` seconds.
float nudgeFor(double lag) {
  if (std::abs(lag) < musicNudgeDeadband) {
    return 0.0F;
  }
  const double offset = std::clamp(lag / musicNudgeTime, -musicNudgeLimit, musicNudgeLimit);
  return static_cast<float>(std::round(offset / musicNudgeStep) * musicNudgeStep);
}

void nudgeTowardsClock(const Music& music, double t, double lag) {
  if (game.musicNudgeSamples == 0) {
    game.musicNudgeSince = t;
  }
  game.musicNudgeSum += lag;
  ++game.musicNudgeSamples;
  if (t - game.musicNudgeSince < musicNudgeWindow || game.musicNudgeSamples < musicDriftMinSamples) {
    return;
  }
  setPitchOffset(music, nudgeFor(game.musicNudgeSum / game.musicNudgeSamples));
  forgetNudgeWindow();
}

// Moves the music to `position` seconds into it and feeds the stream at once,
// so that the mixer's next period already plays from there.
void moveMusicTo(const Music& music, double position) {
  SeekMusicStream(music, static_cast<float>(position));
  UpdateMusicStream(music);
  game.musicTimePlayed = GetMusicTimePlayed(music);
  game.musicMoving = false;
}

// Jumps the music forward (or back) by `distance` seconds.
void moveMusicBy(const Music& music, double distance) {
  const double position = static_cast<double>(GetMusicTimePlayed(music)) + distance;
  // Past the music's end there is nothing to play; missing music has no length.
  if (position < 0.0 || position >= musicLength(music)) {
    return;
  }
  moveMusicTo(music, position);
  setPitchOffset(music, 0.0F);
  forgetNudgeWindow();
}

// The output latency the music is put on the clock by: the platform's
// reading, bounded. A reading past the bound is warned about once a run.
double boundedLatency(double reported) {
  if (reported <= musicLatencyLimit) {
    return reported;
  }
  if (!game.musicLatencyWarned) {
    game.musicLatencyWarned = true;
    std::fprintf(stderr,
                 "warning: the sound system reports an output latency of %.2f s; the music is kept on the clock as "
                 "for %g s (the audio offset can add the rest)\n",
                 reported, musicLatencyLimit);
  }
  return musicLatencyLimit;
}
double readLatency() { return boundedLatency(static_cast<double>(GetAudioDeviceLatency())); }

// What the player's audio offset adds to the output latency the platform
// reports: the part it cannot see (Bluetooth headphones, a television),
// positive when the sound is heard later than reported. Seconds.
double audioOffset() { return static_cast<double>(game.settings.audioOffsetMs) / millisecondsPerSecond; }

// Where the music is as heard: the position handed to the mixer, less the
// time until what was mixed last is heard (the output latency, and the
// player's offset on top of it).
struct HeardMusic {
  float played;    // GetMusicTimePlayed, seconds of song
  double latency;  // GetAudioDeviceLatency, bounded, seconds
  [[nodiscard]] double position() const {
    return static_cast<double>(played) - latency - audioOffset() - game.musicAudioStart;
  }
};
// Both read as one: a mix between the two readings would pair a position
// with the latency of another mix.
HeardMusic readHeardMusic(const Music& music) {
  HeardMusic heard{GetMusicTimePlayed(music), 0.0};
  for (int tries = 0; tries < consistentReadTries; ++tries) {
    heard.latency = readLatency();
    const float after = GetMusicTimePlayed(music);
    if (after == heard.played) {
      break;
    }
    heard.played = after;
  }
  return heard;
}

// Puts the music where its clock, at `from` at `now`, will be when the next
// frame mixed is heard, and plays it. False, with nothing moved, when there is
// no such place yet: the device has not mixed since it opened (a browser's
// sound before the page's first key, a device just reopened whose stream has
// not started playing), so it cannot say when that frame is heard, or the
// place is past the music's end.
bool placeOnClock(const Music& music, double now, double from) {
  bool playing = false;
  for (int tries = 0; tries < startSeekTries; ++tries) {
    const double latency = readLatency();
    game.musicLatency = latency;
    if (latency <= 0.0) {
      return playing;
    }
    const double readAt = GetTime();
    // The next frame mixed is heard `latency` (and the player's offset) from
    // this reading, and the reading comes a little after the start: the song
    // opens with bars of music and no notes, the click track with silence, so
    // either can start that far in. An offset that puts the start before the
    // beginning leaves the music there; it is sought back once the clock has
    // come far enough.
    const double position = from + latency + audioOffset() + std::max(0.0, readAt - now) + game.musicAudioStart;
    if (position >= musicLength(music)) {
      return playing;
    }
    // A song whose audio begins after its time 0 waits, silent, for its first sound.
    if (position < 0.0 && game.musicAudioStart < 0.0) {
      return playing;
    }
    if (position > 0.0) {
      moveMusicTo(music, position);
    }
    // Played only now, so that nothing of where it stood before is mixed first.
    if (!playing) {
      ResumeMusicStream(music);
      playing = true;
    }
    // Unless the mixer took a period between the reading and the seek (the
    // game's thread put aside on a busy machine): the music then comes a
    // period later than the reading said, and is sought again.
    const double heardAtAfter = GetTime() + readLatency();
    if (position <= 0.0 || std::abs(heardAtAfter - (readAt + latency)) < startMixTolerance) {
      return true;
    }
  }
  return true;
}

}  // namespace

void fadeMusicIn(void* frames, unsigned int frameCount) {
  std::uint32_t done = fadeInDone.load(std::memory_order_relaxed);
  if (done >= musicFadeInFrames) {
    return;
  }
  auto* samples = static_cast<float*>(frames);
  for (unsigned int i = 0; i < frameCount && done < musicFadeInFrames; ++i, ++done) {
    const float gain = static_cast<float>(done) / static_cast<float>(musicFadeInFrames);
    for (unsigned int c = 0; c < mixChannels; ++c) {
      samples[i * mixChannels + c] *= gain;
    }
  }
  fadeInDone.store(done, std::memory_order_relaxed);
}

void attachMusicFadeIn(const Music& music) {
  if (musicLoaded(music)) {
    AttachAudioStreamProcessor(music.stream, fadeMusicIn);
  }
}

void detachMusicFadeIn(const Music& music) {
  if (musicLoaded(music)) {
    DetachAudioStreamProcessor(music.stream, fadeMusicIn);
  }
}

void startMusicOnClock(const Music& music, double now, double from) {
  game.musicTimePlayed = 0.0F;
  game.musicMoving = false;
  game.musicSoughtAt.reset();
  game.musicClockZero = now - from;
  game.musicHeld = false;
  // Only the song's stream fades in; the rewind is harmless for another.
  fadeInDone.store(0, std::memory_order_relaxed);
  forgetDrift();
  forgetNudgeWindow();
  setPitchOffset(music, 0.0F);
  if (!musicLoaded(music)) {
    game.musicLatency = readLatency();
    return;
  }
  if (!placeOnClock(music, now, from)) {
    PauseMusicStream(music);
    game.musicHeld = true;
  }
}

void keepMusicOnClock(const Music& music, double t, double stopTime) {
  // Nothing is heard and the stream does not move: nothing to keep on the
  // clock until a device opens again and puts the music back on it.
  if (game.soundLost) {
    return;
  }
  // The music waiting for its place; past its stop time the caller stops it.
  if (game.musicHeld) {
    if (t <= stopTime && placeOnClock(music, game.musicClockZero + t, t)) {
      game.musicHeld = false;
    }
    return;
  }
  const HeardMusic heard = readHeardMusic(music);
  game.musicLatency = heard.latency;
  if (heard.played != game.musicTimePlayed) {
    game.musicTimePlayed = heard.played;
    game.musicMoving = true;
  }
  // A stream that does not move (no audio device, or not mixed yet since the
  // start or the last seek) tells nothing about drift.
  if (!game.musicMoving) {
    return;
  }
  const double lag = t - heard.position();
  game.musicLag = lag;
  if (std::abs(lag) <= driftTolerance(t)) {
    forgetDrift();
    nudgeTowardsClock(music, t, lag);
    return;
  }
  // The frame that finds the drift may still see the mixer waking up after
  // a stop: the lags of the frames after it are averaged.
  if (!game.musicDriftSince) {
    game.musicDriftSince = t;
    return;
  }
  // A lag still moving (the device refilling after an underrun, its latency
  // settling) would size the jump wrongly: the average starts again until it holds still.
  if (game.musicDriftSamples > 0 &&
      std::abs(lag - game.musicDriftSum / game.musicDriftSamples) > musicDriftSteadiness) {
    game.musicDriftSince = t;
    game.musicDriftSum = 0.0;
    game.musicDriftSamples = 0;
    return;
  }
  game.musicDriftSum += lag;
  ++game.musicDriftSamples;
  const bool recovering = driftTolerance(t) < musicDriftTolerance;
  const double holdTime = recovering ? musicRecoveryHoldTime : musicDriftHoldTime;
  // Past its stop time the caller stops the music in this very frame.
  if (t - *game.musicDriftSince < holdTime || game.musicDriftSamples < musicDriftMinSamples || t > stopTime) {
    return;
  }
  moveMusicBy(music, game.musicDriftSum / game.musicDriftSamples);
  // A seek that undid a stall leaves room for one more, for the server's
  // refill; that one closes it, so that sound that keeps running dry never
  // brings a string of seeks.
  if (recovering) {
    game.musicSoughtAt.reset();
  } else {
    game.musicSoughtAt = t;
  }
  forgetDrift();
}
