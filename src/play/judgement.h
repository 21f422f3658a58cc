// Judging presses against the notes in reach, the counts and the mean timing
// error, the sweep of missed notes, and the character's state machine.
#pragma once

#include <array>
#include <cstddef>

#include "app/sprite_sheet.h"
#include "play/game_state.h"
#include "play/song_clock.h"

inline constexpr double perfectWindow = 1.0 / 60.0;
inline constexpr double goodWindow = 1.0 / 30.0;
inline constexpr double badWindow = 1.0 / 15.0;  // also the reach of a press
inline constexpr double cueLead = 0.4;           // the character gets ready this early

// The picture strip of every character state, indexed by the state's value; the
// animation's length and its drawing both come from here. Value 6 is never set.
inline constexpr std::array<SpriteStrip, 12> characterStrips{
    sheet::idle, sheet::ready0, sheet::passed0, sheet::hit0,          sheet::whiff0,        sheet::cross0,
    sheet::idle, sheet::ready1, sheet::passed1, sheet::lane1Reaction, sheet::lane1Reaction, sheet::lane1Reaction,
};

constexpr const SpriteStrip& characterStrip(CharacterState state) {
  return characterStrips.at(static_cast<std::size_t>(state));
}

// Pictures (of sheet::animationFrameTime each) in the animation of a state;
// Idle's single picture never runs out.
constexpr int characterFrameCount(CharacterState state) { return characterStrip(state).frames; }

// Ready0 and Ready1 hold their last picture instead of running out.
constexpr bool isReady(CharacterState state) {
  return state == CharacterState::Ready0 || state == CharacterState::Ready1;
}

// The greater distance from the note to either end of the frame's time span.
double frameError(double t, double dt, double noteTime);

// Grades every unjudged note in reach of the press, in list order; a wrong-lane
// press uses the note up as a Miss. The character shows the reaction to the last.
void judgePress(double t, double dt, Press press);
// Raises the Miss pop-up for each note whose Bad window has closed unjudged.
void sweepMissedNotes(double t, double dt);
// Readies the character for due notes while it is idle or already ready.
void giveCues(double t);
// A ready character whose note went by unanswered shows its Passed state.
void checkUnansweredCue(double t);
// Ends a timed character animation that has run its course.
void expireCharacterState(double t);
