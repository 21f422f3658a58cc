// The page's service worker: it keeps the page's files so that the game,
// once opened, starts and plays with no network. scripts/web writes it into
// the page's folder from this text, with the files' names and a hash of
// their contents in place of the two marks below: a new version of the page
// is a new worker, which the browser fetches when it next opens the page with
// the network there, keeps under a cache of its own and uses from the next
// start (once no tab runs the old one); the old version's cache goes then.
'use strict';

const contentHash = '@CONTENT_HASH@';
const pageFiles = [@PAGE_FILES@];

// One cache per version of this page at this place: another page (or another
// copy of this game) on the same site keeps its own.
const scope = self.registration.scope;
const cachePrefix = 'bramblebeat ' + scope + ' ';
const cacheName = cachePrefix + contentHash;
const keptFiles = new Set(pageFiles.map((file) => new URL(file, scope).href));
const index = new URL('index.html', scope).href;

self.addEventListener('install', (event) => {
  // Every file fetched whole from the server, past the browser's HTTP cache,
  // so that this version's cache holds no file of an older one: a server
  // that tells a file's age to the second would call a file rewritten within
  // the same second unchanged.
  event.waitUntil(caches.open(cacheName).then(
      (cache) => cache.addAll([...keptFiles].map((address) => new Request(address, {cache: 'reload'})))));
});

self.addEventListener('activate', (event) => {
  // The older versions' caches go; the page that was opened the first time
  // is kept by this worker at once, not only from its next start.
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names.filter((name) => name.startsWith(cachePrefix) && name !== cacheName)
                                                        .map((name) => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  // Kept without its query; the page's folder itself is its index.html.
  const url = new URL(event.request.url);
  url.search = '';
  url.hash = '';
  const address = url.href === scope ? index : url.href;
  if (!keptFiles.has(address)) return;  // not one of the page's files: as if there were no worker
  event.respondWith(caches.open(cacheName)
                        .then((cache) => cache.match(address))
                        .then((response) => response || fetch(event.request)));
});
