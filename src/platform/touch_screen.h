// Whether the device has a touch screen, asked once at start-up: the play's
// pause mark is drawn only where one may touch it. The first touch seen on any
// device counts as well (input/actions).
#pragma once

bool deviceHasTouchScreen();
