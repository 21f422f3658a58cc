// The browser build's calls from the game into its page, linked in with
// emcc's --js-library: the game's end, the settings' storage, whether the
// player was taken away, and whether the device has a touch screen.
mergeInto(LibraryManager.library, {
  // Set by the page's events, taken by the game's next frame: a hidden page
  // runs no frames, so the frame after it must hear that it was away.
  $pageAway: {wasAway: false},
  $pageAway__postset: 'document.addEventListener("visibilitychange", function() {' +
      ' if (document.visibilityState === "hidden") pageAway.wasAway = true; });' +
      'window.addEventListener("blur", function() { pageAway.wasAway = true; });' +
      'window.addEventListener("pagehide", function() { pageAway.wasAway = true; });',

  bramblebeatPageWasAway__deps: ['$pageAway'],
  bramblebeatPageWasAway: function() {
    const away = pageAway.wasAway || document.visibilityState === 'hidden';
    pageAway.wasAway = false;
    return away ? 1 : 0;
  },

  bramblebeatHasTouchScreen: function() {
    return navigator.maxTouchPoints > 0 ? 1 : 0;
  },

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
