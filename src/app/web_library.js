// The browser build's calls from the game into its page, linked in with
// emcc's --js-library.
mergeInto(LibraryManager.library, {
  // The game has ended (Quit, or the one start-up failure, status 1): the page says so.
  bramblebeatGameEnded: function(status) {
    if (Module['onGameEnded']) Module['onGameEnded'](status);
  },
});
