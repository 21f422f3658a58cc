// The About panel: the credits, shown on the title screen while aboutOpen is set.
#pragma once

void aboutStep();
