// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The page's script, which is also its worker's: in the page it starts the page (wiring.js); in the
// worker the page makes of this same script, it serves the runs posted to it.

import { KondHost } from "./base.js";

if (typeof document === "undefined") {
  KondHost.serve(self);
} else {
  import("./wiring.js");
}
