// The browser build's calls from the game into its page, linked in with
// emcc's --js-library: the game's end, and the settings' storage.
mergeInto(LibraryManager.library, {
  // The game has ended (Quit, or the one start-up failure, status 1): the page says so.
  bramblebeatGameEnded: function(status) {
    if (Module['onGameEnded']) Module['onGameEnded'](status);
  },

  // A setting's text from the page's localStorage into value (cut to capacity
  // bytes with its zero): 1, or 0 when the key is not there, -1 when the
  // browser refuses the storage (a private window, storage switched off).
  bramblebeatReadSetting: function(key, value, capacity) {
    try {
      const text = window.localStorage.getItem(UTF8ToString(key));
      if (text === null) return 0;
      stringToUTF8(text, value, capacity);
      return 1;
    } catch (error) {
      return -1;
    }
  },

  // A setting's text into the page's localStorage: 1, or 0 when refused.
  bramblebeatStoreSetting: function(key, value) {
    try {
      window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
      return 1;
    } catch (error) {
      return 0;
    }
  },
});
