// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// What the page's bundle takes for node's global Buffer wherever the code it bundles names it (the
// language server's facts and runs, which the page's analysis uses as they are): build_page.py hands
// this file to esbuild to inject.
export { Buffer } from "buffer";
