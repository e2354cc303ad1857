// editor.js -- the board's advertisement made in the browser: a form with every setting of
// the board file, built from the module's own table of settings; each keystroke gives the
// form's values to the show's module, which checks them with the programs' check of a
// board and, when they have no fault, draws them from the next frame on (a refused board
// leaves the last good one on the canvas). Faults are shown at their fields in the
// programs' words. What the sysop takes away is made by the modules too: board.toml as the
// programs print a board, PNGs and the GIF by the export module (the recorder's encoders),
// the WebP by a module of its own (the recorder's encoder), with a bar while they are made,
// the farewell as the show prints it. Every text from a board reaches the page as text.
// The work is kept in the browser (localStorage) and restored on the next visit; opening a
// file or starting again can be undone; a board.toml dropped anywhere on the page opens.
// The preview can be paused, held on one page, and is still where less motion is asked for.
"use strict";

(async () => {
  const form = document.getElementById("board");
  const formStatus = document.getElementById("form-status");
  const takeAwayStatus = document.getElementById("take-away-status");
  const fileStatus = document.getElementById("file-status");
  const canvas = document.getElementById("show");
  const context = canvas.getContext("2d");

  // A module that does not come within `seconds` (0: no limit) is given up, so that what
  // waits on it can say so and let the sysop try again.
  const instantiate = async (name, exitProgram, seconds = 0) => {
    const imports = bbstroWasmImports(exitProgram, "the module");  // wasm-imports.js
    const stop = new AbortController();
    const timer = seconds ? setTimeout(() => stop.abort(), seconds * 1000) : undefined;
    try {
      const { instance } = await WebAssembly.instantiateStreaming(fetch(name, { signal: stop.signal }), imports);
      imports.memory = instance.exports.memory;
      instance.exports._initialize();
      return instance.exports;
    } catch (e) {
      if (stop.signal.aborted) throw new Error(`${name} did not come within ${seconds} seconds`);
      throw new Error(`${name}: ${e.message || e}`);
    } finally {
      clearTimeout(timer);
    }
  };
  const cString = (module, pointer) => {
    const bytes = new Uint8Array(module.memory.buffer, pointer);
    return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
  };
  const faultsOf = (module) => cString(module, module.bbstro_board_faults()).split("\n").filter((l) => l !== "").map((l) => {
    const tab = l.indexOf("\t");
    return { key: l.slice(0, tab), message: l.slice(tab + 1) };
  });
  // A board file given to a module: its faults, [{ key, message }] (none: it is in effect).
  const loadBoard = (module, name, bytes) => {
    const fileName = new TextEncoder().encode(name);
    const at = module.bbstro_board_buffer(fileName.length + bytes.length);
    // (Beyond the module's buffer, which holds a file one byte larger than any board file
    // can be, so that it refuses those itself; the same words for any larger one.)
    if (!at) {
      return [{ key: "", message: `${name}: ${bytes.length} bytes: larger than any board file can be ` +
                                  `(at most ${module.bbstro_board_max_size()})` }];
    }
    const buffer = new Uint8Array(module.memory.buffer, at, fileName.length + bytes.length);
    buffer.set(fileName);
    buffer.set(bytes, fileName.length);
    return module.bbstro_board_load(fileName.length, bytes.length) === 0 ? [] : faultsOf(module);
  };
  // The form's values given to a module: for each setting in the table's order the number
  // of its values, then each value's length in bytes and its UTF-8 bytes, every number 32-bit
  // little-endian. Counted rather than separated, so that no character a sysop pastes can
  // run into the next value: the module's check judges every character. Its faults as
  // loadBoard's.
  const giveValues = (module, values) => {
    const encoder = new TextEncoder();
    const parts = [];
    const number = (n) => { const b = new Uint8Array(4); new DataView(b.buffer).setUint32(0, n, true); parts.push(b); };
    for (const setting of values) {
      number(setting.length);
      for (const value of setting) {
        const bytes = encoder.encode(value);
        number(bytes.length);
        parts.push(bytes);
      }
    }
    const size = parts.reduce((n, p) => n + p.length, 0);
    const at = module.bbstro_board_buffer(size);
    if (!at) return [{ key: "", message: "the board is larger than any board could be" }];
    const buffer = new Uint8Array(module.memory.buffer, at, size);
    let offset = 0;
    for (const p of parts) {
      buffer.set(p, offset);
      offset += p.length;
    }
    return module.bbstro_board_values(size) === 0 ? [] : faultsOf(module);
  };

  let show;
  try {
    show = await instantiate("bbstro-board.wasm", () => { throw new Error("the preview ended"); });
    if (!show.bbstro_board_values) throw new Error("this build of the show takes no board");
  } catch (e) {
    formStatus.textContent = `The show could not be loaded: ${e.message || e}.` +
      (location.protocol === "file:" ? " Serve this folder over HTTP (python3 -m http.server)." : "");
    return;
  }
  window.bbstroModule = show;  // for tests

  // --- The form, from the module's table of settings ---------------------------------------
  // Grouped as the pages are; a setting the groups below do not name goes by where it shows.
  const GROUPS = [
    ["title", "The title", (k) => k === "name"],
    ["page-a", "First page: the lines", (k) => k.startsWith("page_a.")],
    ["contact", "First page: addresses and numbers", (k) => ["mail", "node", "dial_1", "dial_2"].includes(k)],
    ["page-b", "Second page: headings and slogan", (k) => k.startsWith("page_b.")],
    ["groups", "Second page: the groups", (k) => /^(world_hq|polish_hq_|distro_|more_)/.test(k)],
    ["farewell", "The farewell", (k) => k.startsWith("farewell")],
    ["ansi", "The ANSI picture's record (not drawn by the show)", (k) => k === "author" || k === "group"],
    ["other", "Other settings", () => true],
  ];
  // Values the programs take but a sysop seldom means, said at their fields.
  const EMPTY_NOTES = {
    name: "The name is empty: the title shows only \u201cBBS\u201d and the farewell no name.",
    dial_1: "The first number is empty: the first page and the farewell show none.",
    dial_2: "The second number is empty: the first page and the farewell show none.",
  };
  const fieldsNow = () => JSON.parse(cString(show, show.bbstro_board_fields()));
  const settings = fieldsNow();
  const idOf = (key) => key.replace(/[^a-z0-9]+/g, "-");
  const element = (tag, props = {}, ...children) => {
    const e = Object.assign(document.createElement(tag), props);
    e.append(...children);
    return e;
  };
  const fieldsets = new Map();
  for (const [id, title] of GROUPS) {
    const set = element("fieldset", { id: `group-${id}` }, element("legend", { textContent: title }));
    fieldsets.set(id, set);
  }
  for (const s of settings) {
    const id = idOf(s.key);
    const group = GROUPS.find(([, , matches]) => matches(s.key))[0];
    const room = element("span", { className: "room", id: `room-${id}` });
    const fault = element("p", { className: "fault", id: `fault-${id}` });
    const note = element("p", { className: "note", id: `note-${id}` });
    const where = element("span", { className: "where", id: `where-${id}`, textContent: ` — ${s.where}` });
    const described = `where-${id} room-${id} fault-${id} note-${id}`;
    const field = element("div", { className: "field", id: `field-${id}` });
    field.dataset.key = s.key;
    if (s.names > 0) {
      // A list: one input a name, the list's room counted for the whole line.
      const names = element("div", { className: "names" });
      for (let k = 0; k < s.names; k++) {
        const input = element("input", { type: "text", id: `${id}-${k + 1}`, autocomplete: "off", spellcheck: false });
        input.dataset.key = s.key;
        input.setAttribute("aria-describedby", described);
        names.append(element("label", { htmlFor: input.id, className: "name" }, element("span", { textContent: `${s.key} name ${k + 1}` }), input));
      }
      field.append(element("fieldset", {}, element("legend", {}, element("code", { textContent: s.key }), where), names, room, fault, note));
    } else {
      const input = element("input", { type: "text", id, autocomplete: "off", spellcheck: false });
      input.dataset.key = s.key;
      input.setAttribute("aria-describedby", described);
      field.append(element("label", { htmlFor: id }, element("code", { textContent: s.key }), where), input, room, fault, note);
    }
    fieldsets.get(group).append(field);
  }
  formStatus.textContent = "";
  for (const set of fieldsets.values()) if (set.querySelector(".field")) form.append(set);

  const inputsOf = (key) => [...form.querySelectorAll("input")].filter((i) => i.dataset.key === key);
  const fill = (fields) => {
    for (const s of fields) {
      const values = Array.isArray(s.value) ? s.value : [s.value];
      inputsOf(s.key).forEach((input, k) => { input.value = values[k] ?? ""; });
    }
  };
  fill(settings);

  const formValues = () => settings.map((s) => inputsOf(s.key).map((i) => i.value));

  // Each field's room and faults, from what the module read last.
  const showState = (faults, fromForm) => {
    const fields = fieldsNow();
    for (const s of fields) {
      const id = idOf(s.key);
      const room = document.getElementById(`room-${id}`);
      if (!room) continue;
      const mine = faults.filter((f) => f.key === s.key);
      // Past its room without a fault: the last character is narrow enough to fit.
      const narrowEnd = s.room > 0 && s.used > s.room && mine.length === 0;
      room.textContent = s.room > 0 ? `${s.used} of ${s.room}${narrowEnd ? ": fits" : ""}` : "";
      room.title = narrowEnd ? "The room counts characters that fill all eight columns; the last character here has " +
                               "no ink in its right-hand columns, so it fits in the place past the room" : "";
      room.classList.toggle("full", s.room > 0 && s.used >= s.room && !narrowEnd);
      // An empty name or number is allowed, but is seldom meant.
      const empty = EMPTY_NOTES[s.key] && inputsOf(s.key).every((i) => i.value.trim() === "") ? EMPTY_NOTES[s.key] : "";
      // The show adds " BBS" itself (the name as the show takes it, without the spaces at its ends).
      const name = s.key === "name" ? inputsOf(s.key)[0].value.trim() : "";
      const twice = / BBS$/i.test(name) ? "The show adds \u201c BBS\u201d to the name itself: the title shows " +
        `\u201c.\u25a0 ${name} BBS \u25a0.\u201d, the farewell \u201c${name} BBS\u201d. Leave it out of the name.` : "";
      document.getElementById(`note-${id}`).textContent = empty || twice;
      // A file's faults name its lines; the form's are shown from the key on.
      document.getElementById(`fault-${id}`).textContent =
        mine.map((f) => (fromForm ? f.message.replace(/^[^:]*:\d+(:\d+)?: /, "") : f.message)).join("\n");
      for (const input of inputsOf(s.key)) input.setAttribute("aria-invalid", mine.length ? "true" : "false");
    }
    const elsewhere = faults.filter((f) => !document.getElementById(`fault-${idOf(f.key)}`));
    formStatus.textContent = elsewhere.map((f) => f.message).join("\n");
    form.dataset.faults = String(faults.length);
  };
  let boardGood = true;
  // The work as it stands, kept for the next visit; `saved`: the values last taken away as
  // board.toml, opened, or started from (leaving with other values asks first).
  const STORE = "bbstro-editor-work";
  let saved = JSON.stringify(formValues());
  const keep = () => {
    try {
      localStorage.setItem(STORE, JSON.stringify({ values: formValues(), saved, boardUrl: boardUrl.value }));
    } catch { /* storage full or refused: the work is only in the page */ }
  };
  const boardChanged = () => {
    const faults = giveValues(show, formValues());
    boardGood = faults.length === 0;
    showState(faults, true);
    updateShare();
    keep();
    preview.changed();
  };
  form.addEventListener("input", boardChanged);
  window.addEventListener("beforeunload", (event) => {
    if (JSON.stringify(formValues()) === saved) return;
    event.preventDefault();
    event.returnValue = "";
  });

  // --- The preview ----------------------------------------------------------------------------
  // Running, the show's own frames (one page held, if asked); paused, or where less motion
  // is asked for, one still frame of the page being edited, drawn again after each change.
  show.bbstro_start();
  const picture = new ImageData(new Uint8ClampedArray(show.memory.buffer, show.bbstro_rgba(), 320 * 200 * 4), 320, 200);
  const period = 1000 / (show.bbstro_frame_rate() || 1000);
  const playButton = document.getElementById("play");
  const pageChoice = document.getElementById("preview-page");
  // The frame a still shows of each page: as the PNGs (the same point of its 64 frames).
  const STILL = { 1: 30, 2: 94 };
  const pageOf = (frame) => ((frame & 64) ? 2 : 1);
  const preview = {
    playing: !window.matchMedia("(prefers-reduced-motion: reduce)").matches,
    editedPage: 0,  // the page of the field edited last, 0 for none
    draw() {
      context.putImageData(picture, 0, 0);
      canvas.dataset.frame = String(show.bbstro_frames_shown());
      canvas.dataset.playing = String(this.playing);
    },
    // The still: the frame shown, when it shows the page wanted, else that page's still frame.
    still() {
      const wanted = Number(pageChoice.value) || this.editedPage;
      const frame = show.bbstro_frames_shown();
      show.bbstro_show_frame(frame > 0 && (!wanted || pageOf(frame) === wanted) ? frame : STILL[wanted || 1]);
      this.draw();
    },
    changed() { if (!this.playing) this.still(); },
    set(playing) {
      this.playing = playing;
      playButton.textContent = playing ? "Pause" : "Play";
      if (playing) next = performance.now();
      else this.still();
    },
  };
  let next = performance.now();
  const tick = (now) => {
    if (preview.playing && now >= next) {
      next = now - next > period ? now + period : next + period;
      show.bbstro_preview_frame();
      preview.draw();
    }
    requestAnimationFrame(tick);
  };
  playButton.addEventListener("click", () => preview.set(!preview.playing));
  pageChoice.addEventListener("change", () => {
    show.bbstro_hold_page(Number(pageChoice.value));
    preview.changed();
  });
  const PAGE_B_GROUPS = ["group-page-b", "group-groups"];
  form.addEventListener("focusin", (event) => {
    const group = event.target.closest("form > fieldset");
    if (!group || ["group-farewell", "group-ansi", "group-other"].includes(group.id)) return;
    const page = PAGE_B_GROUPS.includes(group.id) ? 2 : 1;
    if (page === preview.editedPage) return;
    preview.editedPage = page;
    preview.changed();
  });
  if (!preview.playing) preview.set(false);
  requestAnimationFrame(tick);

  // --- What the sysop takes away -------------------------------------------------------------
  const save = (name, blob) => {
    const a = element("a", { href: URL.createObjectURL(blob), download: name });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    takeAwayStatus.textContent = `${name} saved.`;
  };
  const needGoodBoard = () => {
    if (boardGood) return true;
    takeAwayStatus.textContent = "The board has mistakes, shown at their fields: mend them first.";
    return false;
  };
  const printedBoard = () => cString(show, show.bbstro_board_print());

  document.getElementById("save-toml").addEventListener("click", () => {
    if (!needGoodBoard()) return;
    save("board.toml", new Blob([printedBoard()], { type: "application/toml" }));
    saved = JSON.stringify(formValues());
    keep();
  });
  document.getElementById("save-farewell").addEventListener("click", () => {
    if (needGoodBoard()) save("farewell.txt", new Blob([cString(show, show.bbstro_text(4))], { type: "text/plain" }));
  });

  // The export modules, each loaded the first time it is needed (bbstro-webp.wasm only for a
  // WebP), given the board in effect. One that does not come is given up after 30 s: the
  // larger, bbstro-webp.wasm, is some 680 KB, which needs about 200 kbit/s in that time.
  const EXPORT_MODULE_SECONDS = 30;
  const exporters = {};
  const exportModule = async (name) => {
    exporters[name] ??= instantiate(name, () => { throw new Error("the export ended"); }, EXPORT_MODULE_SECONDS);
    const module = await exporters[name];
    const faults = giveValues(module, formValues());
    if (faults.length) throw new Error(faults.map((f) => f.message).join("\n"));
    return module;
  };
  const making = document.getElementById("making");
  const progress = document.getElementById("export-progress");
  let busy = "";  // the file being made, one at a time
  const exporting = (what, moduleName, make) => async () => {
    if (!needGoodBoard()) return;
    if (busy) {
      takeAwayStatus.textContent = `Still making ${busy}: one file at a time.`;
      return;
    }
    busy = what;
    takeAwayStatus.textContent = `Making ${what}…`;
    try {
      await make(await exportModule(moduleName));
    } catch (e) {
      exporters[moduleName] = undefined;  // a module that failed is loaded afresh next time
      takeAwayStatus.textContent = `${what} could not be made: ${e.message || e}`;
    } finally {
      busy = "";
      making.hidden = true;
    }
  };
  const fileOf = (m, size, type) => new Blob([m.memory.buffer.slice(m.bbstro_export_data(), m.bbstro_export_data() + size)], { type });
  // Frame 30 shows the first page, 94 the second (the same point of each page's 64 frames);
  // upscaled, each pixel a block of sx by sy, as bbstro-record --aspect does: the recorder's
  // indexed PNG, byte for byte.
  const savePage = (name, frame, sx = 1, sy = 1) => exporting(name, "bbstro-export.wasm", async (m) => {
    const size = m.bbstro_export_png(frame, sx, sy);
    if (!size) throw new Error("the PNG encoder failed");
    save(name, fileOf(m, size, "image/png"));
  });
  document.getElementById("save-page-a").addEventListener("click", savePage("page-a.png", 30));
  document.getElementById("save-page-b").addEventListener("click", savePage("page-b.png", 94));
  // The picture a link to the show shows on a forum: preview.png beside index.html.
  document.getElementById("save-preview").addEventListener("click", savePage("preview.png", 30, 5, 6));
  // One turn of both pages, as bbstro-record writes it by default: 128 frames from the first,
  // a few frames a turn of the page's loop, so that the bar moves and the page answers. The
  // bar is labelled with the file; the status line says each quarter done (a screen reader
  // hears those, not every frame).
  const FRAMES = 128, STEP = 4;
  const saveAnimation = (name, moduleName, type) => exporting(name, moduleName, async (m) => {
    if (!m.bbstro_export_start(1, FRAMES, 1)) throw new Error("the encoder could not start");
    document.getElementById("making-label").textContent = `Making ${name}`;
    progress.max = FRAMES;
    progress.value = 0;
    making.hidden = false;
    let quarter = 0;
    for (let done = 0; done < FRAMES;) {
      done = m.bbstro_export_step(STEP);
      if (done < 0) throw new Error("the encoder failed");
      progress.value = done;
      if (Math.floor((4 * done) / FRAMES) > quarter && done < FRAMES) {
        quarter = Math.floor((4 * done) / FRAMES);
        takeAwayStatus.textContent = `Making ${name}: ${done} of ${FRAMES} frames (${Math.round((100 * done) / FRAMES)} %)…`;
      }
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    const size = m.bbstro_export_finish();
    if (!size) throw new Error("the encoder failed at the end");
    save(name, fileOf(m, size, type));
  });
  document.getElementById("save-gif").addEventListener("click", saveAnimation("bbstro.gif", "bbstro-export.wasm", "image/gif"));
  document.getElementById("save-webp").addEventListener("click", saveAnimation("bbstro.webp", "bbstro-webp.wasm", "image/webp"));

  // --- The board file: opened, dropped, started again, undone --------------------------------
  const undoButton = document.getElementById("undo-open");
  let undo = null;  // the form's values before the last opening or new start
  const offerUndo = (label) => {
    undo = formValues();
    undoButton.textContent = label;
    undoButton.hidden = false;
  };
  const putValues = (values) => settings.forEach((s, k) => inputsOf(s.key).forEach((input, n) => {
    input.value = String(values[k]?.[n] ?? "");
  }));
  undoButton.addEventListener("click", () => {
    if (!undo) return;
    putValues(undo);
    undo = null;
    undoButton.hidden = true;
    boardChanged();
    fileStatus.textContent = "Back to the work before.";
  });
  // A board.toml opened: in the form when the programs would take it (read over the board
  // built in, as --board reads it), else refused with their words and the form kept.
  const openFile = async (file) => {
    const faults = loadBoard(show, file.name, new Uint8Array(await file.arrayBuffer()));
    if (faults.length) {
      boardChanged();  // the form's board stays in effect
      fileStatus.textContent = `${file.name} is refused:\n${faults.map((f) => f.message).join("\n")}`;
      return;
    }
    offerUndo(`Undo opening ${file.name}`);
    fill(fieldsNow());
    saved = JSON.stringify(formValues());
    boardChanged();
    fileStatus.textContent = `${file.name} opened.`;
  };
  document.getElementById("open-toml").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    event.target.value = "";
    if (file) await openFile(file);
  });
  document.getElementById("start-again").addEventListener("click", () => {
    offerUndo("Undo starting again");
    fill(settings);
    saved = JSON.stringify(formValues());
    boardChanged();
    fileStatus.textContent = "Started again from the built-in board.";
  });
  // The whole page takes a dropped file, and shows that it will while one is dragged over it.
  let dragging = 0;
  const hasFiles = (event) => [...(event.dataTransfer?.types || [])].includes("Files");
  document.addEventListener("dragenter", (event) => {
    if (!hasFiles(event)) return;
    dragging++;
    document.body.classList.add("dropping");
  });
  document.addEventListener("dragleave", () => {
    if (dragging > 0 && --dragging === 0) document.body.classList.remove("dropping");
  });
  document.addEventListener("dragover", (event) => { if (hasFiles(event)) event.preventDefault(); });
  document.addEventListener("drop", async (event) => {
    if (!hasFiles(event)) return;
    event.preventDefault();
    dragging = 0;
    document.body.classList.remove("dropping");
    const file = event.dataTransfer.files[0];
    if (file) await openFile(file);
  });

  // --- Share and embed -----------------------------------------------------------------------
  const boardUrl = document.getElementById("board-url");
  const escapeHtml = (s) => s.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
  const updateShare = () => {
    const url = boardUrl.value.trim() || "board.toml";
    const link = new URL(`index.html?board=${encodeURIComponent(url)}`, location.href).href;
    document.getElementById("share-link").value = link;
    const name = cString(show, show.bbstro_text(0));
    document.getElementById("embed-code").value =
      `<iframe src="${escapeHtml(link)}" title="${escapeHtml(`${name} BBS`)}" style="border: 0; width: 100%; aspect-ratio: 4 / 3"></iframe>`;
  };
  boardUrl.addEventListener("input", () => {
    updateShare();
    keep();
  });
  const copyStatus = document.getElementById("copy-status");
  const copy = (what, from) => async () => {
    const text = document.getElementById(from).value;
    try {
      await navigator.clipboard.writeText(text);
    } catch {  // no clipboard for this page: selected, for the sysop's own copy
      document.getElementById(from).select();
      copyStatus.textContent = `Select the ${what} and copy it (Ctrl+C): this browser did not let the page copy it.`;
      return;
    }
    copyStatus.textContent = `The ${what} is copied.`;
  };
  document.getElementById("copy-link").addEventListener("click", copy("link", "share-link"));
  document.getElementById("copy-snippet").addEventListener("click", copy("snippet", "embed-code"));

  // The work kept from the last visit, if any.
  try {
    const kept = JSON.parse(localStorage.getItem(STORE) || "null");
    if (kept && Array.isArray(kept.values) && kept.values.length === settings.length) {
      putValues(kept.values);
      if (typeof kept.saved === "string") saved = kept.saved;
      if (typeof kept.boardUrl === "string") boardUrl.value = kept.boardUrl;
      fileStatus.textContent = "Your work from the last visit is back.";
    }
  } catch { /* no storage, or not ours: the built-in board */ }
  boardChanged();
  document.body.dataset.ready = "true";
})();
