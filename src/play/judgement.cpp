// Hit judgement, the counts and the running mean error, and the sweep of
// missed notes.
#include "play/judgement.h"

#include <algorithm>
#include <cmath>

#include "play/character.h"

namespace {

constexpr double halfFrame = 0.5;  // a press is measured against the middle of its frame

constexpr bool isStruck(ActiveNoteState state) {
  return state == ActiveNoteState::Struck0 || state == ActiveNoteState::Struck1;
}

Grade gradeFor(double distance, double dt) {
  if (distance <= perfectWindow + halfFrame * dt) {
    return Grade::Perfect;
  }
  if (distance <= goodWindow + halfFrame * dt) {
    return Grade::Good;
  }
  return Grade::Bad;
}

void countHit(Grade grade, double error, double signedError) {
  switch (grade) {
    case Grade::Perfect:
      ++game.perfectCount;
      break;
    case Grade::Good:
      ++game.goodCount;
      break;
    case Grade::Bad:
      ++game.badCount;
      break;
  }
  game.lastJudgement = grade;
  if (game.pressErrorCount < game.pressErrors.size()) {
    game.pressErrors[game.pressErrorCount++] = signedError;
  }
  ++game.hitCount;
  game.errorStats = game.errorStats + (error - game.errorStats) / static_cast<double>(game.hitCount);
}

// The character's answer to a press that judged a note of the given lane.
CharacterState reactionTo(Press press, std::uint8_t lane) {
  if (press == Press::Lane0) {
    return lane == 0 ? CharacterState::Hit0 : CharacterState::Cross0;
  }
  return lane == 1 ? CharacterState::Hit1 : CharacterState::Cross1;
}

}  // namespace

double signedError(double t, double dt, double noteTime) { return (t - halfFrame * dt) - noteTime; }

double frameError(double t, double dt, double noteTime) {
  return std::max(std::abs(t - noteTime), std::abs((t - dt) - noteTime));
}

void judgePress(double t, double dt, Press press) {
  const bool lane0Press = press == Press::Lane0;
  CharacterState reaction = lane0Press ? CharacterState::Whiff0 : CharacterState::Whiff1;
  for (std::size_t i = 0; i < game.activeCount; ++i) {
    ActiveNote& entry = game.activeNotes[i];
    if (isStruck(entry.state)) {
      continue;
    }
    const Note& note = game.chart[entry.noteIndex];
    const double distance = std::abs((halfFrame * dt + note.time) - t);
    if (distance > badWindow + halfFrame * dt) {
      continue;
    }
    const bool laneMatches = (note.lane == 0) == lane0Press;
    if (laneMatches) {
      countHit(gradeFor(distance, dt), frameError(t, dt, note.time), signedError(t, dt, note.time));
    } else {
      game.lastJudgement.reset();  // a wrong-lane press is a Miss and counts nothing
    }
    game.missCursor = std::max(game.missCursor, static_cast<std::uint16_t>(entry.noteIndex + 1));
    game.lastJudgementTime = t;
    entry.state = lane0Press ? ActiveNoteState::Struck0 : ActiveNoteState::Struck1;
    entry.phaseTime = t;
    reaction = reactionTo(press, note.lane);
  }
  // Replaces whatever the character was doing, even with nothing in reach.
  game.characterState = reaction;
  game.characterStateTime = t;
}

void sweepMissedNotes(double t, double dt) {
  while (game.missCursor < game.chartLength && (game.chart[game.missCursor].time + badWindow) + dt < t) {
    game.lastJudgement.reset();
    game.lastJudgementTime = t;
    ++game.missCursor;
  }
}
