// The character's state machine (cues, unanswered cues, the end of timed
// states) and its drawing at the hit point.
#include "play/character.h"

#include "drawing/draw_sprite.h"
#include "play/judgement.h"

namespace {

constexpr bool isIdleOrReady(CharacterState state) { return state == CharacterState::Idle || isReady(state); }

double stateDuration(CharacterState state) { return sheet::animationFrameTime * characterFrameCount(state); }

}  // namespace

// Takes notes in chart order up to the first not yet due. A timed state holds the cursor, so a cue
// due meanwhile waits for a later frame that finds the character idle.
void giveCues(double t) {
  // The length test comes first to keep the cursor inside the chart; a note at 10.0 is due from
  // 9.6.
  while (game.cueCursor < game.chartLength && game.chart[game.cueCursor].time - cueLead <= t &&
         isIdleOrReady(game.characterState)) {
    // When several notes are due at once, the last one's lane stays.
    game.characterState = game.chart[game.cueCursor].lane == 0 ? CharacterState::Ready0 : CharacterState::Ready1;
    game.characterStateTime = t;
    ++game.cueCursor;
  }
}

void checkUnansweredCue(double t) {
  if (!isReady(game.characterState)) {
    return;
  }
  // A ready state always follows a cue, so the cursor is past at least one note.
  const Note& cued = game.chart[game.cueCursor - 1];
  // Both must hold, so a cue given late still shows its whole ready animation before Passed.
  if (t > cued.time + badWindow && t - game.characterStateTime >= stateDuration(game.characterState)) {
    game.characterState =
        game.characterState == CharacterState::Ready0 ? CharacterState::Passed0 : CharacterState::Passed1;
    game.characterStateTime = t;
  }
}

void expireCharacterState(double t) {
  if (isIdleOrReady(game.characterState)) {
    return;
  }
  const double duration = stateDuration(game.characterState);
  if (t - game.characterStateTime >= duration) {
    // Counted from the animation's end, not this frame: 0.5 s begun at 2.0 gives 2.5 even when t
    // is 2.51.
    game.characterStateTime = game.characterStateTime + duration;
    game.characterState = CharacterState::Idle;
  }
}

void drawIdleCharacter() { drawSpriteAt(sheet::idle.frame(0), characterX, characterY); }

void drawCharacter(double t) {
  if (game.characterState == CharacterState::Idle) {
    drawIdleCharacter();
    return;
  }
  const SpriteStrip& strip = characterStrip(game.characterState);
  const double e = t - game.characterStateTime;
  drawSpriteAt(strip.frame(stripFrame(e, strip.frames)), characterX, characterY);
}
