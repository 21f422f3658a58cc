// One frame of the whole game: feed the music, run the play if a song runs,
// then the current screen's step. The pads' sticks and the touches are read first.
#include "app/frame_step.h"

#include "input/actions.h"
#include "music/sound_device.h"
#include "play/character.h"
#include "play/pause.h"
#include "results/results_screen.h"
#include "state/game_state.h"
#include "title/title_screen.h"

void frameStep(double dt, double now) {
  watchSoundDevice(now);
  readInputFrame();
  if (game.screen == ScreenId::Play || game.songRunning) {
    UpdateMusicStream(game.song);
  }
  if (game.songRunning) {
    songStep(dt, now);
    // Quit on the pause panel: the title shows from the next frame, so that
    // the key that chose it is not seen by the title's menu too.
    if (game.screen == ScreenId::Title) {
      return;
    }
  } else {
    drawIdleCharacter();
  }
  // The end of the song may just have switched to LeavePlay: its first frame is
  // drawn over this frame's playfield.
  switch (game.screen) {
    case ScreenId::EnterPlay:
    case ScreenId::Title:
      titleSide(dt, now);
      break;
    case ScreenId::LeavePlay:
    case ScreenId::Results:
      resultsStep(now);
      break;
    case ScreenId::Play:
      break;
  }
}
