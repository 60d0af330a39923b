// Keeps the page's files so that the game starts again with no network once it has loaded.
// The cache is named after the build; an older build's cache is dropped when this one starts.
const CACHE = "tindarels-@VERSION@";
const FILES = ["./", "index.html", "tindarels-page.js", "tindarels.js", "tindarels.wasm",
               "tindarels.data", "manifest.webmanifest", "tindarels.svg"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("tindarels-") && n !== CACHE)
                                      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The page's own files come from the cache first; anything else (a game server) goes to the net.
self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(event.request, {ignoreSearch: true}).then((hit) => hit || fetch(event.request))));
});
