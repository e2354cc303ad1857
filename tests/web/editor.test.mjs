// editor.test.mjs -- the board editor and the shared show in a real browser (Debian's
// Chromium, headless, driven by playwright-core), against the native programs: every
// frame compared is bbstro-record's for the same board file, every refusal is worded as
// bbstro-record --check-board words it, the GIF is bbstro-record's byte for byte.
//
//   node editor.test.mjs --site DIR --record BBSTRO_RECORD
import { test, after, before } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync, rmSync, cpSync } from "node:fs";
import { tmpdir } from "node:os";
import { parseArgs } from "node:util";
import path from "node:path";
import { serve, launchBrowser, watchedPage, axeViolations } from "./harness.mjs";

const { values: args } = parseArgs({ options: { site: { type: "string" }, record: { type: "string" } } });

const BOARDS = {
  "good.toml": 'name = "ACME"\npage_a.line_5 = "the test board"\ndial_1 = "+00 555 0123"\nworld_hq = ["ONE", "TWO"]\n',
  "refused.toml": 'name = "ACME"\npage_a.line_4 = "a line far too long for the first page of the show"\nmore_1 = ["A", "B"]\n',
  "markup.toml": 'page_a.line_5 = "<img src=x onerror=alert(1)>"\n',
};

// The site served, with board files beside it, three times: as itself, from a second
// origin that allows any origin to read them (CORS), and from a third that does not.
let work, site, boards, closedBoards, browser;
before(async () => {
  work = mkdtempSync(path.join(tmpdir(), "bbstro-editor-"));
  cpSync(args.site, path.join(work, "site"), { recursive: true });
  for (const [name, text] of Object.entries(BOARDS)) writeFileSync(path.join(work, "site", name), text);
  site = await serve(path.join(work, "site"));
  boards = await serve(path.join(work, "site"), { cors: true });
  closedBoards = await serve(path.join(work, "site"));
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  site?.close();
  boards?.close();
  closedBoards?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});


const fileOf = (name, text) => {
  const file = path.join(work, name);
  writeFileSync(file, text);
  return file;
};
// bbstro-record's frame `n` of a board file, 24-bit RGB.
const nativeFrame = (board, n) => execFileSync(args.record, ["--board", board, "--start", String(n), "--frames", "1",
                                                             "--format", "rgb", "-o", "-"], { maxBuffer: 1 << 20 });
// What bbstro-record --check-board says of a file: its fault lines.
// (Run beside the file and given its name, as a browser knows only a file's name.)
const nativeFaults = (board) => {
  const run = spawnSync(path.resolve(args.record), ["--check-board", path.basename(board)],
                        { encoding: "utf8", cwd: path.dirname(board) });
  return (run.stdout + run.stderr).split("\n").filter((l) => l.trim() !== "" && !l.startsWith("usage"));
};

// The canvas's pixels and their frame number, read in one go.
const canvasFrame = (page, frame = page.mainFrame()) => frame.evaluate(() => {
  const canvas = document.getElementById("show");
  return { frame: Number(canvas.dataset.frame), pixels: Array.from(canvas.getContext("2d").getImageData(0, 0, 320, 200).data) };
});
const differing = ({ pixels }, rgb) => {
  let n = 0;
  for (let p = 0; p < 320 * 200; p++) {
    if (pixels[4 * p] !== rgb[3 * p] || pixels[4 * p + 1] !== rgb[3 * p + 1] || pixels[4 * p + 2] !== rgb[3 * p + 2]) n++;
  }
  return n;
};
// The canvas now equals bbstro-record's frame of the same number for `board`.
async function assertCanvasIs(page, board, what, frame) {
  const shown = await canvasFrame(page, frame);
  assert.ok(shown.frame >= 1, what);
  assert.equal(differing(shown, nativeFrame(board, shown.frame)), 0, `${what}: frame ${shown.frame} differs from bbstro-record's`);
}

async function openEditor(options = {}) {
  const { page, errors } = await watchedPage(browser, { acceptDownloads: true, ...options });
  await page.goto(`${site.origin}/editor.html`);
  await page.waitForFunction(() => document.body.dataset.ready === "true" && Number(document.getElementById("show").dataset.frame) >= 2);
  return { page, errors };
}
// After a change: two frames on, so that the frame read was drawn with the new board.
const framesLater = async (page, k = 2) => {
  const now = await page.evaluate(() => Number(document.getElementById("show").dataset.frame));
  await page.waitForFunction((n) => Number(document.getElementById("show").dataset.frame) >= n, now + k);
};
const fieldOf = (page, key) => page.locator(`.field[data-key="${key}"]`);

test("every setting has a labelled field, grouped as the pages are, showing its room", async () => {
  const { page, errors } = await openEditor();
  const printed = execFileSync(args.record, ["--print-board"]).toString();
  // Its keys: "key = ..." lines, under "[table]" headers as "table.key".
  let table = "";
  const keys = [];
  for (const line of printed.split("\n")) {
    const header = /^\s*\[([a-z_0-9.]+)\]\s*$/.exec(line);
    if (header) table = `${header[1]}.`;
    const key = /^\s*([a-z_0-9.]+)\s*=/.exec(line);
    if (key) keys.push(table + key[1]);
  }
  assert.ok(keys.length >= 28, `--print-board gave ${keys.length} keys`);
  for (const key of new Set(keys)) {
    const inputs = await fieldOf(page, key).locator("input").count();
    assert.ok(inputs >= 1, `no field for ${key}`);
    // Each input has an accessible name that names its key, in the accessibility tree.
    const named = await page.getByRole("textbox", { name: key }).count();
    assert.ok(named >= inputs, `${key}: ${named} of its ${inputs} fields are named by it in the accessibility tree`);
    for (let k = 0; k < inputs; k++) {
      const input = fieldOf(page, key).locator("input").nth(k);
      const name = await input.evaluate((e) => e.labels[0]?.textContent ?? "");
      assert.ok(name.includes(key), `${key}: its field is labelled "${name}"`);
    }
  }
  const groups = await page.locator("form > fieldset > legend").allTextContents();
  assert.deepEqual(groups, ["The title", "First page: the lines", "First page: addresses and numbers",
                            "Second page: headings and slogan", "Second page: the groups", "The farewell",
                            "The ANSI picture's record (not drawn by the show)"]);
  // The room follows the typing.
  const name = fieldOf(page, "name").locator("input");
  const room = fieldOf(page, "name").locator(".room");
  const before = await room.textContent();
  assert.match(before, /^10 of \d+$/);
  await name.fill("ABCDEFGHIJKL");
  assert.match(await room.textContent(), /^12 of \d+$/);
  const tree = await page.locator("form").ariaSnapshot();
  assert.match(tree, /textbox "name/);
  assert.deepEqual(errors, []);
  await page.close();
});

test("typing redraws the running show: the canvas is bbstro-record's frame for the same board", async () => {
  const { page, errors } = await openEditor();
  await assertCanvasIs(page, fileOf("empty.toml", ""), "the default board");
  await fieldOf(page, "page_a.line_5").locator("input").fill("HeLLo FRoM ThE WeB");
  await fieldOf(page, "polish_hq_2").locator("input").nth(1).fill("NEW");
  await framesLater(page);
  const board = fileOf("typed.toml", 'page_a.line_5 = "HeLLo FRoM ThE WeB"\npolish_hq_2 = ["MODE X", "NEW", "DITHER", "VECTRAL"]\n');
  await assertCanvasIs(page, board, "after typing (first page)");
  // The second page too, once it shows.
  await page.waitForFunction(() => Number(document.getElementById("show").dataset.frame) % 128 >= 66);
  await assertCanvasIs(page, board, "after typing (second page)");
  assert.deepEqual(errors, []);
  await page.close();
});

test("each kind of mistake is shown at its field in the programs' words; the show keeps the last good board", async () => {
  const { page, errors } = await openEditor();
  await fieldOf(page, "page_a.line_5").locator("input").fill("the last good board");
  const good = 'page_a.line_5 = "the last good board"\n';
  // [what, key, input of the field, value, the board file that says the same]
  const mistakes = [
    ["a character code page 437 lacks", "page_a.line_4", 0, "price: 5 €", 'page_a.line_4 = "price: 5 €"\n'],
    ["a name too long", "name", 0, "A NAME MUCH TOO LONG FOR THE TITLE LINE", 'name = "A NAME MUCH TOO LONG FOR THE TITLE LINE"\n'],
    ["an empty group name", "world_hq", 0, "", 'world_hq = ["", "VOID"]\n'],
    ["a farewell line with a dollar", "farewell_3", 0, "costs $5", 'farewell_3 = "costs $5"\n'],
  ];
  for (const [what, key, k, value, file] of mistakes) {
    const input = fieldOf(page, key).locator("input").nth(k);
    const before = await input.inputValue();
    await input.fill(value);
    const native = nativeFaults(fileOf("mistake.toml", good + file));
    assert.ok(native.length >= 1, `${what}: bbstro-record takes it`);
    const shown = await fieldOf(page, key).locator(".fault").textContent();
    // The same rule, from the key on (the form's file has no lines the sysop sees).
    const rule = native.find((l) => l.includes(`${key}:`)).replace(/^.*?:\d+(:\d+)?: /, "");
    assert.equal(shown, rule, what);
    assert.equal(await input.getAttribute("aria-invalid"), "true", what);
    await framesLater(page);
    await assertCanvasIs(page, fileOf("good.toml", good), `${what}: the last good board`);
    await input.fill(before);
    assert.equal(await fieldOf(page, key).locator(".fault").textContent(), "", `${what}: mended`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test("board.toml, the PNGs, the GIF and the farewell taken away are the programs' own", async () => {
  const { page, errors } = await openEditor();
  await fieldOf(page, "name").locator("input").fill("FoRDE");
  await fieldOf(page, "page_b.line_15").locator("input").fill("Bäume ╬ Grüße");
  await fieldOf(page, "distro_1").locator("input").nth(2).fill("COS");
  const take = async (button) => {
    const [download] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
    const file = path.join(work, download.suggestedFilename());
    await download.saveAs(file);
    return file;
  };
  const toml = await take("#save-toml");
  assert.equal(path.basename(toml), "board.toml");
  assert.deepEqual(nativeFaults(toml).filter((l) => !/is fine/.test(l)), []);
  // The frames bbstro-record draws from it are the editor's.
  await framesLater(page);
  await assertCanvasIs(page, toml, "the downloaded board.toml");
  // The GIF, byte for byte.
  const gif = await take("#save-gif");
  const native = path.join(work, "native.gif");
  execFileSync(args.record, ["--board", toml, "-o", native]);
  assert.ok(readFileSync(gif).equals(readFileSync(native)), "the editor's GIF is not bbstro-record's");
  // Each page's PNG: the pixels of bbstro-record's frame.
  for (const [button, frame] of [["#save-page-a", 30], ["#save-page-b", 94]]) {
    const png = await take(button);
    const pixels = await page.evaluate(async (bytes) => {
      const image = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: "image/png" }));
      const c = new OffscreenCanvas(320, 200);
      c.getContext("2d").drawImage(image, 0, 0);
      return Array.from(c.getContext("2d").getImageData(0, 0, 320, 200).data);
    }, Array.from(readFileSync(png)));
    assert.equal(differing({ pixels }, nativeFrame(toml, frame)), 0, `${button}: not frame ${frame}`);
  }
  // The link preview: bbstro-record's first page at 4:3, pixel for pixel.
  const preview = await take("#save-preview");
  const nativePreview = path.join(work, "native-preview.png");
  execFileSync(args.record, ["--board", toml, "--start", "30", "--frames", "1", "--aspect", "-o", nativePreview]);
  const previewDiffers = await page.evaluate(async ([a, b]) => {
    const pixelsOf = async (bytes) => {
      const image = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: "image/png" }));
      const c = new OffscreenCanvas(image.width, image.height);
      c.getContext("2d").drawImage(image, 0, 0);
      return { width: image.width, height: image.height, data: c.getContext("2d").getImageData(0, 0, image.width, image.height).data };
    };
    const [x, y] = [await pixelsOf(a), await pixelsOf(b)];
    if (x.width !== y.width || x.height !== y.height) return `${x.width}x${x.height}, not ${y.width}x${y.height}`;
    let n = 0;
    for (let i = 0; i < x.data.length; i++) if (x.data[i] !== y.data[i]) n++;
    return n;
  }, [Array.from(readFileSync(preview)), Array.from(readFileSync(nativePreview))]);
  assert.equal(previewDiffers, 0, "the link preview is not bbstro-record's --aspect frame 30");
  const farewell = readFileSync(await take("#save-farewell"), "latin1");
  assert.match(farewell, /^\.FoRDE BBS \[1\] /);
  assert.deepEqual(errors, []);
  await page.close();
});

test("a board.toml opened fills the form; a refused one is refused with the programs' messages", async () => {
  const { page, errors } = await openEditor();
  await page.setInputFiles("#open-toml", path.join(work, "site", "good.toml"));
  await page.waitForFunction(() => /opened/.test(document.getElementById("file-status").textContent));
  assert.equal(await fieldOf(page, "page_a.line_5").locator("input").inputValue(), "the test board");
  assert.equal(await fieldOf(page, "world_hq").locator("input").nth(1).inputValue(), "TWO");
  await framesLater(page);
  await assertCanvasIs(page, path.join(work, "site", "good.toml"), "the opened board");
  const refused = path.join(work, "site", "refused.toml");
  await page.setInputFiles("#open-toml", refused);
  await page.waitForFunction(() => /refused/.test(document.getElementById("file-status").textContent));
  const status = await page.locator("#file-status").textContent();
  for (const line of nativeFaults(refused)) assert.ok(status.includes(line), `the editor does not say: ${line}`);
  // Files too large, just past the limit and far past it (past the module's buffer).
  for (const size of [65537, 300000]) {
    const large = fileOf(`large-${size}.toml`, `# ${"x".repeat(size - 3)}\n`);
    await page.setInputFiles("#open-toml", large);
    await page.waitForFunction((n) => document.getElementById("file-status").textContent.includes(n), path.basename(large));
    const said = await page.locator("#file-status").textContent();
    for (const line of nativeFaults(large)) assert.ok(said.includes(line), `the editor does not say: ${line} (${said})`);
  }
  // The form and the show keep the opened board.
  assert.equal(await fieldOf(page, "page_a.line_5").locator("input").inputValue(), "the test board");
  await framesLater(page);
  await assertCanvasIs(page, path.join(work, "site", "good.toml"), "after the refused file");
  assert.deepEqual(errors, []);
  await page.close();
});

test("index.html?board=: a good board shown; a refused, a missing or an unreadable one said, and no show instead", async () => {
  const good = path.join(work, "site", "good.toml");
  const cases = [
    ["same origin", `${site.origin}/index.html?board=good.toml`, "show"],
    ["another origin that allows it", `${site.origin}/index.html?board=${encodeURIComponent(`${boards.origin}/good.toml`)}`, "show"],
    ["refused", `${site.origin}/index.html?board=refused.toml`, /refused/],
    ["missing", `${site.origin}/index.html?board=missing.toml`, /could not be fetched: HTTP 404/],
    ["empty", `${site.origin}/index.html?board=`, /^The address of the board file after \?board= is empty/],
    ["another origin that does not allow it",
     `${site.origin}/index.html?board=${encodeURIComponent(`${closedBoards.origin}/good.toml`)}`, /could not be fetched/],
  ];
  for (const [what, url, expected] of cases) {
    const { page, errors } = await watchedPage(browser);
    await page.goto(url);
    if (expected === "show") {
      await page.waitForFunction(() => Number(document.getElementById("show").dataset.frame) >= 3);
      await assertCanvasIs(page, good, what);
      assert.equal(await page.title(), "ACME BBS", what);
      assert.match(await page.locator("#board-text").textContent(), /the test board/);
    } else {
      await page.waitForSelector("#notice:not([hidden])");
      const notice = await page.locator("#notice").textContent();
      assert.match(notice, expected, `${what}: ${notice}`);
      if (what === "refused") {
        // One fault a line, each as the programs say it.
        const lines = (await page.locator("#notice").innerText()).split("\n").map((l) => l.trim());
        const native = nativeFaults(good.replace("good", "refused"));
        assert.ok(native.length >= 2, "the refused board has one fault");
        for (const line of native) assert.ok(lines.includes(line.replace(/^.*?refused\.toml/, "refused.toml")), `${what}: lacks ${line}`);
      }
      await page.waitForTimeout(300);
      const shown = await page.evaluate(() => ({ frame: document.getElementById("show").dataset.frame,
                                                 display: getComputedStyle(document.getElementById("show")).display,
                                                 poster: document.getElementById("show").classList.contains("poster") }));
      assert.deepEqual(shown, { frame: "0", display: "none", poster: false }, `${what}: the default board appeared`);
    }
    // (a CORS refusal is logged by the browser itself)
    assert.deepEqual(errors.filter((e) => !/CORS|Failed to load|ERR_FAILED|404/.test(e)), [], what);
    await page.close();
  }
});

test("index.html?board=: said at once while it loads; a site that never answers is named after 10 s; no poster fetched",
     async () => {
  // A host that takes the connection and never answers.
  const { createServer } = await import("node:net");
  const sockets = [];
  const silent = createServer((socket) => sockets.push(socket));
  await new Promise((resolve) => silent.listen(0, "127.0.0.1", resolve));
  const boardUrl = `http://127.0.0.1:${silent.address().port}/board.toml`;
  try {
    for (const [what, url] of [["a host that never answers", boardUrl], ["a good board", "good.toml"]]) {
      const { page, errors } = await watchedPage(browser);
      const asked = [];
      page.on("request", (r) => asked.push(r.url()));
      let release;
      const held = new Promise((r) => { release = r; });
      await page.route("**/good.toml", async (route) => { await held; await route.continue(); });
      await page.goto(`${site.origin}/index.html?board=${encodeURIComponent(url)}`);
      const loading = page.locator("#loading");
      await loading.waitFor({ state: "visible", timeout: 2000 });
      assert.equal(await loading.textContent(), `Loading the board from ${url}…`, what);
      assert.equal(await loading.getAttribute("role"), "status");
      if (what === "a good board") {
        release();
        await page.waitForFunction(() => Number(document.getElementById("show").dataset.frame) >= 3);
        assert.equal(await loading.isVisible(), false, "the loading line stays over the show");
      } else {
        const started = Date.now();
        await page.waitForSelector("#notice:not([hidden])", { timeout: 15000 });
        assert.ok(Date.now() - started >= 8000, "the page gave up before 10 s");
        const notice = await page.locator("#notice").textContent();
        assert.equal(notice, `The board file ${url} did not come within 10 seconds: the site that holds it does not answer. ` +
                             "Try again later, or put the file on another site.");
        assert.equal(await loading.isVisible(), false);
      }
      assert.deepEqual(asked.filter((u) => u.endsWith("poster.png")), [], `${what}: poster.png fetched`);
      assert.deepEqual(errors.filter((e) => !/ERR_|Failed to load/.test(e)), [], what);
      await page.close();
    }
  } finally {
    for (const socket of sockets) socket.destroy();
    silent.close();
  }
});

test("a board's text is data: markup in a page line shows as its characters and runs nothing", async () => {
  const line = "<img src=x onerror=alert(1)>";
  const { page, errors } = await watchedPage(browser);
  await page.goto(`${site.origin}/index.html?board=markup.toml`);
  await page.waitForFunction(() => Number(document.getElementById("show").dataset.frame) >= 3);
  assert.ok((await page.locator("#board-text").textContent()).includes(line));
  assert.equal(await page.locator("#board-text img").count(), 0);
  await assertCanvasIs(page, path.join(work, "site", "markup.toml"), "the markup board");
  await page.close();
  const editor = await openEditor();
  // The editor's policy too allows no inline script, and it has none.
  const policy = await editor.page.evaluate(() => ({
    csp: document.querySelector('meta[http-equiv="Content-Security-Policy"]').content,
    inline: [...document.scripts].filter((s) => !s.src).length,
  }));
  assert.match(policy.csp, /script-src 'self' 'wasm-unsafe-eval';/);
  assert.equal(policy.inline, 0);
  await fieldOf(editor.page, "page_a.line_5").locator("input").fill(line);
  await fieldOf(editor.page, "name").locator("input").fill("<b>x</b>");
  await framesLater(editor.page);
  assert.equal(await editor.page.locator("img").count(), 0);
  assert.match(await editor.page.locator("#embed-code").inputValue(), /title="&#60;b&#62;x&#60;\/b&#62; BBS"/);
  await editor.page.waitForTimeout(300);
  assert.deepEqual([...errors, ...editor.errors], []);
  await editor.page.close();
});

test("the editor gives the link and the iframe for a board file's address", async () => {
  const { page, errors } = await openEditor();
  await page.fill("#board-url", `${boards.origin}/good.toml`);
  const link = await page.locator("#share-link").inputValue();
  assert.equal(link, `${site.origin}/index.html?board=${encodeURIComponent(`${boards.origin}/good.toml`)}`);
  const snippet = await page.locator("#embed-code").inputValue();
  assert.match(snippet, /^<iframe src="[^"]+" title="VeLMoRiNDe BBS" style="border: 0; width: 100%; aspect-ratio: 4 \/ 3"><\/iframe>$/);
  // The snippet works in another page.
  const host = await browser.newPage();
  await host.setContent(snippet.replace(/&#38;/g, "&"));
  const frame = await (await host.$("iframe")).contentFrame();
  await frame.waitForFunction(() => Number(document.getElementById("show").dataset.frame) >= 3);
  await assertCanvasIs(host, path.join(work, "site", "good.toml"), "the embedded show", frame);
  await host.close();
  assert.deepEqual(errors, []);
  await page.close();
});

test("a phone: the show above the form and kept in view while typing, at 4:3 and sharp, nothing wider than the screen",
     async () => {
  const { page, errors } = await openEditor({ viewport: { width: 320, height: 568 }, isMobile: true, hasTouch: true });
  // A field far down the form, typed into: the show stays on the screen, and so does the field.
  const field = fieldOf(page, "farewell_3").locator("input");
  await field.focus();
  await page.keyboard.type("X");
  const look = await page.evaluate(() => {
    const canvas = document.getElementById("show").getBoundingClientRect();
    const field = document.activeElement.getBoundingClientRect();
    return { canvasTop: canvas.top, canvasBottom: canvas.bottom, fieldTop: field.top, fieldBottom: field.bottom,
             ratio: canvas.width / canvas.height, width: canvas.width, scrolled: window.scrollY,
             rendering: getComputedStyle(document.getElementById("show")).imageRendering,
             scrollWidth: document.documentElement.scrollWidth };
  });
  assert.ok(look.scrolled > 1000, `the page did not scroll to the field: ${JSON.stringify(look)}`);
  assert.ok(look.canvasTop >= 0 && look.canvasBottom <= 568, `the show is out of view: ${JSON.stringify(look)}`);
  assert.ok(look.fieldTop >= look.canvasBottom && look.fieldBottom <= 568, `the field is hidden: ${JSON.stringify(look)}`);
  assert.ok(Math.abs(look.ratio - 4 / 3) < 0.01, `the show at ${look.ratio}`);
  assert.equal(look.rendering, "pixelated");
  assert.ok(look.width >= 280, `the show is ${look.width} pixels wide`);
  assert.ok(look.scrollWidth <= 320, `the page is ${look.scrollWidth} pixels wide`);
  assert.deepEqual(errors, []);
  await page.close();
});

test("with the keyboard alone: Tab reaches every field and button in order, and typing there redraws the show", async () => {
  const { page, errors } = await openEditor();
  const controls = await page.evaluate(() => [...document.querySelectorAll("input, button, textarea, select")]
    .filter((e) => !e.closest("[hidden]")).map((e) => e.id));
  const reached = [];
  for (let k = 0; k < controls.length + 6 && reached.length < controls.length; k++) {
    await page.keyboard.press("Tab");
    const id = await page.evaluate(() => document.activeElement.id);
    if (id && !reached.includes(id)) reached.push(id);
  }
  assert.deepEqual(reached, controls);
  // Back to the first page line and typed into.
  await page.focus(`#${await fieldOf(page, "page_a.line_4").locator("input").getAttribute("id")}`);
  await page.keyboard.press("Control+A");
  await page.keyboard.type("KeYBoaRD");
  await framesLater(page);
  await assertCanvasIs(page, fileOf("keys.toml", 'page_a.line_4 = "KeYBoaRD"\n'), "typed from the keyboard");
  // A button pressed with the keyboard.
  await page.focus("#save-farewell");
  const [download] = await Promise.all([page.waitForEvent("download"), page.keyboard.press("Enter")]);
  assert.equal(download.suggestedFilename(), "farewell.txt");
  assert.deepEqual(errors, []);
  await page.close();
});

test("axe-core finds no WCAG A or AA violation in the editor, with and without mistakes", async () => {
  const context = await browser.newContext({ bypassCSP: true });
  const page = await context.newPage();
  await page.goto(`${site.origin}/editor.html`);
  await page.waitForFunction(() => document.body.dataset.ready === "true");
  assert.deepEqual(await axeViolations(page), []);
  await page.locator('.field[data-key="name"] input').fill("A NAME MUCH TOO LONG FOR THE TITLE LINE");
  assert.deepEqual(await axeViolations(page), []);
  await context.close();
});
