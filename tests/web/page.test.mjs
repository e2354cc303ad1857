// page.test.mjs -- the web page in a real browser: Debian's Chromium, headless, driven by
// playwright-core. The page is served on 127.0.0.1 from the built site; every frame the
// canvas shows is compared, colour for colour, with the native program's frame of the
// same number (bbstro-record); keys, the farewell and the frame rate are checked as a
// visitor meets them.
//
//   node page.test.mjs --site DIR --record BBSTRO_RECORD --finder BBSTRO_FRAME_FINDER
import { test, after, before } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { parseArgs } from "node:util";
import path from "node:path";
import { serve, launchBrowser, axeViolations, builtInBoard } from "./harness.mjs";

const { values: args } = parseArgs({ options: { site: { type: "string" }, record: { type: "string" }, finder: { type: "string" } } });

let site, browser, origin;

before(async () => {
  site = await serve(args.site);
  origin = site.origin;
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  site?.close();
});

async function openShow(viewport = { width: 1024, height: 768 }) {
  const page = await browser.newPage({ viewport });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  // Every request the page makes is answered (no missing icon or file).
  page.on("response", (r) => { if (r.status() >= 400) errors.push(`${r.status()} for ${r.url()}`); });
  await page.goto(origin + "/index.html");
  await page.waitForFunction(() => Number(document.getElementById("show").dataset.frame) >= 3);
  return { page, errors };
}

// The canvas's pixels and the number of the frame they are, read in one go.
const canvasFrame = (page) => page.evaluate(() => {
  const canvas = document.getElementById("show");
  const data = canvas.getContext("2d").getImageData(0, 0, 320, 200).data;
  return { frame: Number(canvas.dataset.frame), pixels: Array.from(data) };
});

const nativeFrame = (n) => execFileSync(args.record, ["--start", String(n), "--frames", "1", "--format", "rgb", "-o", "-"],
                                        { maxBuffer: 1 << 20 });

test("the canvas shows the native program's frames, colour for colour", async () => {
  const { page, errors } = await openShow();
  const seen = new Set();
  for (let k = 0; k < 3; k++) {
    const { frame, pixels } = await canvasFrame(page);
    assert.ok(frame >= 1);
    seen.add(frame);
    const rgb = nativeFrame(frame);
    let differing = 0;
    for (let p = 0; p < 320 * 200; p++) {
      if (pixels[4 * p] !== rgb[3 * p] || pixels[4 * p + 1] !== rgb[3 * p + 1] || pixels[4 * p + 2] !== rgb[3 * p + 2] ||
          pixels[4 * p + 3] !== 255) differing++;
    }
    assert.equal(differing, 0, `frame ${frame}: ${differing} pixels differ from the native frame`);
    await page.waitForTimeout(300);
  }
  assert.ok(seen.size >= 2, "the show is not moving");
  // The canvas is shown at 4:3 and sharp.
  const look = await page.evaluate(() => {
    const c = document.getElementById("show");
    const r = c.getBoundingClientRect();
    return { ratio: r.width / r.height, rendering: getComputedStyle(c).imageRendering };
  });
  assert.ok(Math.abs(look.ratio - 4 / 3) < 0.01, `shown at ${look.ratio}, not 4:3`);
  assert.equal(look.rendering, "pixelated");
  assert.deepEqual(errors, []);
  await page.close();
});

test("paced to the show's frame rate, not the display's", async () => {
  const { page } = await openShow();
  const rate = await page.evaluate(() => document.defaultView.bbstroModule.bbstro_frame_rate());
  const first = await page.evaluate(() => [performance.now(), Number(document.getElementById("show").dataset.frame)]);
  await page.waitForTimeout(3000);
  const last = await page.evaluate(() => [performance.now(), Number(document.getElementById("show").dataset.frame)]);
  const measured = (last[1] - first[1]) / ((last[0] - first[0]) / 1000);
  assert.ok(Math.abs(measured - rate) <= 0.15 * rate, `${measured.toFixed(1)} frames a second, not ${rate}`);
  await page.close();
});

test("bare modifiers do not end it; a key does, with the farewell on a text screen", async () => {
  const { page, errors } = await openShow();
  // Left- and right-hand modifiers, AltGr and the lock keys, as a keyboard sends them.
  const modifiers = ["Shift", "ShiftRight", "Control", "ControlRight", "Alt", "AltRight", "AltGraph", "Meta", "MetaRight",
                     "CapsLock", "NumLock", "ScrollLock"];
  for (const key of modifiers) await page.keyboard.press(key);
  const before = await page.evaluate(() => Number(document.getElementById("show").dataset.frame));
  await page.waitForTimeout(400);
  const state = await page.evaluate(() => ({
    frame: Number(document.getElementById("show").dataset.frame),
    console: getComputedStyle(document.getElementById("console")).display,
  }));
  assert.ok(state.frame > before, "the show stopped");
  assert.equal(state.console, "none");

  await page.keyboard.press("a");
  await page.waitForFunction(() => document.body.dataset.exitStatus !== undefined);
  const end = await page.evaluate(() => ({
    status: document.body.dataset.exitStatus,
    text: document.getElementById("console").textContent,
    bytes: JSON.parse(document.getElementById("console").dataset.bytes),
    canvas: getComputedStyle(document.getElementById("show")).display,
  }));
  const farewell = execFileSync(args.finder, ["--farewell"]);
  assert.equal(end.status, "1");
  assert.deepEqual(end.bytes, Array.from(farewell));
  const lines = farewell.toString("latin1").split("\n\r").slice(0, 4);
  const rows = end.text.split("\n");
  assert.equal(rows.length, 25);
  rows.forEach((row) => assert.equal(row.length, 80));
  lines.forEach((line, i) => assert.equal(rows[i], line.padEnd(80, " ")));
  assert.ok(rows.slice(4).every((row) => row.trim() === ""));
  assert.equal(end.canvas, "none");
  assert.deepEqual(errors, []);
  await page.close();
});

test("the schedule on an injected clock: the show's rate on any display, late frames caught up, no burst after a stall",
     async () => {
  // The page's clock and its animation frames are the test's: each tick advances the clock
  // and runs the frame callbacks once, as a display's refresh would.
  const page = await browser.newPage();
  await page.addInitScript(() => {
    let now = 0, callbacks = [];
    performance.now = () => now;
    window.requestAnimationFrame = (cb) => { callbacks.push(cb); return callbacks.length; };
    window.tickDisplay = (ms) => {
      now += ms;
      const due = callbacks;
      callbacks = [];
      for (const cb of due) cb(now);
      return Number(document.getElementById("show").dataset.frame);
    };
    window.displayReady = () => callbacks.length > 0;
  });
  await page.goto(origin + "/index.html");
  await page.waitForFunction(() => window.displayReady());
  const rate = await page.evaluate(() => window.bbstroModule.bbstro_frame_rate());
  const period = 1000 / rate;
  // Ticks of `ms` for `duration` ms; returns the frames shown in that time.
  const run = (ms, duration) => page.evaluate(([ms, duration]) => {
    const first = Number(document.getElementById("show").dataset.frame);
    let last = first;
    for (let t = 0; t < duration; t += ms) last = window.tickDisplay(ms);
    return last - first;
  }, [ms, duration]);
  const near = (frames, expected, what) =>
    assert.ok(Math.abs(frames - expected) <= 1, `${what}: ${frames} frames, not about ${expected}`);

  // [what, tick in ms, for how long]: every display shows the show's rate. (On most of them
  // each frame comes a little late, at the first refresh after its slot: the schedule
  // catches up rather than starting again from the late frame.)
  const displays = [["a 60 Hz display", 16, 2000], ["a 144 Hz display", 7, 2000], ["a 75 Hz display", 13.3, 2000],
                    ["a display at the show's own rate", period + 0.01, 2000]];
  for (const [what, ms, duration] of displays) near(await run(ms, duration), (duration / 1000) * rate, what);

  // A stall of a second (a tab in the background, a busy machine): one frame, then the
  // show's rate again, not a burst of the frames missed.
  const before = await page.evaluate(() => Number(document.getElementById("show").dataset.frame));
  const afterStall = await page.evaluate(() => window.tickDisplay(1000));
  assert.equal(afterStall - before, 1, "a stall shows one frame");
  near(await run(16, 500), 0.5 * rate, "the half second after a stall");
  await page.close();
});

// The farewell as shown on a narrow screen: its rows of text, its scale in device pixels a
// font pixel, its box in CSS pixels, and whether its pixels are exactly the 8x8 font's at
// that scale, grey on black.
const farewellLines = (page) => page.evaluate(() => {
  const c = document.getElementById("farewell");
  const r = c.getBoundingClientRect();
  const rows = JSON.parse(c.dataset.rows || "[]"), scale = Number(c.dataset.scale);
  const font = new Uint8Array(window.bbstroModule.memory.buffer, window.bbstroModule.bbstro_font(), 2048);
  const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
  let wrong = 0;
  for (let y = 0; y < c.height; y++) {
    for (let x = 0; x < c.width; x++) {
      const code = (rows[Math.floor(y / (8 * scale))] || "").charCodeAt(Math.floor(x / (8 * scale))) || 32;
      const ink = (font[code * 8 + (Math.floor(y / scale) % 8)] >> (7 - (Math.floor(x / scale) % 8))) & 1;
      const p = 4 * (y * c.width + x);
      if (data[p] !== (ink ? 0xaa : 0) || data[p + 1] !== data[p] || data[p + 2] !== data[p]) wrong++;
    }
  }
  return { shown: !c.hidden && r.width > 0, rows, scale, ratio: window.devicePixelRatio, wrong,
           box: { left: r.left, top: r.top, right: r.right, bottom: r.bottom },
           width: c.width, height: c.height, textHidden: document.getElementById("console").classList.contains("visually-hidden") };
});

test("a tap on a phone and a click on a desktop end the show; on the phone the farewell is readable, centred, in the show's font",
     async () => {
  const farewell = execFileSync(args.finder, ["--farewell"]).toString("latin1").split("\n\r").slice(0, 4).map((l) => l.trimEnd());
  // [what, the browser context, how the show is ended]
  const cases = [
    ["a phone", { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true }, "tap"],
    ["a small phone", { viewport: { width: 320, height: 568 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true }, "tap"],
    ["a desktop", { viewport: { width: 1024, height: 768 } }, "click"],
  ];
  for (const [what, options, how] of cases) {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(e));
    await page.goto(origin + "/index.html");
    await page.waitForFunction(() => Number(document.getElementById("show").dataset.frame) >= 3);
    if (how === "tap") {
      await page.tap("#show");
    } else {
      // A right click (for the browser's menu) is not a click that ends it.
      await page.click("#show", { button: "right" });
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => document.body.dataset.exitStatus), undefined, `${what}: a right click ended it`);
      await page.click("#show");
    }
    await page.waitForFunction(() => document.body.dataset.exitStatus === "1", null, { timeout: 5000 });
    const bytes = await page.evaluate(() => JSON.parse(document.getElementById("console").dataset.bytes));
    assert.deepEqual(bytes, Array.from(execFileSync(args.finder, ["--farewell"])), what);
    const shown = await farewellLines(page);
    const { width, height } = options.viewport;
    if (how === "tap") {
      assert.ok(shown.shown && shown.textHidden, `${what}: the farewell's lines are not shown`);
      // Every word of the farewell, in order, only wrapped at spaces.
      assert.equal(shown.rows.join(" ").replace(/ +/g, " ").trim(), farewell.join(" ").replace(/ +/g, " ").trim(), what);
      assert.ok(Number.isInteger(shown.scale) && shown.scale >= 1, `${what}: ${JSON.stringify({ ...shown, rows: 0 })}`);
      assert.ok((8 * shown.scale) / shown.ratio >= 12, `${what}: type of ${(8 * shown.scale) / shown.ratio} CSS pixels`);
      assert.equal(shown.wrong, 0, `${what}: ${shown.wrong} pixels are not the font's at ${shown.scale}`);
      const b = shown.box;
      assert.ok(b.left >= 0 && b.top >= 0 && b.right <= width && b.bottom <= height, `${what}: ${JSON.stringify(b)}`);
      assert.ok(Math.abs((b.left + b.right) / 2 - width / 2) <= 1 && Math.abs((b.top + b.bottom) / 2 - height / 2) <= 1,
                `${what}: not centred: ${JSON.stringify(b)}`);
      // In whole device pixels: the canvas's own pixels, unscaled.
      assert.ok(Math.abs((b.right - b.left) * shown.ratio - shown.width) < 0.2, `${what}: ${JSON.stringify({ ...shown, rows: 0 })}`);
    } else {
      assert.ok(!shown.shown && !shown.textHidden, `${what}: the 80x25 text screen is not shown`);
    }
    // A second press after the end does nothing more.
    if (how === "tap") await page.tap("body");
    else await page.click("body");
    assert.deepEqual(errors, [], what);
    await context.close();
  }
});

test("the farewell's 80x25 text screen fits the window, and on a narrow one its lines do, again after a resize", async () => {
  // [width, height] of the window; the last one is the size the page is resized to.
  const viewports = [[320, 480], [1024, 768], [1920, 400], [400, 1920], [1280, 720]];
  const fits = async (page, [width, height]) => {
    const lines = await farewellLines(page);
    if (lines.shown) {
      const b = lines.box;
      assert.ok(b.left >= 0 && b.top >= 0 && b.right <= width && b.bottom <= height, `${width}x${height}: ${JSON.stringify(b)}`);
      assert.ok(8 * lines.scale >= 12, `${width}x${height}: scale ${lines.scale}`);
      return;
    }
    const box = await page.evaluate(() => {
      const c = document.getElementById("console");
      const r = c.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, scrollWidth: c.scrollWidth,
               clientWidth: c.clientWidth, scrollHeight: c.scrollHeight, clientHeight: c.clientHeight };
    });
    const where = `${width}x${height}: text screen at ${JSON.stringify(box)}`;
    assert.ok(box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height, where);
    // (scroll sizes are whole pixels rounded up: one pixel is rounding, not clipping)
    assert.ok(box.scrollWidth <= box.clientWidth + 1 && box.scrollHeight <= box.clientHeight + 1, `${where}: text clipped`);
    // As large as fits: it fills the window's width or its height, nearly.
    assert.ok(box.right - box.left >= 0.9 * width || box.bottom - box.top >= 0.9 * height, `${where}: too small`);
    assert.ok(parseFloat(await page.evaluate(() => getComputedStyle(document.getElementById("console")).fontSize)) >= 12,
              `${where}: type under 12 pixels`);
  };
  for (const [width, height] of viewports.slice(0, -1)) {
    const { page, errors } = await openShow({ width, height });
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => document.body.dataset.exitStatus === "1");
    await fits(page, [width, height]);
    if (width === 320) {
      assert.ok((await farewellLines(page)).shown, "320 pixels wide: the farewell's lines are not shown");
      const last = viewports[viewports.length - 1];
      await page.setViewportSize({ width: last[0], height: last[1] });
      await page.waitForTimeout(200);
      await fits(page, last);
      // Wide enough now for the 80x25 text screen: it is laid out again.
      assert.ok(!(await farewellLines(page)).shown, `${last.join("x")} after a resize: still the narrow window's lines`);
    }
    assert.deepEqual(errors, []);
    await page.close();
  }
});

test("opened as a file, the page says on screen how to serve it", async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  await page.goto(`file://${path.resolve(args.site)}/index.html`);
  await page.waitForSelector("#notice:not([hidden])");
  const notice = await page.evaluate(() => {
    const n = document.getElementById("notice");
    const r = n.getBoundingClientRect();
    return { text: n.textContent, width: r.width, height: r.height, colour: getComputedStyle(n).color };
  });
  assert.ok(notice.width > 0 && notice.height > 0, "the notice is not shown");
  assert.notEqual(notice.colour, "rgb(0, 0, 0)");
  assert.match(notice.text, /served over HTTP/);
  assert.ok(notice.text.includes(`python3 -m http.server 8000 --bind 127.0.0.1 --directory '${path.resolve(args.site)}'`),
            notice.text);
  assert.deepEqual(errors, []);
  await page.close();
});

test("the page's icon is a square of the show's own frame 60", async () => {
  const { page, errors } = await openShow();
  await page.waitForFunction(() => document.getElementById("icon").href.startsWith("data:image/png"), null,
                             { timeout: 10000 });
  const icon = await page.evaluate(async () => {
    const image = new Image();
    image.src = document.getElementById("icon").href;
    await image.decode();
    const c = document.createElement("canvas");
    c.width = image.width;
    c.height = image.height;
    c.getContext("2d").drawImage(image, 0, 0);
    return { width: image.width, height: image.height, pixels: Array.from(c.getContext("2d").getImageData(0, 0, 32, 32).data) };
  });
  assert.equal(icon.width, 32);
  assert.equal(icon.height, 32);
  const rgb = nativeFrame(60);
  let differing = 0;
  for (let y = 0; y < 32; y++) {
    for (let x = 0; x < 32; x++) {
      const p = 3 * ((1 + y) * 320 + 188 + x), q = 4 * (y * 32 + x);
      if (icon.pixels[q] !== rgb[p] || icon.pixels[q + 1] !== rgb[p + 1] || icon.pixels[q + 2] !== rgb[p + 2]) differing++;
    }
  }
  assert.equal(differing, 0, `${differing} of the icon's pixels differ from frame 60`);
  assert.deepEqual(errors, []);
  await page.close();
});

test("embedded, the show leaves the host page's keyboard alone until it is clicked into", async () => {
  const page = await browser.newPage();
  // A host page whose search field has the focus from the start.
  await page.setContent(`<input id="elsewhere" autofocus>
    <iframe id="f" src="${origin}/index.html" style="border: 0; width: 100%; aspect-ratio: 4 / 3"></iframe>`);
  const frame = await (await page.$("#f")).contentFrame();
  await frame.waitForFunction(() => Number(document.getElementById("show").dataset.frame) >= 3);
  await page.keyboard.type("bbs");
  assert.equal(await page.inputValue("#elsewhere"), "bbs", "the host's field lost its typing");
  assert.equal(await page.evaluate(() => document.activeElement.id), "elsewhere");
  // Over the show, the pointer is told to click.
  await page.hover("#f");
  assert.equal(await frame.evaluate(() => getComputedStyle(document.getElementById("focus-hint")).display), "block");
  // The first click gives the show the keyboard and leaves it running; a key then ends it.
  await page.click("#f");
  await page.waitForTimeout(300);
  assert.equal(await frame.evaluate(() => document.body.dataset.exitStatus), undefined, "the click that focused it ended it");
  assert.equal(await frame.evaluate(() => getComputedStyle(document.getElementById("focus-hint")).display), "none");
  // The host page's field clicked again: the show has lost the keyboard, and says so again.
  await page.click("#elsewhere");
  await page.hover("#f");
  assert.equal(await frame.evaluate(() => getComputedStyle(document.getElementById("focus-hint")).display), "block",
               "no hint once the host page has the keyboard back");
  await page.click("#f");
  await page.keyboard.press("x");
  await frame.waitForFunction(() => document.body.dataset.exitStatus === "1");
  assert.equal(await page.inputValue("#elsewhere"), "bbs");
  // The responsive embed: as wide as a phone's page, no wider.
  await page.setViewportSize({ width: 390, height: 844 });
  const box = await page.evaluate(() => [document.getElementById("f").getBoundingClientRect().width,
                                         document.documentElement.scrollWidth]);
  assert.ok(box[0] <= 390 && box[1] <= 390, `the embedded show makes the page ${box[1]} pixels wide`);
  await page.close();
  // On a phone there is no keyboard to give: the first tap into the embedded show ends it.
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  const host = await phone.newPage();
  await host.setContent(`<iframe id="f" src="${origin}/index.html" style="border: 0; width: 100%; aspect-ratio: 4 / 3"></iframe>`);
  const shown = await (await host.$("#f")).contentFrame();
  await shown.waitForFunction(() => Number(document.getElementById("show").dataset.frame) >= 3);
  await host.tap("#f");
  await shown.waitForFunction(() => document.body.dataset.exitStatus === "1", null, { timeout: 5000 })
    .catch(() => assert.fail("a tap into the embedded show on a phone did not end it"));
  await phone.close();
});

test("benchmark: the shader's time per frame in WebAssembly", async () => {
  const { page } = await openShow();
  const ms = await page.evaluate(() => {
    const show = document.defaultView.bbstroModule;
    show.bbstro_bench_shade(120);  // warm up
    let best = Infinity;
    for (let k = 0; k < 5; k++) {
      const t = performance.now();
      show.bbstro_bench_shade(120);
      best = Math.min(best, (performance.now() - t) / 120);
    }
    return best;
  });
  console.log(`# wasm shadeFrame: ${(ms * 1000).toFixed(1)} us per frame (fastest of 5 revolutions)`);
  assert.ok(ms > 0);
  await page.close();
});

// ---- the page read by more than eyes ------------------------------------------------------

test("the board's texts are in the page as text, the canvas has a text alternative, the title and description are the board's",
     async () => {
  const { page, errors } = await openShow();
  const farewell = execFileSync(args.finder, ["--farewell"]).toString("latin1").split("\n\r").slice(0, 4).map((l) => l.trim());
  const seen = await page.evaluate(() => ({
    text: document.getElementById("board-text").textContent,
    title: document.title,
    description: document.querySelector('meta[name="description"]').content,
    og: Object.fromEntries([...document.querySelectorAll('meta[property^="og:"], meta[name^="twitter:"]')]
      .map((m) => [m.getAttribute("property") || m.getAttribute("name"), m.content])),
  }));
  const board = builtInBoard(args.record);
  const title = `${board.get("name")} BBS`;
  assert.equal(seen.title, title);
  assert.equal(seen.description, board.get("page_b.line_15").trim());
  assert.equal(seen.og["og:title"], title);
  assert.equal(seen.og["og:image"], "preview.png");
  assert.equal(seen.og["twitter:card"], "summary_large_image");
  // The board's name, lines, numbers, groups and farewell, as a screen reader gets them.
  const tree = await page.locator("#board-text").ariaSnapshot();
  // The labels are the page's own; a joined list is its names joined by ".", a boxed one
  // its names between marks.
  const expected = [title, `DiAL  [1]  ${board.get("dial_1")}`, `Email   ${board.get("mail")}`,
                    `FIDO.NET  ${board.get("node")}`, board.get("polish_hq_1").join("."),
                    `■ ${board.get("more_2").join(" ■ ")} ■`, ...farewell.filter((l) => l)];
  for (const words of expected) {
    assert.ok(seen.text.includes(words), `the page's text lacks ${words}`);
    assert.ok(tree.replace(/\s+/g, " ").includes(words.replace(/\s+/g, " ")), `the accessibility tree lacks ${words}`);
  }
  // Hidden from sight, not from readers: no display:none, a 1-pixel box.
  const box = await page.evaluate(() => {
    const r = document.getElementById("board-text").getBoundingClientRect();
    return { width: r.width, height: r.height, display: getComputedStyle(document.getElementById("board-text")).display };
  });
  assert.ok(box.width <= 1 && box.height <= 1 && box.display !== "none", JSON.stringify(box));
  const canvas = await page.locator("#show").ariaSnapshot();
  assert.ok(canvas.replace(/''/g, "'").includes(`img "${title}: the board's advertisement`), canvas);
  assert.deepEqual(errors, []);
  await page.close();
});

test("the preview image is the first page as bbstro-record draws it at 4:3; the poster shows before the module has loaded",
     async () => {
  const fresh = path.join(process.env.TMPDIR || "/tmp", `bbstro-preview-${process.pid}.png`);
  execFileSync(args.record, ["--start", "30", "--frames", "1", "--aspect", "-o", fresh]);
  const { readFileSync, rmSync } = await import("node:fs");
  assert.ok(readFileSync(fresh).equals(readFileSync(path.join(args.site, "preview.png"))), "preview.png is not frame 30");
  rmSync(fresh);
  // The module held back: the canvas shows the poster meanwhile.
  const page = await browser.newPage();
  let release;
  const held = new Promise((r) => { release = r; });
  await page.route("**/bbstro.wasm", async (route) => { await held; await route.continue(); });
  const poster = page.waitForResponse((r) => r.url().endsWith("/poster.png") && r.status() === 200);
  await page.goto(origin + "/index.html");
  await poster;
  const look = await page.evaluate(() => ({ background: getComputedStyle(document.getElementById("show")).backgroundImage,
                                            frame: document.getElementById("show").dataset.frame }));
  assert.match(look.background, /poster\.png/);
  assert.equal(look.frame, "0");
  release();
  await page.waitForFunction(() => Number(document.getElementById("show").dataset.frame) >= 2);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById("show")).backgroundImage), "none");
  await page.close();
});

test("less motion asked for: a still first page until a key or click starts the show; that key does not end it", async () => {
  for (const how of ["key", "click"]) {
    const page = await browser.newPage({ reducedMotion: "reduce" });
    const errors = [];
    page.on("pageerror", (e) => errors.push(e));
    await page.goto(origin + "/index.html");
    await page.waitForFunction(() => document.body.dataset.still === "true");
    const still = await page.evaluate(() => Number(document.getElementById("show").dataset.frame));
    await page.waitForTimeout(500);
    assert.equal(await page.evaluate(() => Number(document.getElementById("show").dataset.frame)), still, "the still page moved");
    assert.equal(still, 30);
    // The start button has the focus and a name.
    assert.equal(await page.evaluate(() => document.activeElement.id), "start");
    await page.getByRole("button", { name: "Start the show" }).waitFor();
    if (how === "key") await page.keyboard.press("Enter");
    else await page.click("#show");
    await page.waitForFunction((f) => Number(document.getElementById("show").dataset.frame) > f + 3, still);
    assert.equal(await page.evaluate(() => document.body.dataset.exitStatus), undefined, "the starting key ended the show");
    await page.keyboard.press("x");
    await page.waitForFunction(() => document.body.dataset.exitStatus === "1");
    assert.deepEqual(errors, []);
    await page.close();
  }
});

test("the page's policy allows no inline script, and the page needs none", async () => {
  const { page, errors } = await openShow();
  const policy = await page.evaluate(() => ({
    csp: document.querySelector('meta[http-equiv="Content-Security-Policy"]').content,
    inline: [...document.scripts].filter((s) => !s.src).length,
    handlers: [...document.querySelectorAll("*")].some((e) => [...e.attributes].some((a) => a.name.startsWith("on"))),
  }));
  const scriptSrc = policy.csp.split(";").map((d) => d.trim()).find((d) => d.startsWith("script-src"));
  assert.ok(scriptSrc && !scriptSrc.includes("unsafe-inline") && !/'unsafe-eval'/.test(scriptSrc), policy.csp);
  assert.equal(policy.inline, 0);
  assert.equal(policy.handlers, false);
  // A script put in by markup does not run.
  await page.evaluate(() => {
    const d = document.createElement("div");
    d.innerHTML = '<img src="x-missing" onerror="window.ran = true">';
    document.body.append(d);
  });
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.ran), undefined);
  assert.deepEqual(errors.filter((e) => !String(e).includes("x-missing")), []);
  await page.close();
});

test("axe-core finds no WCAG A or AA violation on the running page, the still page or the farewell", async () => {
  const context = await browser.newContext({ bypassCSP: true });
  const running = await context.newPage();
  await running.goto(origin + "/index.html");
  await running.waitForFunction(() => Number(document.getElementById("show").dataset.frame) >= 3);
  assert.deepEqual(await axeViolations(running), []);
  await running.keyboard.press("x");
  await running.waitForFunction(() => document.body.dataset.exitStatus === "1");
  assert.deepEqual(await axeViolations(running), []);
  await context.close();
  const calm = await browser.newContext({ bypassCSP: true, reducedMotion: "reduce" });
  const still = await calm.newPage();
  await still.goto(origin + "/index.html");
  await still.waitForFunction(() => document.body.dataset.still === "true");
  assert.deepEqual(await axeViolations(still), []);
  await calm.close();
});

test("make-page.mjs: with the site's address (BBSTRO_WEB_URL) the link preview is named by its full address", async () => {
  const { mkdtempSync, readFileSync, rmSync } = await import("node:fs");
  const { tmpdir } = await import("node:os");
  const dir = mkdtempSync(path.join(tmpdir(), "bbstro-page-"));
  const script = path.join(path.dirname(new URL(import.meta.url).pathname), "..", "..", "src", "platform", "web", "make-page.mjs");
  const template = path.join(path.dirname(script), "index.html");
  for (const [url, expected, own] of [["https://bbs.example/ad", "https://bbs.example/ad/preview.png", "https://bbs.example/ad/"],
                                      ["https://bbs.example/ad/", "https://bbs.example/ad/preview.png", "https://bbs.example/ad/"],
                                      ["", "preview.png", null]]) {
    const out = path.join(dir, "index.html");
    execFileSync(process.execPath, [script, path.join(args.site, "bbstro.wasm"), template, out, ...(url ? [url] : [])]);
    const page = readFileSync(out, "utf8");
    assert.ok(page.includes(`<meta property="og:image" content="${expected}">`), url);
    assert.ok(page.includes(`<meta name="twitter:image" content="${expected}">`), url);
    if (own) assert.ok(page.includes(`<meta property="og:url" content="${own}">`), url);
    else assert.doesNotMatch(page, /og:url/, "a relative og:url");
    assert.doesNotMatch(page, /@[A-Z_]+@/, `${url}: a placeholder is left`);
  }
  rmSync(dir, { recursive: true });
});
