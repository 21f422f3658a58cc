// The song that plays: the built-in one or a song of the player's, put in the
// play's fields (the music, the chart, the play's end, where time 0 lies in
// the audio). A song of the player's is read again from its folder when it is
// chosen, so that what plays is what the folder holds now.
#pragma once

#include <string>

// The built-in song, with its chart's heap copy (songs/chart_storage.h); a
// song of the player's chosen before is let go (at shutdown too, before the
// audio device closes).
void chooseBuiltInSong();
// The song in `folder` of the songs folder, its chart read and its music
// opened; false, with the built-in song still chosen and the reason in
// `refusal`, when it can no longer be played.
bool chooseOwnSong(const std::string& folder, std::string& refusal);
