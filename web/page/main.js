// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The page's script, which is also its workers': in the page it starts the page (wiring.js); in the
// worker the page makes of this same script for its runs, it serves the runs posted to it; in the one
// it makes for the analysis while the work is typed (named so), it serves that (analysis.js).

import { KondHost } from "./base.js";

if (typeof document !== "undefined") {
  import("./wiring.js");
} else if (self.name === "kond-analysis") {
  import("./analysis.js").then(({ serveAnalysis }) => serveAnalysis(self));
} else {
  KondHost.serve(self);
}
