// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Installing the page: served from a folder that holds its manifest and service worker (as make web
// writes them beside it), the page names its manifest and starts the service worker, so that the
// browser offers to install it and it opens with no network. Opened from the disk, or served alone,
// it is the one file it is, and asks for neither.

export function offerInstall() {
  if (!/^https?:$/.test(location.protocol) || !("serviceWorker" in navigator)) return;
  fetch("manifest.webmanifest", { cache: "no-cache" }).then((answer) => {
    if (!answer.ok) return;
    const link = document.createElement("link");
    link.rel = "manifest";
    link.href = "manifest.webmanifest";
    document.head.append(link);
    return navigator.serviceWorker.register("service-worker.js");
  }).catch(() => {
    // No manifest, or no service worker: the page works as it is.
  });
}
