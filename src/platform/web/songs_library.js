// The browser build's songs folder, linked in with emcc's --js-library: a
// folder of the page's file system on Emscripten's IDBFS, kept in the page's
// IndexedDB (a song's audio runs to megabytes, past what localStorage holds)
// and so there with no network too. It is loaded before the game's main runs;
// songs dropped onto the page are written into it as song folders and saved
// at once. The game reads it as the desktop reads its folder
// (platform/posix/song_files.cpp), each time Start opens the select.
mergeInto(LibraryManager.library, {
  $songsFolder__deps: ['$FS', '$IDBFS'],
  $songsFolder: {
    path: '/bramblebeat/songs',
    // Where a dropped song is written before it takes its name: a hidden
    // folder, which the library passes over.
    unnamed: '/bramblebeat/songs/.dropped',
    // The audio raylib's web build decodes, by file name: what names a drop
    // that has no chart.
    isAudio: (name) => /\.(ogg|wav|mp3|flac|qoa|xm|mod)$/i.test(name),
    // The load, then each drop's writing and saving, one after another: a
    // save never meets a folder half written, and no drop is written before
    // the folder is loaded.
    queue: null,
    // A save makes IndexedDB hold what the folder holds: never after a
    // failed load, which would delete the player's songs there.
    loaded: false,

    start: () => {
      // Mounted and loaded before main: the game's run waits for it.
      songsFolder.queue = new Promise((resolve) => addOnPreRun(() => {
        songsFolder.answerAborts();
        FS.mkdirTree(songsFolder.path);
        FS.mount(IDBFS, {}, songsFolder.path);
        addRunDependency('songs folder');
        resolve(songsFolder.sync(true)
                    .then(() => { songsFolder.loaded = true; },
                          (error) => err('warning: the songs kept in this page cannot be read (' +
                                         songsFolder.describe(error) + '); songs dropped now are played only until' +
                                         ' the page closes'))
                    .finally(() => removeRunDependency('songs folder')));
      }));
      // In the capture phase on the window, the drop is the page's alone:
      // raylib's web backend, listening on the canvas, would read every file
      // again into a list the game never asks for (past 260, beyond its end).
      window.addEventListener('dragover', songsFolder.overPage, true);
      window.addEventListener('drop', songsFolder.dropped, true);
    },

    // This Emscripten's IDBFS never calls back when its transaction aborts,
    // as one past the storage quota does as it commits: the abort answers.
    answerAborts: () => {
      const reconcile = IDBFS.reconcile;
      IDBFS.reconcile = (src, dst, callback) => {
        const db = src.type === 'remote' ? src.db : dst.db;
        let answered = false;
        const answer = (error) => {
          if (answered) return;
          answered = true;
          callback(error);
        };
        db.transaction = function() {
          const transaction = IDBDatabase.prototype.transaction.apply(this, arguments);
          transaction.addEventListener('abort', () => answer(transaction.error || new Error('aborted')));
          return transaction;
        };
        try {
          reconcile(src, dst, answer);
        } finally {
          delete db.transaction;
        }
      };
    },

    sync: (populate) => new Promise((resolve, reject) => {
      FS.syncfs(populate, (error) => error ? reject(error) : resolve());
    }),

    describe: (error) => error && error.name ? error.name + (error.message ? ': ' + error.message : '') : String(error),

    carriesFiles: (event) => event.dataTransfer && event.dataTransfer.types.includes('Files'),

    overPage: (event) => {
      if (!songsFolder.carriesFiles(event)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
    },

    dropped: (event) => {
      if (!songsFolder.carriesFiles(event)) return;
      event.preventDefault();
      event.stopPropagation();
      // The items are the event's only while it runs: each is taken now, read after.
      const folders = [];
      const loose = [];
      for (const item of event.dataTransfer.items) {
        if (item.kind !== 'file') continue;
        const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : item.getAsFile();
        if (entry) (entry.isDirectory ? folders : loose).push(entry);
      }
      const read = Promise.all([Promise.all(folders.map(songsFolder.readFolder)),
                                Promise.all(loose.map(songsFolder.readFile))]);
      songsFolder.queue = songsFolder.queue.then(() => read)
                              .then(([songs, files]) => songsFolder.keep(songs, files.filter(Boolean)))
                              .catch((error) => err('warning: the dropped songs cannot be read (' +
                                                    songsFolder.describe(error) + ')'));
    },

    // A dropped folder's name and files (the game reads no folder inside a song's).
    readFolder: (folder) => new Promise((resolve, reject) => {
      const reader = folder.createReader();
      const entries = [];
      // Each call gives some of the entries, and none once all are given.
      const more = () => reader.readEntries((some) => {
        if (some.length > 0) {
          entries.push(...some);
          more();
          return;
        }
        Promise.all(entries.filter((entry) => entry.isFile).map(songsFolder.readFile))
            .then((files) => resolve({name: folder.name, files: files.filter(Boolean)}), reject);
      }, reject);
      more();
    }),

    // A file's name and bytes (from a file entry, or a File); nothing for a
    // hidden one, as a system's own .DS_Store.
    readFile: (entry) => {
      if (entry.name.startsWith('.')) return Promise.resolve(null);
      const file = entry.file ? new Promise((resolve, reject) => entry.file(resolve, reject)) : Promise.resolve(entry);
      return file.then((f) => f.arrayBuffer()).then((bytes) => ({name: entry.name, bytes: new Uint8Array(bytes)}));
    },

    // The dropped folders, and the loose files as one song, written in and saved.
    keep: (songs, loose) => {
      if (loose.length > 0) songs.push({name: songsFolder.looseName(loose), files: loose});
      const written = [];
      try {
        for (const song of songs) written.push(songsFolder.write(song));
      } catch (error) {
        written.forEach(songsFolder.remove);
        err('warning: the dropped songs cannot be written (' + songsFolder.describe(error) + ')');
        return undefined;
      }
      if (!songsFolder.loaded) return undefined;
      // Not kept, they are not listed either: the library is what a reload finds.
      return songsFolder.sync(false).catch((error) => {
        written.forEach(songsFolder.remove);
        const names = written.map((path) => '"' + path.slice(songsFolder.path.length + 1) + '"').join(', ');
        err('warning: the dropped song folder' + (written.length > 1 ? 's ' : ' ') + names +
            ' cannot be kept in this page (' + songsFolder.describe(error) + ')');
      });
    },

    // Written whole under the hidden name, then named: the new folder's path.
    write: (song) => {
      songsFolder.remove(songsFolder.unnamed);
      FS.mkdir(songsFolder.unnamed);
      try {
        for (const file of song.files) FS.writeFile(songsFolder.unnamed + '/' + file.name, file.bytes);
        const path = songsFolder.freePath(songsFolder.folderName(song.name));
        FS.rename(songsFolder.unnamed, path);
        return path;
      } catch (error) {
        songsFolder.remove(songsFolder.unnamed);
        throw error;
      }
    },

    // A song folder and its files, gone; nothing if there is none.
    remove: (path) => {
      if (!FS.analyzePath(path).exists) return;
      for (const name of FS.readdir(path)) {
        if (name !== '.' && name !== '..') FS.unlink(path + '/' + name);
      }
      FS.rmdir(path);
    },

    // "Name", else "Name 2", "Name 3"...: a player's song is never replaced.
    freePath: (name) => {
      const base = songsFolder.path + '/' + name;
      let path = base;
      for (let n = 2; FS.analyzePath(path).exists; ++n) path = base + ' ' + n;
      return path;
    },

    // A name the library lists: no slash, and no dot first (a hidden folder).
    folderName: (text) => text.replace(/\//g, ' ').replace(/^[\s.]+/, '').trim() || 'Dropped song',

    // The loose files' song: named after its chart's title, else after its
    // audio (or its first file) without the extension.
    looseName: (files) => {
      const chart = files.find((file) => file.name === 'chart.txt');
      // A title may hold tabs, which a folder's name may not.
      const title = chart ? songsFolder.chartTitle(chart.bytes).replace(/[\u0000-\u001f\u007f]/g, ' ') : '';
      if (title) return title;
      const named = files.find((file) => songsFolder.isAudio(file.name)) || files[0];
      return named.name.replace(/\.[^.]*$/, '');
    },

    // The header's title, as docs/CHARTS.md reads the header, or '': the
    // library says what else is wrong with the chart.
    chartTitle: (bytes) => {
      const blank = /^[ \t]+|[ \t]+$/g;
      const text = new TextDecoder().decode(bytes).replace(/^\uFEFF/, '');
      for (const line of text.split('\n')) {
        const trimmed = line.replace(/\r$/, '').replace(blank, '');
        if (trimmed === 'notes') break;
        const equals = trimmed.indexOf('=');
        if (trimmed.startsWith('#') || equals < 0) continue;
        if (trimmed.slice(0, equals).replace(blank, '') === 'title') return trimmed.slice(equals + 1).replace(blank, '');
      }
      return '';
    },
  },
  $songsFolder__postset: 'songsFolder.start();',

  // The songs folder's path into buffer, cut to capacity bytes with its zero.
  bramblebeatSongsFolder__deps: ['$songsFolder'],
  bramblebeatSongsFolder: function(buffer, capacity) {
    stringToUTF8(songsFolder.path, buffer, capacity);
  },
});
