// The browser build's calls for the plays kept, linked in with emcc's
// --js-library: their text under one key of the page's localStorage. A
// browser that refuses the storage (a private window, storage switched off)
// throws, and so does a full one: each is told apart for the game's warning.
mergeInto(LibraryManager.library, {
  $recordsStorageFault: function(error) {
    return error && error.name === 'QuotaExceededError' ? -3 : -2;
  },

  // The kept text's length in UTF-8 bytes; -1 when the key is not there, -2
  // when the browser refuses the storage.
  bramblebeatRecordsLength__deps: ['$recordsStorageFault'],
  bramblebeatRecordsLength: function(key) {
    try {
      const text = window.localStorage.getItem(UTF8ToString(key));
      return text === null ? -1 : lengthBytesUTF8(text);
    } catch (error) {
      return recordsStorageFault(error);
    }
  },

  // The kept text into buffer, cut to capacity bytes with its zero: the bytes
  // written without the zero, or -1 and -2 as above.
  bramblebeatReadRecords__deps: ['$recordsStorageFault'],
  bramblebeatReadRecords: function(key, buffer, capacity) {
    try {
      const text = window.localStorage.getItem(UTF8ToString(key));
      return text === null ? -1 : stringToUTF8(text, buffer, capacity);
    } catch (error) {
      return recordsStorageFault(error);
    }
  },

  // length bytes of text stored under the key: 0, -2 when refused, -3 when
  // the storage is full.
  bramblebeatStoreRecords__deps: ['$recordsStorageFault'],
  bramblebeatStoreRecords: function(key, text, length) {
    try {
      window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text, length));
      return 0;
    } catch (error) {
      return recordsStorageFault(error);
    }
  },
});
