// The play's flow: the steps of a Play frame in their order, and the end of
// the song that hands over to the results.
#include "play/play_flow.h"

#include "flow/screen_flow.h"
#include "music/music_sync.h"
#include "play/character.h"
#include "play/input.h"
#include "play/judgement.h"
#include "play/note_intake.h"
#include "play/playfield.h"
#include "state/game_state.h"

void playFrame(double dt, double now) {
  const double t = now - game.songStartTime;
  // Right after the stream was fed.
  keepMusicOnClock(game.song, t, game.playEndTime);
  const Press press = readPress(t);
  takeDueNotes(t);
  if (press != Press::None) {
    judgePress(t, dt, press);
  }
  sweepMissedNotes(t, dt);
  giveCues(t);
  checkUnansweredCue(t);
  expireCharacterState(t);
  drawCharacter(t);
  drawNotes(t);
  drawPopup(t);
  endOfSong(now, t);
}

void endOfSong(double now, double t) {
  if (t > game.playEndTime) {
    switchScreen(now, ScreenId::LeavePlay, false);
  }
}
