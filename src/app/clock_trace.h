// A trace of the clock the music is on, for the end-to-end tests, switched on
// only by the environment: with BRAMBLEBEAT_CLOCK_TRACE naming a file, each
// play's start and each calibration's are written there on the system's
// monotonic clock (which the tests read as well), once a second the output
// latency the game is working with, and each calibration tap's error as it is
// counted. A player who does not set the variable gets no file and no cost
// beyond one test a frame.
#pragma once

inline constexpr const char* clockTraceVariable = "BRAMBLEBEAT_CLOCK_TRACE";

// At start-up: opens the file the variable names, if any.
void openClockTrace();
// Once a frame, after the frame's step, with the frame's clock reading.
void traceClock(double now);
// At shutdown.
void closeClockTrace();
