// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The line view: two panes over the run's records, of which only the rows in sight are in the page.

import { $, RowHeight, TallestRows, element } from "./base.js";
import { rowElement, rowOfRecord, rowsOf } from "./line_rows.js";
import { Kinds } from "./words.js";

// The geometry of a list of count rows in a pane: past TallestRows pixels its box stays that tall and
// a scroll position stands for a place in the list (the list is scaled); heights are the pane's.
class Scale {
  constructor(count) {
    this.total = count * RowHeight;
    this.height = Math.min(this.total, TallestRows);
  }
  scaled() {
    return this.total > this.height;
  }
  // The most the top row can be: the last row at the pane's foot.
  lastAt(height) {
    return Math.max(0, (this.total - height) / RowHeight);
  }
  // The row (with its fraction) at the top of the pane for a scroll position, and back.
  firstAt(scroll, height) {
    if (this.total <= this.height) return scroll / RowHeight;
    const room = this.height - height;
    return room > 0 ? (Math.min(scroll, room) / room) * ((this.total - height) / RowHeight) : 0;
  }
  scrollFor(r, height) {
    if (this.total <= this.height) return r * RowHeight;
    const rows = (this.total - height) / RowHeight;
    return rows > 0 ? (Math.max(0, Math.min(r, rows)) / rows) * (this.height - height) : 0;
  }
}

// One pane, put in host: its title, its list of rows (minWidth characters wide) and the handlers of
// what is done in it. side: "input" or "output".
function paneOf(host, side, minWidth, on) {
  const wrap = element("div", "pane-wrap");
  const title = element("div", "pane-title", side === "input" ? "Input lines" : "Output lines");
  title.title = side === "input" ? "Each input line and what became of it" : "Each output line beside the input line it came from";
  title.id = `${side}-pane-title`;
  const pane = element("div", `pane ${side}`);
  pane.id = `${side}-pane`;
  pane.tabIndex = 0;
  pane.setAttribute("role", "listbox");
  pane.setAttribute("aria-labelledby", title.id);
  const inner = element("div", "rows");
  inner.style.minWidth = `${minWidth}ch`;
  pane.append(inner);
  wrap.append(title, pane);
  host.append(wrap);
  pane.addEventListener("scroll", () => on.scrolled(pane));
  pane.addEventListener("wheel", (e) => on.wheel(e), { passive: false });
  pane.addEventListener("pointerdown", (e) => on.pointerDown(pane, e));
  pane.addEventListener("click", (e) => {
    const row = e.target.closest(".row");
    if (row && row.dataset.line) on.select(Number(row.dataset.line));
  });
  pane.addEventListener("keydown", (e) => on.key(e));
  return { side, pane, inner };
}

// onSelect(line, tapped) is called with the record of each line selected (tapped: in a pane, by a click
// or a tap).
export function makeView({ onSelect }) {
  // The two panes: a virtual list over the run's records (only the rows in sight, with a few screens
  // of margin, are in the page), the input lines on the left, what each became on the right, in the
  // same rows; both scroll together, and the selected line is marked in both.
  const view = {
    rows: new Int32Array(0),  // by row (at): a record's index, or -(k + 1) for the heading of input k
    selected: -1,
    range: [0, 0],
    panes: null,
    shown: null,  // what the panes show: {result, kindOfEvent} (by event number, the kind's index in Kinds)
    build(shown) {
      const result = shown.result;
      this.shown = shown;
      const host = $("line-view");
      host.textContent = "";
      this.selected = -1;
      this.range = [0, 0];
      if (result.inputs.length === 0) {
        this.panes = null;
        host.append(element("p", "empty", "No input file was processed, so there are no lines to show."));
        return;
      }
      const widest = result.records.widest;
      // The number column is as wide as the largest number either pane shows.
      const largest = Math.max(...result.inputs.map((input) => Math.max(input.lines, input.written || 0)));
      const digits = Math.max(4, String(largest).length);
      host.style.setProperty("--num-digits", String(digits));
      this.panes = ["input", "output"].map((side) => paneOf(host, side, Math.min(widest, 600) + digits + 10, {
        scrolled: (pane) => this.scrolled(pane),
        wheel: (e) => this.wheel(e),
        pointerDown: (pane, e) => this.pointerDown(pane, e),
        select: (line) => this.select(line, false, true),
        key: (e) => this.key(e),
      }));
      // Panes just made are at their top: the first rows need no layout to be known.
      this.fresh = true;
      this.filter();
    },
    // The rows the filter lets through, with a heading for each input.
    filter() {
      if (!this.shown || !this.panes) return;
      const kinds = new Set([...document.querySelectorAll("#filter input:checked")].map((c) => Kinds.indexOf(c.value)));
      this.rows = rowsOf(this.shown, kinds);
      this.scale = new Scale(this.rows.length);
      for (const p of this.panes) p.inner.style.height = `${this.scale.height}px`;
      this.range = [0, 0];
      // In a scaled list the row at the top is kept here (see scrolled); a new list starts at its top,
      // a list filtered again where the scroll position stands for.
      const scroll = this.fresh ? 0 : this.panes[0].pane.scrollTop;
      this.at = this.scale.firstAt(scroll, this.viewHeight(this.fresh));
      this.placed = scroll;
      this.render(true, this.fresh ? 0 : undefined);
      this.fresh = false;
    },
    // Puts the scaled list's top row at `at` and the panes' scroll position where it stands for.
    place(at) {
      const height = this.viewHeight(false);
      this.at = Math.max(0, Math.min(at, this.scale.lastAt(height)));
      const scroll = this.scale.scrollFor(this.at, height);
      this.syncing = true;
      for (const p of this.panes) p.pane.scrollTop = scroll;
      this.syncing = false;
      this.placed = this.panes[0].pane.scrollTop;
      this.render(false);
    },
    // Past TallestRows the scroll position stands for a place in the list, so a native step of the
    // wheel or of the scrollbar's arrows and track would skip thousands of rows. There the wheel moves
    // by as many rows as it would move pixels in a list of any other size, and so does a scroll of up to
    // a page (the scrollbar's arrows and track); the thumb dragged, or a longer jump, goes to the place
    // in the list that the scroll position stands for.
    wheel(e) {
      if (!this.panes || !this.scale.scaled() || e.ctrlKey) return;
      e.preventDefault();
      const height = this.viewHeight(false);
      const rows = e.deltaMode === 1 ? e.deltaY : e.deltaMode === 2 ? e.deltaY * (height / RowHeight) : e.deltaY / RowHeight;
      this.place(this.at + rows);
    },
    pointerDown(pane, e) {
      this.dragging = false;
      if (!this.scale.scaled() || e.offsetX < pane.clientWidth) return;
      // On the scrollbar: is it the thumb?
      const track = pane.clientHeight;
      const thumb = Math.max(20, (track * track) / pane.scrollHeight);
      const thumbTop = (pane.scrollTop / Math.max(1, pane.scrollHeight - track)) * (track - thumb);
      this.dragging = e.offsetY >= thumbTop && e.offsetY <= thumbTop + thumb;
      const done = () => {
        this.dragging = false;
        window.removeEventListener("pointerup", done);
      };
      window.addEventListener("pointerup", done);
    },
    rowOf(line) {
      return rowOfRecord(this.rows, this.shown.result.inputs, line);
    },
    scrolled(pane) {
      if (this.syncing) return;
      if (this.scale.scaled()) {
        const height = this.viewHeight(false);
        const delta = pane.scrollTop - this.placed;
        if (Math.abs(delta) < 1) return;
        // Up to a page (an arrow, the track): by rows; the thumb dragged, or a jump: to that place.
        const jump = this.dragging || Math.abs(delta) > height;
        this.place(jump ? this.scale.firstAt(pane.scrollTop, height) : this.at + delta / RowHeight);
        return;
      }
      for (const p of this.panes) {
        if (p.pane !== pane && p.pane.scrollTop !== pane.scrollTop) {
          this.syncing = true;
          p.pane.scrollTop = pane.scrollTop;
          this.syncing = false;
        }
      }
      if (!this.frame) {
        this.frame = requestAnimationFrame(() => {
          this.frame = 0;
          this.render(false);
        });
      }
    },
    // The rows in sight and a few screens around them. top, when known, saves asking the page for the
    // scroll position (which would lay the page out first).
    render(force, top) {
      if (!this.panes) return;
      const pane = this.panes[0].pane;
      const scroll = top === undefined ? pane.scrollTop : top;
      const height = this.viewHeight(top !== undefined);
      const screen = Math.max(10, Math.ceil(height / RowHeight));
      const scaled = this.scale.scaled();
      const at = scaled ? this.at : this.scale.firstAt(scroll, height);
      const first = Math.floor(at);
      const [from, to] = this.range;
      if (!force && !scaled && first >= from + screen && first + screen <= to - screen) return;
      // Scaled rows move with every scroll, so they are placed afresh each time, with less margin.
      const start = Math.max(0, first - (scaled ? 1 : 2) * screen);
      const end = Math.min(this.rows.length, first + (scaled ? 2 : 3) * screen);
      this.range = [start, end];
      const topOf = (r) => (scaled ? scroll + (r - at) * RowHeight : r * RowHeight);
      for (const p of this.panes) {
        const frag = document.createDocumentFragment();
        for (let r = start; r < end; r++) {
          const row = rowElement(this.shown, this.rows, p.side, r);
          row.style.top = `${topOf(r)}px`;
          frag.append(row);
        }
        p.inner.textContent = "";
        p.inner.append(frag);
      }
      this.mark();
    },
    // The panes' height: min(60vh, 520px) in style.css, known without a layout for new panes.
    viewHeight(estimate) {
      return estimate ? Math.min(window.innerHeight * 0.6, 520) : this.panes[0].pane.clientHeight || 400;
    },
    mark() {
      for (const p of this.panes) {
        for (const old of p.inner.querySelectorAll(".row.selected")) {
          old.classList.remove("selected");
          old.setAttribute("aria-selected", "false");
        }
        const row = this.selected >= 0 && $(`${p.side}-row-${this.selected}`);
        if (row) {
          row.classList.add("selected");
          row.setAttribute("aria-selected", "true");
          p.pane.setAttribute("aria-activedescendant", row.id);
        } else {
          p.pane.removeAttribute("aria-activedescendant");
        }
      }
    },
    // Selects a record; reveal scrolls it into sight (and, when the filter hides it, shows all kinds);
    // tapped: the line was clicked or tapped in a pane.
    select(line, reveal, tapped = false) {
      if (!this.panes) return;
      this.selected = line;
      if (reveal) {
        let r = this.rowOf(line);
        if (this.rows.at(r) !== line) {
          for (const c of document.querySelectorAll("#filter input")) c.checked = true;
          this.filter();
          r = this.rowOf(line);
        }
        const pane = this.panes[0].pane;
        const height = this.viewHeight(false);
        const at = this.scale.scaled() ? this.at : this.scale.firstAt(pane.scrollTop, height);
        if (r < at || r + 1 > at + height / RowHeight) {
          const top = Math.max(0, r - height / RowHeight / 2);
          if (this.scale.scaled()) {
            this.place(top);
          } else {
            pane.scrollTop = this.scale.scrollFor(top, height);
            this.scrolled(pane);
          }
        }
        this.render(true);
      }
      this.mark();
      onSelect(line, tapped);
    },
    // Puts the keyboard's focus on the input pane, where the selected line is the active one (after a
    // link elsewhere selected it, so that the arrow keys go on from there).
    focus() {
      if (this.panes) this.panes[0].pane.focus({ preventScroll: true });
    },
    // The next (step 1) or previous (-1) row after the selection that holds a line of the kind.
    jump(step, kind) {
      if (!this.panes) return false;
      const want = Kinds.indexOf(kind);
      const records = this.shown.result.records;
      let r = this.selected >= 0 ? this.rowOf(this.selected) : (step > 0 ? -1 : this.rows.length);
      for (r += step; r >= 0 && r < this.rows.length; r += step) {
        const line = this.rows.at(r);
        if (line >= 0 && (want < 0 || this.shown.kindOfEvent[records.outcome[line]] === want)) {
          this.select(line, true);
          return true;
        }
      }
      $("announce").textContent = `No ${step > 0 ? "next" : "previous"} line of that kind.`;
      return false;
    },
    key(e) {
      const pageRows = Math.max(1, Math.floor(this.panes[0].pane.clientHeight / RowHeight) - 1);
      const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: pageRows, PageUp: -pageRows };
      if (e.key === "n" || e.key === "p") {
        this.jump(e.key === "n" ? 1 : -1, $("jump-kind").value);
      } else if (e.key in moves || e.key === "Home" || e.key === "End") {
        let r = this.selected >= 0 ? this.rowOf(this.selected) : -1;
        r = e.key === "Home" ? 0 : e.key === "End" ? this.rows.length - 1 : r + moves[e.key];
        r = Math.max(0, Math.min(this.rows.length - 1, r));
        const step = e.key === "ArrowUp" || e.key === "PageUp" || e.key === "End" ? -1 : 1;
        while (r >= 0 && r < this.rows.length && this.rows.at(r) < 0) r += step;
        if (r < 0 || r >= this.rows.length) r = this.rowOf(this.selected);
        if (this.rows.at(r) >= 0) this.select(this.rows.at(r), true);
      } else {
        return;
      }
      e.preventDefault();
    },
  };

  return view;
}
