// The character at the hit point: its states' picture strips, the cues that
// ready it for the coming notes, the Passed state of an unanswered cue, the
// end of a timed state, and its drawing.
#pragma once

#include <array>
#include <cstddef>

#include "state/game_state.h"
#include "state/sprite_sheet.h"

inline constexpr double cueLead = 0.4;  // the character gets ready this early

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

// Readies the character for due notes while it is idle or already ready.
void giveCues(double t);
// A ready character whose note went by unanswered shows its Passed state.
void checkUnansweredCue(double t);
// Ends a timed character animation that has run its course.
void expireCharacterState(double t);
void drawIdleCharacter();
void drawCharacter(double t);
