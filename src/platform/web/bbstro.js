// bbstro.js -- runs the show's WebAssembly module in the page: one frame per slot of the
// show's frame rate (not the display's), each presented picture drawn on the canvas, any
// key but a bare modifier ends it, and so does a click or a tap (embedded in another page,
// the show takes the keyboard only when clicked into); the farewell is shown on an 80x25
// text screen that fits the window, or on a phone its lines in the 8x8 font, wrapped. The board's texts are put in the page as text (from the module, so
// they are the board's in effect); ?board=URL shows the board file at URL; a visitor who
// asked for less motion gets the still first page and starts the show. What keeps the
// show from starting is said on the page, and a board file on its way too. Every board text reaches the page as text,
// never as markup.
"use strict";

// How long a board file may take to come before the page says that its site does not answer.
const BOARD_TIMEOUT_SECONDS = 10;

// A board file's bytes given to the module, checked there by the programs' own checker and
// put in effect when it has no fault. Returns its faults: [{ key, message }], the message
// as the programs print it ("FILE:LINE: key: the rule").
const loadBoard = (show, name, bytes) => {
  const fileName = new TextEncoder().encode(name);
  const at = show.bbstro_board_buffer(fileName.length + bytes.length);
  // (Beyond the module's buffer, which holds a file one byte larger than any board file can
  // be, so that it refuses those itself; the same words for any larger one.)
  if (!at) {
    return [{ key: "", message: `${name}: ${bytes.length} bytes: larger than any board file can be ` +
                                `(at most ${show.bbstro_board_max_size()})` }];
  }
  new Uint8Array(show.memory.buffer, at, fileName.length + bytes.length).set([...fileName, ...bytes]);
  const count = show.bbstro_board_load(fileName.length, bytes.length);
  if (count === 0) return [];
  const at2 = show.bbstro_board_faults();
  const text = new TextDecoder().decode(new Uint8Array(show.memory.buffer, at2, new Uint8Array(show.memory.buffer, at2).indexOf(0)));
  return text.split("\n").filter((l) => l !== "").map((l) => {
    const tab = l.indexOf("\t");
    return { key: l.slice(0, tab), message: l.slice(tab + 1) };
  });
};

(async () => {
  const canvas = document.getElementById("show");
  const screenText = document.getElementById("console");
  const context = canvas.getContext("2d");
  const boardUrl = new URLSearchParams(location.search).get("board");
  // The poster is the built-in board: a page with another board neither shows nor fetches it.
  if (boardUrl === null) canvas.classList.add("poster");
  // In another page's frame the show waits to be clicked into before it takes the keyboard.
  const embedded = window.top !== window.self;
  if (embedded) document.body.classList.add("embedded");

  // Parts: text, { code: "..." } (shown as code), or { list: [...] } (one code a line).
  const code = (text) => Object.assign(document.createElement("code"), { textContent: text });
  const partOf = (p) => {
    if (typeof p === "string") return document.createTextNode(p);
    if (p.list) {
      const list = document.createElement("ul");
      for (const line of p.list) {
        const item = document.createElement("li");
        item.append(code(line));
        list.append(item);
      }
      return list;
    }
    return code(p.code);
  };
  const loading = document.getElementById("loading");
  const showNotice = (...parts) => {
    const notice = document.getElementById("notice");
    notice.replaceChildren(...parts.map(partOf));
    notice.hidden = false;
    loading.hidden = true;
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
  // The C++ runtime's calls: wasm-imports.js, loaded before this page's script.
  const imports = bbstroWasmImports((status) => { throw new ExitStatus(status); }, "the show");
  // The show's own module draws the board it was built with; another board needs the module
  // that reads board files.
  const moduleName = boardUrl === null ? "bbstro.wasm" : "bbstro-board.wasm";
  const url = document.currentScript ? new URL(moduleName, document.currentScript.src) : moduleName;
  let instance, boardText;
  try {
    const moduleLoading = WebAssembly.instantiateStreaming(fetch(url), imports);
    if (boardUrl !== null) {
      // Fetched before the module runs: a board that cannot be had shows no show at all.
      if (boardUrl.trim() === "") {
        showNotice("The address of the board file after ", { code: "?board=" }, " is empty: give the address of a board " +
                   "file, on this site or on one that allows others to read it, e.g. ", { code: "?board=board.toml" }, ".");
        return;
      }
      loading.replaceChildren("Loading the board from ", code(boardUrl), "…");
      loading.hidden = false;
      // A site that never answers is said after a while, rather than a black page for ever.
      const stop = new AbortController();
      const timer = setTimeout(() => stop.abort(), BOARD_TIMEOUT_SECONDS * 1000);
      const failed = (e) => ({ failed: e });
      let answer = await fetch(new URL(boardUrl, location.href), { credentials: "omit", signal: stop.signal }).catch(failed);
      if (!answer.failed && answer.ok) {
        boardText = await answer.arrayBuffer().then((b) => new Uint8Array(b)).catch(failed);
        if (boardText.failed) answer = boardText;
      }
      clearTimeout(timer);
      if (stop.signal.aborted) {
        showNotice("The board file ", { code: boardUrl }, ` did not come within ${BOARD_TIMEOUT_SECONDS} seconds: the site ` +
                   "that holds it does not answer. Try again later, or put the file on another site.");
        return;
      }
      if (answer.failed || !answer.ok) {
        showNotice("The board file ", { code: boardUrl }, " could not be fetched: ",
                   { code: answer.failed ? String(answer.failed.message || answer.failed) : `HTTP ${answer.status}` },
                   ". It must be on this site, or on a site that allows others to read it (CORS).");
        return;
      }
    }
    ({ instance } = await moduleLoading);
  } catch (e) {
    showNotice("The show could not be loaded: ", { code: String(e.message || e) },
               `. It needs ${moduleName} next to this page, served as application/wasm, and a browser with WebAssembly SIMD.`);
    return;
  }
  const show = instance.exports;
  imports.memory = show.memory;
  window.bbstroModule = show;  // for tests and benchmarks
  show._initialize();
  const utf8 = (pointer, length) => new TextDecoder().decode(new Uint8Array(show.memory.buffer, pointer, length));
  const cString = (pointer) => {
    const bytes = new Uint8Array(show.memory.buffer, pointer);
    return utf8(pointer, bytes.indexOf(0));
  };

  if (boardText) {
    // The board file, checked by the module's own checker: its faults as the programs say them.
    const name = decodeURIComponent(new URL(boardUrl, location.href).pathname.split("/").pop() || "board.toml");
    const faults = loadBoard(show, name, boardText);
    if (faults.length) {
      showNotice("The board file ", { code: boardUrl }, " is refused:", { list: faults.map((f) => f.message) });
      return;
    }
  }

  // The board's texts as the page's own text, and its name as the page's title.
  const boardName = cString(show.bbstro_text(0));
  const slogan = cString(show.bbstro_text(1));
  document.title = `${boardName} BBS`;
  const label = `${boardName} BBS: the board's advertisement, its text lit by two moving lights`;
  canvas.setAttribute("aria-label", label);
  canvas.textContent = label;
  const section = (heading, which) => {
    const part = document.createElement("section");
    const title = document.createElement("h2");
    title.textContent = heading;
    const list = document.createElement("ul");
    for (const line of cString(show.bbstro_text(which)).split("\n").map((l) => l.trim()).filter((l) => l !== "")) {
      list.appendChild(Object.assign(document.createElement("li"), { textContent: line }));
    }
    part.append(title, list);
    return part;
  };
  const heading = Object.assign(document.createElement("h1"), { textContent: `${boardName} BBS` });
  const description = Object.assign(document.createElement("p"), { textContent: slogan });
  document.getElementById("board-text").replaceChildren(heading, description, section("The board", 2),
                                                        section("The groups it serves", 3), section("Farewell", 4));
  loading.hidden = true;
  show.bbstro_start();

  const picture = new ImageData(new Uint8ClampedArray(show.memory.buffer, show.bbstro_rgba(), 320 * 200 * 4), 320, 200);
  const period = 1000 / (show.bbstro_frame_rate() || 1000);

  // Keys that make no keystroke on their own, as on the PC.
  const MODIFIERS = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "Super", "Hyper", "Fn", "FnLock",
                             "CapsLock", "NumLock", "ScrollLock", "Symbol", "SymbolLock", "Dead", "Unidentified"]);
  let ended = false, running = false;
  const onKey = (event) => {
    if (ended || !running) return;
    if (MODIFIERS.has(event.key)) return;
    event.preventDefault();
    show.bbstro_key();
  };
  window.addEventListener("keydown", onKey);
  const focus = () => { document.body.focus(); window.focus(); };
  // A click or a tap ends the show as a key does: a phone has no key to press. Embedded in
  // another page, a click into a show that does not have the keyboard gives it the keyboard
  // first (the page around it keeps its own until then); a tap, with no keyboard to give,
  // ends it.
  const onPointer = (event) => {
    if (ended || !running || !event.isPrimary || event.button > 0) return;
    if (embedded && event.pointerType === "mouse" && !document.hasFocus()) {
      focus();
      return;
    }
    show.bbstro_key();
  };
  document.addEventListener("pointerdown", onPointer);
  const focusChanged = () => document.body.classList.toggle("focused", document.hasFocus());
  window.addEventListener("focus", focusChanged);
  window.addEventListener("blur", focusChanged);
  focusChanged();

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
  // window, measured rather than guessed from the font. Returns that size in CSS pixels.
  const fitConsole = () => {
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
    return size;
  };

  // Where 80 columns would make the type smaller than this (a phone), the farewell's lines
  // are shown by themselves instead, wrapped, in the show's 8x8 font.
  const SMALLEST_TYPE = 12;  // CSS pixels
  const farewellCanvas = document.getElementById("farewell");
  const font = new Uint8Array(show.memory.buffer, show.bbstro_font(), 256 * 8).slice();
  // The farewell's lines, each cut at its spaces into rows of at most `columns` characters
  // (a word longer than a row is cut where the row ends), an empty row between two lines.
  const wrapped = (lines, columns) => lines.flatMap((line, k) => {
    const rows = [];
    let row = "";
    for (const word of line.split(/(?<= )/)) {
      if (row !== "" && (row + word).trimEnd().length > columns) {
        rows.push(row.trimEnd());
        row = "";
      }
      row += word;
      while (row.trimEnd().length > columns) {
        rows.push(row.slice(0, columns));
        row = row.slice(columns);
      }
    }
    return [...(k > 0 ? [""] : []), ...rows, row.trimEnd()];
  });
  // The lines drawn with each of the font's pixels a square of `scale` device pixels, a whole
  // number, so that the glyphs stay sharp: the largest scale at which they fit unwrapped when
  // that makes type of SMALLEST_TYPE or more, else the smallest that does, wrapped to fit;
  // smaller only when even that does not fit the screen's height.
  const drawFarewellLines = (lines) => {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.floor(window.innerWidth * ratio), height = Math.floor(window.innerHeight * ratio);
    const longest = Math.max(...lines.map((l) => l.length));
    const readable = Math.ceil((SMALLEST_TYPE * ratio) / 8);
    let scale = Math.min(Math.floor(width / (8 * longest)), Math.floor(height / (8 * lines.length)));
    let rows = lines;
    if (scale < readable) {
      for (scale = readable; scale > 1; scale--) {
        rows = wrapped(lines, Math.floor(width / (8 * scale)));
        if (rows.length * 8 * scale <= height) break;
      }
      if (scale === 1) rows = wrapped(lines, Math.floor(width / 8));
    }
    const columns = Math.max(...rows.map((r) => r.length));
    farewellCanvas.width = columns * 8 * scale;
    farewellCanvas.height = rows.length * 8 * scale;
    // Its size and place in whole device pixels, centred.
    Object.assign(farewellCanvas.style, {
      width: `${farewellCanvas.width / ratio}px`, height: `${farewellCanvas.height / ratio}px`,
      left: `${Math.floor((width - farewellCanvas.width) / 2) / ratio}px`,
      top: `${Math.floor((height - farewellCanvas.height) / 2) / ratio}px`,
    });
    const ink = farewellCanvas.getContext("2d");
    ink.fillStyle = "#000";
    ink.fillRect(0, 0, farewellCanvas.width, farewellCanvas.height);
    ink.fillStyle = "#aaa";  // the text screen's grey
    rows.forEach((row, y) => {
      for (let x = 0; x < row.length; x++) {
        const glyph = row.charCodeAt(x) & 0xFF;
        for (let r = 0; r < 8; r++) {
          for (let c = 0; c < 8; c++) {
            if ((font[glyph * 8 + r] >> (7 - c)) & 1) ink.fillRect(((x * 8) + c) * scale, ((y * 8) + r) * scale, scale, scale);
          }
        }
      }
    });
    farewellCanvas.dataset.scale = String(scale);
    farewellCanvas.dataset.rows = JSON.stringify(rows);
  };

  // The farewell as large as it is readable: the 80x25 text screen where it fits with type of
  // SMALLEST_TYPE, else the lines alone (the text screen stays in the page as text, for
  // screen readers and for copying the numbers, hidden from sight).
  const layoutFarewell = () => {
    if (!ended) return;
    screenText.classList.remove("visually-hidden");
    screenText.style.display = "block";
    const narrow = fitConsole() < SMALLEST_TYPE;
    screenText.classList.toggle("visually-hidden", narrow);
    farewellCanvas.hidden = !narrow;
    if (narrow) drawFarewellLines(screenText.textContent.split("\n").map((r) => r.trimEnd()).filter((r) => r !== ""));
  };
  window.addEventListener("resize", layoutFarewell);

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
    layoutFarewell();
  };

  const present = () => {
    context.putImageData(picture, 0, 0);
    canvas.classList.remove("poster");
    canvas.dataset.frame = String(show.bbstro_frames_shown());
    if (show.bbstro_frames_shown() === ICON_FRAME) drawIcon();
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
        present();
      }
    }
    requestAnimationFrame(tick);
  };
  const run = () => {
    running = true;
    if (!embedded) focus();
    next = performance.now();
    requestAnimationFrame(tick);
  };

  if (window.matchMedia("(prefers-reduced-motion: reduce)").matches) {
    // The first page, still (the frame the preview shows), until the visitor starts it.
    const STILL_FRAME = 30;
    for (let n = 0; n < STILL_FRAME; n++) show.bbstro_frame();
    present();
    document.body.dataset.still = "true";
    const start = document.getElementById("start");
    start.hidden = false;
    const begin = (event) => {
      if (event.type === "keydown" && MODIFIERS.has(event.key)) return;
      event.preventDefault();
      event.stopImmediatePropagation();  // the key that starts the show does not end it
      window.removeEventListener("keydown", begin, true);
      canvas.removeEventListener("click", begin);
      start.removeEventListener("click", begin);
      start.hidden = true;
      delete document.body.dataset.still;
      run();
    };
    window.addEventListener("keydown", begin, true);
    canvas.addEventListener("click", begin);
    start.addEventListener("click", begin);
    if (!embedded) start.focus();
  } else {
    run();
  }
})();
