// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The playground's service worker, served beside the page (make web writes it into the page's folder
// with the page's own digest in its cache's name): it keeps the page, its manifest and its icon, so
// that the page, installed or not, opens with no network. The network comes first, so that a newer
// page is seen as soon as it is served; the kept copy answers when the network does not.
"use strict";

const Cache = "kond-playground-/*DIGEST*/";
const Kept = ["index.html", "manifest.webmanifest", "icon.svg"];

self.addEventListener("install", (e) => {
  e.waitUntil(caches.open(Cache).then((cache) => cache.addAll(Kept)).then(() => self.skipWaiting()));
});

// The copies of an older page go.
self.addEventListener("activate", (e) => {
  e.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("kond-playground-") && n !== Cache).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (e) => {
  const request = e.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  e.respondWith(fetch(request).then((answer) => {
    if (answer.ok && Kept.some((name) => new URL(name, self.registration.scope).href === request.url)) {
      const copy = answer.clone();
      caches.open(Cache).then((cache) => cache.put(request, copy));
    }
    return answer;
  }, () => caches.open(Cache).then((cache) => cache.match(request, { ignoreSearch: true })
    // A page of the folder asked for with no network: the page.
    .then((kept) => kept || (request.mode === "navigate" ? cache.match("index.html") : Response.error())))));
});
