// The page's offline copy: one cache for each build of the page (named by the build's hash,
// which scripts/web.sh writes here), filled by the page with what it fetched on its first
// visit. Documents come from the network while there is one (so a new build is seen at
// once) and from the cache without; every other file is taken from the cache when it is
// there. The files are asked for with ?v=HASH, so a build never gets another's files. The
// page deletes the caches of earlier builds once its own is whole.
'use strict';
const build = '@HASH@';
const scope = self.registration.scope;
const cacheName = `zanbolo ${scope} ${build}`;

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', event => event.waitUntil(self.clients.claim()));

async function offlinePage() {
  const own = await caches.open(cacheName);
  return (await own.match(scope + 'index.html')) || (await caches.match(scope + 'index.html')) ||
         Response.error();
}

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || !request.url.startsWith(scope)) return;
  if (request.mode === 'navigate') {
    event.respondWith(fetch(request).catch(offlinePage));
    return;
  }
  event.respondWith(caches.match(request).then(hit => hit || fetch(request)));
});
