// The drummer at the hit point: a hedgehog on a tree stump with two twig sticks,
// facing left toward the incoming notes. Every picture of every animation strip
// is one Pose drawn into an 84 x 79 frame.
#pragma once

#include <vector>

#include "raster.h"

namespace character {

enum class Eyes { Open, Focus, Happy, Wide, Shut, Dizzy };
enum class Mouth { None, Smile, Open, Grit, Round };

enum class EffectKind { Swoosh, Star, Impact, Dust, Sweat, Exclaim, FlyingStick };

struct Effect {
  EffectKind kind;
  art::Point at;    // centre of the effect
  double size = 0;  // radius, or the stick's angle for FlyingStick
  double from = 0;  // Swoosh: arc start angle in degrees (0 right, 90 down)
  double to = 0;    // Swoosh: arc end angle
};

struct Pose {
  int dx = 0;  // the body's offset; the stump does not move
  int dy = 0;
  int crouch = 0;  // rows the body sinks into its legs
  art::Point frontPaw{30, 48};
  double frontStick = 205;  // degrees, 0 pointing right, 90 pointing down
  bool frontHolds = true;
  art::Point backPaw{41, 46};
  double backStick = 250;
  Eyes eyes = Eyes::Open;
  Mouth mouth = Mouth::None;
  int bristle = 0;  // extra quill length when startled or straining
  std::vector<Effect> effects;
};

inline constexpr int frameWidth = 84;
inline constexpr int frameHeight = 79;

art::Raster drawFrame(const Pose& pose);

// The poses of each strip, in the order the game plays them.
Pose idle();
std::vector<Pose> ready0();
std::vector<Pose> ready1();
Pose passed0();
Pose passed1();
std::vector<Pose> hit0();
std::vector<Pose> whiff0();
std::vector<Pose> cross0();
std::vector<Pose> lane1Smash();

}  // namespace character
