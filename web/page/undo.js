// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// Work never lost: what removes work (a card removed, an example put in place of the work) says what
// it did, with an Undo beside, and Ctrl+Z in the page undoes it too, as long as nothing was typed
// since (then Ctrl+Z is the field's or the editor's own undo, of the typing).

import { $, button } from "./base.js";

// The most steps kept back.
const Steps = 20;

export function makeUndo() {
  const steps = [];  // {said, restore}
  let typedSince = true;

  function show(text, withUndo) {
    const note = $("undo-note");
    note.textContent = text;
    if (withUndo) {
      note.append(" ", button("Undo", "small undo", () => undo()));
      note.querySelector(".undo").setAttribute("aria-keyshortcuts", "Control+Z");
    }
    note.hidden = false;
  }

  // Something was done that restore() undoes; said tells what.
  function did(said, restore) {
    steps.push({ said, restore });
    if (steps.length > Steps) steps.shift();
    typedSince = false;
    show(said, true);
  }

  function undo() {
    const step = steps.pop();
    if (!step) return false;
    step.restore();
    typedSince = false;
    if (steps.length > 0) show(`Undone: ${step.said} Before that: ${steps[steps.length - 1].said}`, true);
    else show(`Undone: ${step.said}`, false);
    return true;
  }

  // Ctrl+Z (or Cmd+Z) while the last thing done is a step kept here: undoes it. Listened to before the
  // fields and editors hear the key.
  document.addEventListener("keydown", (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || e.shiftKey || e.key.toLowerCase() !== "z") return;
    if (typedSince || steps.length === 0) return;
    e.preventDefault();
    e.stopPropagation();
    undo();
  }, true);

  // Something was typed: Ctrl+Z is now the typing's own undo.
  const typed = () => (typedSince = true);

  return { did, undo, typed };
}
