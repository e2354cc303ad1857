// bbstro.js -- runs the show's WebAssembly module in the page: one frame per slot of the
// show's frame rate (not the display's), each presented picture drawn on the canvas, any
// key but a bare modifier ends it, and the farewell is shown on an 80x25 text screen.
"use strict";

(async () => {
  const canvas = document.getElementById("show");
  const screenText = document.getElementById("console");
  const context = canvas.getContext("2d");

  // The module's only import: the program's end. Throwing unwinds the module's frame
  // as a process would end; the loop below catches it.
  class ExitStatus {
    constructor(status) { this.status = status; }
  }
  const imports = { env: { exitProgram: (status) => { throw new ExitStatus(status); } } };
  const url = document.currentScript ? new URL("bbstro.wasm", document.currentScript.src) : "bbstro.wasm";
  const { instance } = await WebAssembly.instantiateStreaming(fetch(url), imports);
  const show = instance.exports;
  window.bbstroModule = show;  // for tests and benchmarks
  show._initialize();
  show.bbstro_start();

  const picture = new ImageData(new Uint8ClampedArray(show.memory.buffer, show.bbstro_rgba(), 320 * 200 * 4), 320, 200);
  const period = 1000 / (show.bbstro_frame_rate() || 1000);

  // Keys that make no keystroke on their own, as on the PC.
  const MODIFIERS = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "Super", "Hyper", "Fn", "FnLock",
                             "CapsLock", "NumLock", "ScrollLock", "Symbol", "SymbolLock", "Dead", "Unidentified"]);
  let ended = false;
  const onKey = (event) => {
    if (ended) return;
    if (MODIFIERS.has(event.key)) return;
    event.preventDefault();
    show.bbstro_key();
  };
  window.addEventListener("keydown", onKey);
  // Take the keyboard focus, also when embedded in another page.
  const focus = () => { document.body.focus(); window.focus(); };
  document.addEventListener("pointerdown", focus);
  focus();

  // The text screen: the bytes as a console shows them (LF goes down a line, CR back to
  // the first column), 80 columns by 25 rows.
  const showConsole = () => {
    const bytes = new Uint8Array(show.memory.buffer, show.bbstro_console(), show.bbstro_console_length());
    const rows = Array.from({ length: 25 }, () => []);
    let row = 0, column = 0;
    for (const b of bytes) {
      if (b === 10) { row = Math.min(row + 1, 24); continue; }
      if (b === 13) { column = 0; continue; }
      if (column < 80) rows[row][column++] = String.fromCharCode(b);
    }
    screenText.textContent = rows.map((r) => Array.from({ length: 80 }, (_, i) => r[i] || " ").join("")).join("\n");
    screenText.dataset.bytes = JSON.stringify(Array.from(bytes));
    canvas.style.display = "none";
    screenText.style.display = "block";
  };

  // The show's schedule: frame n at start + n periods; a late frame restarts the schedule
  // rather than being followed by a burst, whatever the display's refresh.
  let next = performance.now();
  const tick = (now) => {
    if (ended) return;
    if (now >= next) {
      next = now - next > period ? now + period : next + period;
      try {
        show.bbstro_frame();
      } catch (e) {
        if (!(e instanceof ExitStatus)) throw e;
        ended = true;
        document.body.dataset.exitStatus = String(e.status);
        showConsole();
        return;
      } finally {
        context.putImageData(picture, 0, 0);
        canvas.dataset.frame = String(show.bbstro_frames_shown());
      }
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
})();
