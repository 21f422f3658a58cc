// Starting a run, its first frames, and closing it.
#include "harness/game_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "harness/golden.h"

namespace e2e {

// The game is started before the X connection and the player, since the window wait needs its pid
// and the player needs the window. If a later step throws, ~GameRun does not run, but the members
// already built are destroyed in reverse order of declaration, so the X connection still goes
// before the game.
GameRun::GameRun(const Options& options) {
  if (options.display == nullptr) throw std::invalid_argument("GameRun: no display");
  GameOptions game;
  game.display = options.display->name();
  game.audio = options.audio;
  game.workingDirectory = options.workingDirectory;
  game.extraEnvironment = options.extraEnvironment;
  game.executable = options.executable;
  game.launcher = options.launcher;
  game_ = std::make_unique<GameProcess>(game);
  x_ = std::make_unique<XSession>(options.display->name());
  const auto found = x_->waitForWindow("Bramblebeat", options.startTimeout, game_->pid());
  if (!found) {
    // The message is put together while game_ still exists, because the captured output lies in
    // the process's own temporary directory and can no longer be asked for once the constructor
    // has thrown.
    throw std::runtime_error(std::string("no window titled Bramblebeat; the game ") +
                             (game_->running() ? "still runs" : "has ended") + "; its standard error:\n" +
                             game_->standardError());
  }
  window_ = *found;
  x_->focus(window_);
  player_ = std::make_unique<Player>(*x_, window_, options.outputPrefix);
}

// The player holds a reference to *x_, so it has to go first. The order is spelled out here and
// matches the reverse of the member declarations; keep the two in step.
GameRun::~GameRun() {
  player_.reset();
  x_.reset();
  game_.reset();
}

RgbImage GameRun::firstFrame(const std::string& what) {
  return player_->waitForCanvas(
      what,
      [](const RgbImage& canvas) {
        // A single pixel that is not pure black is enough to end the wait. The count is compared
        // with the full canvas area, so the canvas must be canvasWidth by canvasHeight for this to
        // hold.
        return countPixels(canvas, Rgb{0, 0, 0}) < canvasWidth * canvasHeight;
      },
      gameStartTimeout);
}

// ADD_FAILURE records a failure without leaving the function, so each one is followed by its own
// return. A caller that gets nothing need not report the failure again.
std::optional<Player::PlayStart> GameRun::startPlayFromTitle() {
  if (!titleShown(firstFrame("title"), 0)) {
    ADD_FAILURE() << "the first frames do not show the title with Start highlighted";
    return std::nullopt;
  }
  const Player::PlayStart start = player_->startPlay();
  // Printed before titleGone is checked, so the account is in the output of a failed start too.
  std::printf("play start: %s\n", start.describe().c_str());
  if (!start.titleGone) {
    ADD_FAILURE() << "the title never slid away after Enter";
    return std::nullopt;
  }
  return start;
}

std::string GameRun::whyNoPicture() {
  // A zero timeout makes this a poll: it picks up an exit status if there is one and does not wait
  // for the game.
  const auto ended = game_->waitExit(std::chrono::milliseconds(0));
  const std::string game =
      ended ? "the game has ended (" + ended->describe() + "); its standard error:\n" + game_->standardError()
            : "the game still runs";
  return "no picture of the window: the X server's last error was " + x_->lastError() + "; " + game;
}

// Only asks, and never kills: after a timeout the game is left running, and the destructor stops
// it.
std::optional<ExitStatus> GameRun::closeWindow(std::chrono::milliseconds timeout) {
  x_->requestClose(window_);
  return game_->waitExit(timeout);
}

void walkTitleMenuAndAbout(Player& player, const RgbImage& title) {
  constexpr std::chrono::milliseconds screenTimeout{5000};
  struct MenuStep {
    const char* key;
    int selection;
    const char* golden;
  };
  // The selection goes 0, 1, 2, 1, so the entry About is reached once from above and once from
  // below and must match the same picture both times. The walk has to end on entry 1, since the
  // Return after the loop opens whatever is highlighted.
  for (const MenuStep step :
       {MenuStep{"Down", 1, "title-about-highlighted"}, MenuStep{"Down", 2, "title-quit-highlighted"},
        MenuStep{"Up", 1, "title-about-highlighted"}}) {
    SCOPED_TRACE(std::string("after ") + step.key);
    player.press(step.key);
    const RgbImage menu = player.waitForCanvas(
        std::string("menu-") + std::to_string(step.selection),
        [&](const RgbImage& c) { return titleShown(c, step.selection); }, screenTimeout);
    // The wait returns a picture and not a verdict, so the condition is tested again on what came
    // back.
    EXPECT_TRUE(titleShown(menu, step.selection)) << "the pointer is not beside entry " << step.selection;
    EXPECT_EQ(differenceFromGolden(menu, step.golden), std::nullopt);
  }

  // About: opens over the menu and closes back to it with Start highlighted.
  player.press("Return");
  const RgbImage about = player.waitForCanvas("about", aboutShown, screenTimeout);
  EXPECT_TRUE(aboutShown(about)) << "Enter on About did not open the panel";
  EXPECT_EQ(differenceFromGolden(about, "about"), std::nullopt);
  player.press("Return");
  const RgbImage back = player.waitForCanvas(
      "title-after-about", [](const RgbImage& c) { return titleShown(c, 0); }, screenTimeout);
  EXPECT_TRUE(titleShown(back, 0)) << "closing About did not bring back the menu with Start highlighted";
  // Compared with the caller's own picture and not a stored one, so `title` must have been taken
  // with Start highlighted.
  EXPECT_EQ(back, title) << "the menu after About differs from the title's first frames";
}

}  // namespace e2e
