// One frame of the whole game: feed the music, run the play if a song runs
// (bringing the music back onto the clock first), then the current screen's
// step. The order of the play steps matters.
#include "play/game_state.h"
#include "play/judgement.h"
#include "play/music_sync.h"
#include "play/playfield.h"
#include "play/song_clock.h"
#include "results/results_screen.h"
#include "title/title_screen.h"

namespace {

void playFrame(double dt, double now) {
  const double t = now - game.songStartTime;
  // Right after the stream was fed.
  keepMusicOnClock(t);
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

}  // namespace

void frameStep(double dt, double now) {
  if (game.screen == ScreenId::Play || game.songRunning) {
    UpdateMusicStream(game.song);
  }
  if (game.songRunning) {
    playFrame(dt, now);
  } else {
    drawIdleCharacter();
  }
  // The end of the song may just have switched to LeavePlay: its first frame is
  // drawn over this frame's playfield.
  switch (game.screen) {
    case ScreenId::EnterPlay:
    case ScreenId::Title:
      titleSide(now);
      break;
    case ScreenId::LeavePlay:
    case ScreenId::Results:
      resultsStep(now);
      break;
    case ScreenId::Play:
      break;
  }
}
