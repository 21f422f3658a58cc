// Keeping music on a clock as the player hears it: the song on the song
// clock in a play, the calibration's click track on its own clock on the
// Options panel; never both at once, so one set of GameState fields follows
// whichever plays. The notes, the judgement and the taps follow the clock;
// the music reaches the ears only after the sound system's latency, and it
// moves only while its stream is fed and mixed, so a stall of the whole
// process (a system hiccup, a suspended laptop, a debugger) leaves it behind.
// The music is started as far in as the latency is long, so that what is
// heard is where the clock is; each frame then compares the two and takes
// small drifts back by playing a touch faster or slower, large ones with a seek.
// A device that has not mixed yet cannot say its latency: the music waits for
// it, paused, and starts from where the clock is once it can.
#pragma once

#include <cstdint>

// raylib's music stream, declared only: the end-to-end and browser tests read
// the constants here without raylib's headers.
struct Music;

// Frames per half of the song's stream buffer: about 0.19 s at 44.1 kHz, so the
// stream plays on through a stall of the main thread alone of that long.
inline constexpr int musicBufferFrames = 8192;

// How far the music may stray from the clock before it is sought back, and
// for how long it must have strayed, over how many frames: a single late
// period of the device must not cost a seek, and the lags averaged over those
// frames size the jump.
inline constexpr double musicDriftTolerance = 0.03;
inline constexpr double musicDriftHoldTime = 0.1;
inline constexpr std::uint32_t musicDriftMinSamples = 4;
// The averaged lags must stay this close to their mean: a seek waits for a
// lag that holds still.
inline constexpr double musicDriftSteadiness = 0.004;
// For a while after a seek the tolerance is this small: after a stall the
// sound server refills its buffer, and its latency grows back in a step.
inline constexpr double musicRecoveryTime = 3.0;
inline constexpr double musicRecoveryTolerance = 0.005;
// The step comes in a frame or two and then holds: a shorter wait will do.
inline constexpr double musicRecoveryHoldTime = 0.05;

// Drifts within the tolerance are averaged over a window and taken back by
// changing the music's pitch a fraction of a per cent, which nobody hears: a
// drift of d seconds plays at 1 + d / musicNudgeTime, at most musicNudgeLimit
// off, in steps of musicNudgeStep; within musicNudgeDeadband it plays at 1.
inline constexpr double musicNudgeWindow = 0.5;
inline constexpr double musicNudgeDeadband = 0.001;
inline constexpr double musicNudgeTime = 1.0;
inline constexpr double musicNudgeLimit = 0.005;
inline constexpr double musicNudgeStep = 0.0005;

// The longest output latency believed. Real ones are a fraction of a second
// (Bluetooth headphones some 0.2 s); a reading past this is taken as this
// long, with a warning, so that the music never starts past its opening (the
// click track's silent lead-in is as long) and the offset sets the rest right.
inline constexpr double musicLatencyLimit = 1.0;

// The song starts a little way in, most likely mid-note: it fades in over
// this many frames (10 ms at 48 kHz) so that its first sound is no click.
inline constexpr std::uint32_t musicFadeInFrames = 480;

// raylib's mixer runs this on the song's frames (stereo floats), on its own
// thread: the fade-in after each start.
void fadeMusicIn(void* frames, unsigned int frameCount);
// With a song's stream made and before it is unloaded.
void attachMusicFadeIn(const Music& music);
void detachMusicFadeIn(const Music& music);

// Called right after `music` is played, or with it paused, at `now`, when its
// clock stands at `from` (0 at the switch into Play and the start of a
// calibration; where the song stood, when it goes on after a pause or after
// its sound device came back): moves it to `from` and on by the output
// latency, so that its first sound is heard when the clock has it due, plays
// it, and starts the watch afresh. While the device cannot say its latency
// yet (nothing mixed), or that place is past the music's end, the music is
// paused instead, and keepMusicOnClock starts it as soon as there is a place.
void startMusicOnClock(const Music& music, double now, double from = 0.0);

// Called once per frame while `music` plays (or waits to), after its stream
// has been fed, with the clock's time t. Past `stopTime` the caller stops the
// music in this same frame, and no seek is made.
void keepMusicOnClock(const Music& music, double t, double stopTime);
