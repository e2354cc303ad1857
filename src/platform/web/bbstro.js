// bbstro.js -- runs the show's WebAssembly module in the page: one frame per slot of the
// show's frame rate (not the display's), each presented picture drawn on the canvas, any
// key but a bare modifier ends it, and the farewell is shown on an 80x25 text screen that
// fits the window. What keeps the show from starting is said on the page.
"use strict";

(async () => {
  const canvas = document.getElementById("show");
  const screenText = document.getElementById("console");
  const context = canvas.getContext("2d");

  const showNotice = (...parts) => {
    const notice = document.getElementById("notice");
    notice.replaceChildren(...parts.map((p) => (p.code ? Object.assign(document.createElement("code"), { textContent: p.code })
                                                        : document.createTextNode(p))));
    notice.hidden = false;
    canvas.style.display = "none";
  };
  // A browser fetches no WebAssembly from a file:// page: say how to serve it.
  if (location.protocol === "file:") {
    const folder = decodeURIComponent(location.pathname.replace(/\/[^/]*$/, "")) || ".";
    showNotice("The show runs only when its page is served over HTTP, not opened as a file. Serve this folder, e.g. ",
               { code: `python3 -m http.server 8000 --bind 127.0.0.1 --directory '${folder}'` },
               " and open ", { code: "http://127.0.0.1:8000/" }, ".");
    return;
  }

  // The module's only import: the program's end. Throwing unwinds the module's frame
  // as a process would end; the loop below catches it.
  class ExitStatus {
    constructor(status) { this.status = status; }
  }
  const imports = { env: { exitProgram: (status) => { throw new ExitStatus(status); } } };
  const url = document.currentScript ? new URL("bbstro.wasm", document.currentScript.src) : "bbstro.wasm";
  let instance;
  try {
    ({ instance } = await WebAssembly.instantiateStreaming(fetch(url), imports));
  } catch (e) {
    showNotice("The show could not be loaded: ", { code: String(e.message || e) },
               ". It needs bbstro.wasm next to this page, served as application/wasm, and a browser with WebAssembly SIMD.");
    return;
  }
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

  // The page's icon: a 32x32 square of the picture (the title where the lights meet), as
  // the application icons are cut, taken once when that frame is shown.
  const ICON_FRAME = 60;
  const drawIcon = () => {
    const square = document.createElement("canvas");
    square.width = square.height = 32;
    square.getContext("2d").drawImage(canvas, 188, 1, 32, 32, 0, 0, 32, 32);
    document.getElementById("icon").href = square.toDataURL("image/png");
  };

  // The text screen at the largest font size at which all 80 columns and 25 rows fit the
  // window (on a phone too), measured rather than guessed from the font.
  const fitConsole = () => {
    if (screenText.style.display !== "block") return;
    const probe = 100;
    screenText.style.fontSize = `${probe}px`;
    const box = screenText.getBoundingClientRect();
    let size = Math.floor(probe * Math.min(window.innerWidth / box.width, window.innerHeight / box.height) * 100) / 100;
    screenText.style.fontSize = `${size}px`;
    for (let k = 0; k < 20; k++) {  // rounding of glyph widths may leave it a hair too wide
      const r = screenText.getBoundingClientRect();
      if (r.width <= window.innerWidth && r.height <= window.innerHeight) break;
      size *= 0.98;
      screenText.style.fontSize = `${size}px`;
    }
  };
  window.addEventListener("resize", fitConsole);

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
    fitConsole();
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
        if (show.bbstro_frames_shown() === ICON_FRAME) drawIcon();
      }
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
})();
