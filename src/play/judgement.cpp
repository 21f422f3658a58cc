#include "play/judgement.h"

double frameError(double /*t*/, double /*dt*/, double /*noteTime*/) { return 0.0; }
int characterFrameCount(CharacterState /*state*/) { return 0; }
void judgePress(double /*t*/, double /*dt*/, Press /*press*/) {}
void sweepMissedNotes(double /*t*/, double /*dt*/) {}
void giveCues(double /*t*/) {}
void checkUnansweredCue(double /*t*/) {}
void expireCharacterState(double /*t*/) {}
