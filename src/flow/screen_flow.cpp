// The screen changes: setScreen with each screen's entry action, and
// switchScreen, which starts or stops the song with the screen.
#include "flow/screen_flow.h"

#include "music/music_sync.h"
#include "state/game_state.h"

namespace {
constexpr std::uint8_t screenBits = 0x7U;  // a ScreenId is held in three bits
}  // namespace

void setScreen(double now, ScreenId screen) {
  game.screen = static_cast<ScreenId>(static_cast<std::uint8_t>(screen) & screenBits);
  switch (game.screen) {
    case ScreenId::Title:
      game.aboutOpen = false;
      game.optionsOpen = false;
      game.selectOpen = false;
      game.menuSelection = 0;
      break;
    case ScreenId::LeavePlay:
      game.leavePlayStartTime = now;
      game.timingOpen = false;
      break;
    case ScreenId::Play:
    case ScreenId::EnterPlay:
    case ScreenId::Results:
      break;
  }
}

void switchScreen(double now, ScreenId screen, bool startSong) {
  setScreen(now, screen);
  game.songRunning = startSong;
  game.pausePhase = PausePhase::Playing;
  if (!startSong) {
    // Stopping also rewinds, so the next play starts from the beginning.
    StopMusicStream(game.song);
    return;
  }
  game.nextNote = 0;
  // The volume the Options panel last set, from this play on.
  SetMusicVolume(game.song, musicGain(game.settings));
  PlayMusicStream(game.song);
  game.musicAudioStart = game.songAudioStart;
  startMusicOnClock(game.song, now);
  game.songStartTime = now;
  game.activeCount = 0;
  game.characterState = CharacterState::Idle;
  game.characterStateTime = now;
  game.cueCursor = 0;
  game.lastPressTime = farPast;
  game.errorStats = 0.0;
  game.badCount = 0;
  game.goodCount = 0;
  game.perfectCount = 0;
  game.hitCount = 0;
  game.lastJudgementTime = farPast;
  game.missCursor = 0;
  game.pressErrorCount = 0;
  game.playAudioOffsetMs = game.settings.audioOffsetMs;
  game.playKept = false;
}
