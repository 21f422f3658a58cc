// The About panel: the credits, shown on the title screen while aboutOpen is set.
#pragma once

// One frame of the open panel; Z, Space or Enter closes it after the frame is drawn.
void aboutStep();
