// editor.test.mjs -- the board editor and the shared show in a real browser (Debian's
// Chromium, headless, driven by playwright-core), against the native programs: every
// frame compared is bbstro-record's for the same board file, every refusal is worded as
// bbstro-record --check-board words it, the GIF and the PNGs are bbstro-record's byte for
// byte, and so is the WebP where the recorder writes one.
//
//   node editor.test.mjs --site DIR --record BBSTRO_RECORD
import { test, after, before } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync, rmSync, cpSync } from "node:fs";
import { tmpdir } from "node:os";
import { parseArgs } from "node:util";
import path from "node:path";
import { serve, launchBrowser, watchedPage, axeViolations, builtInBoard } from "./harness.mjs";

const { values: args } = parseArgs({ options: { site: { type: "string" }, record: { type: "string" } } });
// The texts the build's board gives, which the form starts with and "start again" brings back.
const builtIn = builtInBoard(args.record);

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
  assert.match(before, new RegExp(`^${[...builtIn.get("name")].length} of \\d+$`));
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
  // Each page's PNG and the link preview (the first page at 4:3), byte for byte
  // bbstro-record's indexed PNG of the same frame.
  for (const [button, frame, aspect] of [["#save-page-a", 30, false], ["#save-page-b", 94, false],
                                         ["#save-preview", 30, true]]) {
    const png = await take(button);
    const nativePng = path.join(work, `native-${frame}-${aspect}.png`);
    execFileSync(args.record, ["--board", toml, "--start", String(frame), "--frames", "1", "--format", "png",
                               ...(aspect ? ["--aspect"] : []), "-o", nativePng]);
    assert.ok(readFileSync(png).equals(readFileSync(nativePng)), `${button}: not bbstro-record's PNG of frame ${frame}`);
  }
  // And what a browser decodes of the first page is the recorder's frame.
  const pixels = await page.evaluate(async (bytes) => {
    const image = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: "image/png" }));
    const c = new OffscreenCanvas(320, 200);
    c.getContext("2d").drawImage(image, 0, 0);
    return Array.from(c.getContext("2d").getImageData(0, 0, 320, 200).data);
  }, Array.from(readFileSync(path.join(work, "page-a.png"))));
  assert.equal(differing({ pixels }, nativeFrame(toml, 30)), 0, "page-a.png does not decode to frame 30");
  const farewell = readFileSync(await take("#save-farewell"), "latin1");
  assert.match(farewell, /^\.FoRDE BBS \[1\] /);
  assert.deepEqual(errors, []);
  await page.close();
});

// Whether this bbstro-record writes WebP (--format webp).
const recorderWritesWebp = () => /\bwebp\b/.test(spawnSync(args.record, ["--help"], { encoding: "utf8" }).stdout);

test("the animated WebP: loaded only when asked, every frame the recorder's, at 30 fps; a bar shows how far", async () => {
  const { page, errors } = await openEditor();
  const fetched = [];
  page.on("request", (r) => fetched.push(path.basename(new URL(r.url()).pathname)));
  await fieldOf(page, "name").locator("input").fill("WéBP");
  // A first page's PNG loads the export module, not the WebP's.
  await Promise.all([page.waitForEvent("download"), page.click("#save-page-a")]);
  assert.ok(fetched.includes("bbstro-export.wasm") && !fetched.includes("bbstro-webp.wasm"), fetched.join(" "));
  // Every change of the bar and the status line, as they happen.
  await page.evaluate(() => {
    window.seen = { values: [], labels: [], said: [], shown: [] };
    const bar = document.getElementById("export-progress");
    new MutationObserver(() => {
      window.seen.values.push(bar.value);
      window.seen.labels.push(document.getElementById("making-label").textContent);
    }).observe(bar, { attributes: true, attributeFilter: ["value"] });
    new MutationObserver(() => window.seen.shown.push(!document.getElementById("making").hidden))
      .observe(document.getElementById("making"), { attributes: true, attributeFilter: ["hidden"] });
    new MutationObserver(() => window.seen.said.push(document.getElementById("take-away-status").textContent))
      .observe(document.getElementById("take-away-status"), { childList: true, characterData: true, subtree: true });
  });
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save-webp")]);
  assert.equal(download.suggestedFilename(), "bbstro.webp");
  const webp = path.join(work, "editor.webp");
  await download.saveAs(webp);
  assert.ok(fetched.includes("bbstro-webp.wasm"));
  const seen = await page.evaluate(() => window.seen);
  // The bar: shown, labelled with the file, rising frame by frame to all 128, hidden at the end.
  assert.deepEqual(seen.shown, [true, false]);
  assert.ok(seen.values.length >= 8, `the bar moved ${seen.values.length} times`);
  assert.deepEqual([...seen.values].sort((x, y) => x - y), seen.values, "the bar went back");
  assert.equal(seen.values.at(-1), 128);
  assert.ok(seen.labels.every((l) => l === "Making bbstro.webp"), seen.labels.join(" | "));
  // Said to a screen reader each quarter, not each frame; then the file saved.
  const quarters = seen.said.filter((t) => / of 128 frames/.test(t));
  assert.deepEqual(quarters.map((t) => /^Making bbstro\.webp: (\d+) of 128/.exec(t)?.[1]), ["32", "64", "96"]);
  assert.equal(seen.said.at(-1), "bbstro.webp saved.");
  // Every frame, as Chromium decodes it, is bbstro-record's frame of the same board; the
  // frames last 33, 33, 34 ms in turn, and it loops.
  const board = fileOf("webp.toml", 'name = "WéBP"\n');
  const decoded = await page.evaluate(async (bytes) => {
    const decoder = new ImageDecoder({ data: new Uint8Array(bytes), type: "image/webp" });
    await decoder.tracks.ready;
    const track = decoder.tracks.selectedTrack;
    const frames = [];
    for (let i = 0; i < track.frameCount; i++) {
      const { image } = await decoder.decode({ frameIndex: i });
      const c = new OffscreenCanvas(image.displayWidth, image.displayHeight);
      c.getContext("2d").drawImage(image, 0, 0);
      const rgba = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
      const rgb = new Uint8Array((rgba.length / 4) * 3);
      let opaque = true;
      for (let p = 0; p < rgba.length / 4; p++) {
        rgb.set(rgba.subarray(4 * p, 4 * p + 3), 3 * p);
        opaque &&= rgba[4 * p + 3] === 255;
      }
      const hash = Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", rgb)));
      frames.push({ size: `${c.width}x${c.height}`, ms: image.duration / 1000, opaque, hash: hash.map((b) => b.toString(16).padStart(2, "0")).join("") });
      image.close();
    }
    return { frames, loops: track.repetitionCount };
  }, Array.from(readFileSync(webp)));
  assert.equal(decoded.frames.length, 128);
  assert.equal(decoded.loops, Infinity);
  const native = execFileSync(args.record, ["--board", board, "--frames", "128", "--format", "rgb", "-o", "-"],
                              { maxBuffer: 64 << 20 });
  const { createHash } = await import("node:crypto");
  decoded.frames.forEach((f, i) => {
    assert.equal(f.size, "320x200", `frame ${i + 1}`);
    assert.ok(f.opaque, `frame ${i + 1} is not opaque`);
    assert.equal(f.ms, [33, 33, 34][i % 3], `frame ${i + 1} lasts ${f.ms} ms`);
    const want = createHash("sha256").update(native.subarray(i * 192000, (i + 1) * 192000)).digest("hex");
    assert.equal(f.hash, want, `frame ${i + 1} is not bbstro-record's`);
  });
  // Byte for byte the recorder's WebP, where the recorder writes one.
  if (recorderWritesWebp()) {
    const nativeWebp = path.join(work, "native.webp");
    execFileSync(args.record, ["--board", board, "-o", nativeWebp]);
    assert.ok(readFileSync(webp).equals(readFileSync(nativeWebp)), "the editor's WebP is not bbstro-record's");
  } else {
    console.log("# this bbstro-record writes no WebP: the editor's WebP is checked frame by frame only");
  }
  // The licences of the libraries the export modules are built on are served beside them.
  for (const name of ["giflib", "libpng", "zlib", "libwebp"]) {
    const answer = await fetch(`${site.origin}/licences/${name}.txt`);
    assert.equal(answer.status, 200, name);
    assert.match(await answer.text(), /copyright/i, name);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test("the GIF's bar: shown while it is made, up to all 128 frames; one file at a time; a module that cannot be loaded is said",
     async () => {
  const { page, errors } = await openEditor();
  await page.evaluate(() => {
    window.values = [];
    const bar = document.getElementById("export-progress");
    new MutationObserver(() => window.values.push(bar.value)).observe(bar, { attributes: true, attributeFilter: ["value"] });
  });
  const downloaded = page.waitForEvent("download");
  // A second file asked for while the first is made is refused, said so.
  const said = await page.evaluate(() => {
    document.getElementById("save-gif").click();
    document.getElementById("save-webp").click();
    return document.getElementById("take-away-status").textContent;
  });
  assert.equal(said, "Still making bbstro.gif: one file at a time.");
  const download = await downloaded;
  assert.equal(download.suggestedFilename(), "bbstro.gif");
  const values = await page.evaluate(() => window.values);
  assert.equal(values.at(-1), 128);
  assert.ok(values.length >= 8 && values.every((v, i) => i === 0 || v >= values[i - 1]), values.join(" "));
  assert.equal(await page.locator("#making").isHidden(), true);
  // The WebP's module not to be had, refused or never coming: said, naming it, nothing left
  // half shown, and the next try loads it.
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  for (const [what, answer, says] of [
    ["refused", (route) => route.abort(), /^bbstro\.webp could not be made: bbstro-webp\.wasm: /],
    ["never coming", async (route) => { await held; await route.abort().catch(() => {}); },
     /^bbstro\.webp could not be made: bbstro-webp\.wasm did not come within 30 seconds$/],
  ]) {
    await page.route("**/bbstro-webp.wasm", answer);
    const asked = Date.now();
    await page.click("#save-webp");
    await page.waitForFunction((re) => new RegExp(re).test(document.getElementById("take-away-status").textContent),
                               says.source, { timeout: 45000 }).catch(() => {});
    assert.match(await page.locator("#take-away-status").textContent(), says, what);
    if (what === "never coming") assert.ok(Date.now() - asked >= 28000, `given up after ${Date.now() - asked} ms, not 30 s`);
    assert.equal(await page.locator("#making").isHidden(), true, what);
    await page.unroute("**/bbstro-webp.wasm");
  }
  release();
  const [again] = await Promise.all([page.waitForEvent("download"), page.click("#save-webp")]);
  assert.equal(again.suggestedFilename(), "bbstro.webp");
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
  const title = `${builtIn.get("name")} BBS`.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
  assert.ok(snippet.startsWith('<iframe src="') &&
            snippet.endsWith(`" title="${title}" style="border: 0; width: 100%; aspect-ratio: 4 / 3"></iframe>`), snippet);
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

test("axe-core finds no WCAG A or AA violation in the editor, with and without mistakes, and with its bar", async () => {
  const context = await browser.newContext({ bypassCSP: true });
  const page = await context.newPage();
  await page.goto(`${site.origin}/editor.html`);
  await page.waitForFunction(() => document.body.dataset.ready === "true");
  assert.deepEqual(await axeViolations(page), []);
  // The bar as a download shows it, half way.
  await page.evaluate(() => {
    document.getElementById("making").hidden = false;
    document.getElementById("export-progress").value = 64;
  });
  assert.deepEqual(await axeViolations(page), []);
  assert.equal(await page.getByRole("progressbar", { name: "Making the file" }).count(), 1);
  await page.evaluate(() => { document.getElementById("making").hidden = true; });
  await page.locator('.field[data-key="name"] input').fill("A NAME MUCH TOO LONG FOR THE TITLE LINE");
  assert.deepEqual(await axeViolations(page), []);
  await context.close();
});

// ---- the editor over an hour of work --------------------------------------------------------

// The native frame that shows what a preview holding `page` (1 or 2) shows at its frame `n`:
// the same point of the lights' turn (every 120 frames), on that page.
const heldFrame = (n, page) => {
  for (let m = ((n - 1) % 120) + 1; m <= 1920; m += 120) if (((m & 64) ? 2 : 1) === page) return m;
  throw new Error(`no frame for ${n}`);
};

test("the preview: a still page under reduced motion, the page being edited, pause and play, one page held", async () => {
  const defaults = fileOf("empty.toml", "");
  {
    const { page, errors } = await openEditor({ reducedMotion: "reduce" });
    const frame = () => page.evaluate(() => Number(document.getElementById("show").dataset.frame));
    assert.equal(await frame(), 30);
    await page.waitForTimeout(1000);
    assert.equal(await frame(), 30, "the preview moved under reduced motion");
    await assertCanvasIs(page, defaults, "the still first page");
    assert.equal(await page.locator("#play").textContent(), "Play");
    // A field of the second page edited: the still is the second page, with the new text.
    await fieldOf(page, "page_b.line_2").locator("input").fill("STILL HERE");
    assert.equal(await frame(), 94);
    await assertCanvasIs(page, fileOf("still.toml", 'page_b.line_2 = "STILL HERE"\n'), "the still second page");
    await page.click("#play");
    await page.waitForFunction(() => Number(document.getElementById("show").dataset.frame) > 100);
    assert.equal(await page.locator("#play").textContent(), "Pause");
    assert.deepEqual(errors, []);
    await page.close();
  }
  const { page, errors } = await openEditor();
  // The first page held for more than a page's 64 frames: every frame is of the first page.
  await page.selectOption("#preview-page", "1");
  for (let k = 0; k < 6; k++) {
    const shown = await canvasFrame(page);
    assert.equal(differing(shown, nativeFrame(defaults, heldFrame(shown.frame, 1))), 0, `frame ${shown.frame} held on page 1`);
    await page.waitForTimeout(450);
  }
  await page.selectOption("#preview-page", "2");
  await framesLater(page);
  const second = await canvasFrame(page);
  assert.equal(differing(second, nativeFrame(defaults, heldFrame(second.frame, 2))), 0, "held on page 2");
  // Paused: it stands still, and a change is drawn at once.
  await page.selectOption("#preview-page", "0");
  const running = await page.evaluate(() => Number(document.getElementById("show").dataset.frame));
  await page.click("#play");
  const paused = await page.evaluate(() => Number(document.getElementById("show").dataset.frame));
  assert.ok(paused >= running, `paused at frame ${paused}, not where it was (frame ${running} or after)`);
  await page.waitForTimeout(500);
  assert.equal(await page.evaluate(() => Number(document.getElementById("show").dataset.frame)), paused, "paused, it moved");
  await fieldOf(page, "page_a.line_4").locator("input").fill("PAUSED");
  await assertCanvasIs(page, fileOf("paused.toml", 'page_a.line_4 = "PAUSED"\n'), "a change while paused");
  assert.deepEqual(errors, []);
  await page.close();
});

test("a pasted U+001F or U+001E is a character the check judges, not a separator", async () => {
  const { page, errors } = await openEditor();
  // [key, the value pasted, the same as a board file]
  const cases = [["name", "AB\u001fCD", 'name = "AB\\u001FCD"\n'], ["page_a.line_4", "L4\u001e", 'page_a.line_4 = "L4\\u001E"\n']];
  for (const [key, value, file] of cases) {
    const input = fieldOf(page, key).locator("input");
    const before = await input.inputValue();
    await input.fill(value);
    assert.equal(await input.inputValue(), value);
    const native = nativeFaults(fileOf("control.toml", file));
    assert.equal(native.length, 1, native.join("\n"));
    assert.match(native[0], /the control character U\+001[EF]/);
    assert.equal(await fieldOf(page, key).locator(".fault").textContent(), native[0].replace(/^.*?:\d+(:\d+)?: /, ""), key);
    // That one fault, and no other field's.
    assert.equal(await page.evaluate(() => document.getElementById("board").dataset.faults), "1", key);
    await page.click("#save-toml");
    assert.match(await page.locator("#take-away-status").textContent(), /mistakes/);
    await input.fill(before);
    assert.equal(await page.evaluate(() => document.getElementById("board").dataset.faults), "0");
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test("work is kept over a reload, leaving unsaved work asks first; start again and the opening of a file are undone", async () => {
  const { page, errors } = await openEditor();
  page.removeAllListeners("dialog");
  const dialogs = [];
  page.on("dialog", (d) => { dialogs.push(d.type()); d.accept(); });
  const name = fieldOf(page, "name").locator("input");
  const line4 = fieldOf(page, "page_a.line_4").locator("input");
  await name.fill("");
  await name.focus();
  await page.keyboard.type("Förde");
  await line4.fill("my own line");
  await page.fill("#board-url", "https://boards.example/f.toml");
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.ready === "true");
  assert.deepEqual(dialogs, ["beforeunload"], "leaving with unsaved work did not ask");
  assert.equal(await name.inputValue(), "Förde");
  assert.equal(await line4.inputValue(), "my own line");
  assert.equal(await page.inputValue("#board-url"), "https://boards.example/f.toml");
  await framesLater(page);
  await assertCanvasIs(page, fileOf("kept.toml", 'name = "Förde"\npage_a.line_4 = "my own line"\n'), "the kept work");
  // A file opened after edits: what it gives, and the build's values for what it leaves out,
  // not the edits; undone, the edits are back.
  await page.setInputFiles("#open-toml", path.join(work, "site", "good.toml"));
  await page.waitForFunction(() => /opened/.test(document.getElementById("file-status").textContent));
  assert.equal(await name.inputValue(), "ACME");
  assert.equal(await line4.inputValue(), builtIn.get("page_a.line_4"), "a key the file leaves out kept the edit");
  await framesLater(page);
  await assertCanvasIs(page, path.join(work, "site", "good.toml"), "the opened file");
  await page.click("#undo-open");
  assert.equal(await name.inputValue(), "Förde");
  assert.equal(await line4.inputValue(), "my own line");
  assert.equal(await page.locator("#undo-open").isVisible(), false);
  // Started again: the built-in board; undone: the work.
  await page.click("#start-again");
  assert.equal(await name.inputValue(), builtIn.get("name"));
  await framesLater(page);
  await assertCanvasIs(page, fileOf("empty.toml", ""), "started again");
  await page.click("#undo-open");
  assert.equal(await line4.inputValue(), "my own line");
  // Taken away as board.toml, the work is saved: leaving asks nothing.
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save-toml")]);
  await download.path();
  dialogs.length = 0;
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.ready === "true");
  assert.deepEqual(dialogs, []);
  assert.equal(await line4.inputValue(), "my own line");
  // Still saved after that reload: leaving again asks nothing.
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.ready === "true");
  assert.deepEqual(dialogs, [], "work taken away before a reload counts as unsaved after it");
  // An edit of the form alone is kept, and asked about.
  await line4.fill("edited after");
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.ready === "true");
  assert.deepEqual(dialogs, ["beforeunload"]);
  assert.equal(await line4.inputValue(), "edited after", "an edit of the form was not kept over a reload");
  // Started again, the built-in board has nothing to lose: leaving asks nothing.
  await page.click("#start-again");
  dialogs.length = 0;
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.ready === "true");
  assert.deepEqual(dialogs, [], "leaving the built-in board, started again, asked");
  assert.deepEqual(errors, []);
  await page.close();
});

test("a board.toml dropped anywhere on the editor opens as the file button opens it", async () => {
  const { page, errors } = await openEditor();
  const text = readFileSync(path.join(work, "site", "good.toml"), "utf8");
  const transfer = await page.evaluateHandle((t) => {
    const d = new DataTransfer();
    d.items.add(new File([t], "dropped.toml", { type: "text/plain" }));
    return d;
  }, text);
  await page.dispatchEvent("header", "dragenter", { dataTransfer: transfer });
  await page.dispatchEvent("header", "dragover", { dataTransfer: transfer });
  assert.equal(await page.locator("#drop-zone").isVisible(), true, "no drop state while dragging");
  await page.dispatchEvent("#show", "drop", { dataTransfer: transfer });
  await page.waitForFunction(() => /dropped\.toml opened/.test(document.getElementById("file-status").textContent));
  assert.equal(await page.locator("#drop-zone").isVisible(), false);
  assert.equal(await fieldOf(page, "page_a.line_5").locator("input").inputValue(), "the test board");
  await framesLater(page);
  await assertCanvasIs(page, path.join(work, "site", "good.toml"), "the dropped board");
  await page.click("#start-again");
  assert.deepEqual(errors, []);
  await page.close();
});

test("the form's counters at the room and one past it; a narrow last character fits; an empty name and one ending in BBS are noted", async () => {
  const { page, errors } = await openEditor();
  const room = (key) => fieldOf(page, key).locator(".room");
  const fault = (key) => fieldOf(page, key).locator(".fault");
  const fields = await page.evaluate(() => JSON.parse((() => {
    const m = window.bbstroModule, at = m.bbstro_board_fields(), b = new Uint8Array(m.memory.buffer, at);
    return new TextDecoder().decode(b.subarray(0, b.indexOf(0)));
  })()));
  const roomOf = (key) => fields.find((f) => f.key === key).room;
  // [key, names given (the last one's length is made to fill the room), one name's text]
  // A page line in full blocks, whose ink fills every column; a joined list; a boxed list.
  const cases = [["page_a.line_4", 1, "█"], ["world_hq", 2, "A"], ["distro_1", 4, "A"]];
  for (const [key, count, letter] of cases) {
    const inputs = fieldOf(page, key).locator("input");
    const full = roomOf(key);
    // What the names take beside their letters: the joins, the marks.
    const values = Array.from({ length: count }, () => letter);
    for (let k = 0; k < count; k++) await inputs.nth(k).fill(letter);
    const [used] = (await room(key).textContent()).split(" of ").map(Number);
    const last = letter.repeat(1 + full - used);
    values[count - 1] = last;
    await inputs.nth(count - 1).fill(last);
    assert.equal(await room(key).textContent(), `${full} of ${full}`, `${key} at its room`);
    assert.equal(await room(key).getAttribute("class"), "room full", `${key} at its room is not marked full`);
    assert.equal(await fault(key).textContent(), "", `${key} at its room`);
    const toml = (v) => `${key} = ${count > 1 || key.startsWith("world") || key.startsWith("distro")
      ? `[${v.map((x) => JSON.stringify(x)).join(", ")}]` : JSON.stringify(v[0])}\n`;
    assert.deepEqual(nativeFaults(fileOf("at-room.toml", toml(values))).filter((l) => !/is fine/.test(l)), [], key);
    values[count - 1] = last + letter;
    await inputs.nth(count - 1).fill(values[count - 1]);
    assert.equal(await room(key).textContent(), `${full + 1} of ${full}`, `${key} one past its room`);
    const native = nativeFaults(fileOf("past-room.toml", toml(values)));
    assert.equal(native.length, 1, `${key} one past its room: ${native}`);
    assert.equal(await fault(key).textContent(), native[0].replace(/^.*?:\d+(:\d+)?: /, ""), key);
  }
  await page.click("#start-again");
  // The stock board's slogan: one place past its room, accepted (its last character, ".", is
  // narrow).
  await fieldOf(page, "page_b.line_15").locator("input").fill(".DoNt MiSs ThE OpPorTuNiTy Of YoUr LIFE.");
  assert.match(await room("page_b.line_15").textContent(), /^(\d+) of (\d+): fits$/);
  assert.equal(await room("page_b.line_15").getAttribute("class"), "room");
  assert.match(await room("page_b.line_15").getAttribute("title"), /no ink in its right-hand columns/);
  // An empty name and an empty number: taken, and noted at their fields.
  for (const key of ["name", "dial_1"]) {
    await fieldOf(page, key).locator("input").fill("");
    assert.match(await fieldOf(page, key).locator(".note").textContent(), /is empty/, key);
    assert.equal(await fault(key).textContent(), "");
  }
  await page.click("#start-again");
  assert.equal(await fieldOf(page, "name").locator(".note").textContent(), "");
  // A name that ends in " BBS" (in any case), which the show adds itself: taken, and noted
  // with what it shows, the name without the spaces at its ends.
  for (const [given, shown] of [["F\u00f6rde BBS", "F\u00f6rde BBS"], ["F\u00f6rde bbs ", "F\u00f6rde bbs"]]) {
    await fieldOf(page, "name").locator("input").fill(given);
    const note = await fieldOf(page, "name").locator(".note").textContent();
    assert.ok(note.includes(`adds \u201c BBS\u201d`) && note.includes(`\u201c.\u25a0 ${shown} BBS \u25a0.\u201d`) &&
              note.includes(`\u201c${shown} BBS\u201d`), `${given}: ${note}`);
    assert.equal(await fault("name").textContent(), "");
  }
  await fieldOf(page, "name").locator("input").fill("F\u00f6rde BBSX");
  assert.equal(await fieldOf(page, "name").locator(".note").textContent(), "");
  await page.click("#start-again");
  assert.deepEqual(errors, []);
  await page.close();
});

test("an accented name in a file opened is shown in its field; the share link from an address with spaces, & and ?; copied",
     async () => {
  const context = await browser.newContext({ permissions: ["clipboard-read", "clipboard-write"] });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(`${site.origin}/editor.html`);
  await page.waitForFunction(() => document.body.dataset.ready === "true");
  await page.setInputFiles("#open-toml", fileOf("accent.toml", 'name = "Förde"\n'));
  await page.waitForFunction(() => /opened/.test(document.getElementById("file-status").textContent));
  assert.equal(await fieldOf(page, "name").locator("input").inputValue(), "Förde");
  const address = "https://boards.example/my boards/a&b.toml?v=2";
  await page.fill("#board-url", `  ${address}  `);
  const link = await page.inputValue("#share-link");
  assert.equal(link, `${site.origin}/index.html?board=${encodeURIComponent(address)}`);
  assert.equal(new URL(link).searchParams.get("board"), address);
  await page.click("#copy-link");
  await page.waitForFunction(() => /copied/.test(document.getElementById("copy-status").textContent));
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
  await page.click("#copy-snippet");
  const snippet = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(snippet, await page.inputValue("#embed-code"));
  assert.ok(snippet.includes(`src="${link.replace(/&/g, "&#38;")}"`), snippet);
  assert.ok(snippet.includes('title="Förde BBS"'), snippet);
  await page.click("#start-again");
  assert.deepEqual(errors, []);
  await context.close();
});

test("the first download, a skip link and the links to the show and the README are a few Tab stops from the top", async () => {
  const { page, errors } = await openEditor();
  const stops = [];
  for (let k = 0; k < 5; k++) {
    await page.keyboard.press("Tab");
    stops.push(await page.evaluate(() => document.activeElement.id || document.activeElement.textContent));
  }
  assert.equal(stops[0], "Skip to the board's texts");
  assert.ok(stops.includes("save-toml"), `the first download is not within 5 Tab stops: ${stops}`);
  await page.keyboard.press("Shift+Tab");
  await page.keyboard.press("Shift+Tab");
  await page.keyboard.press("Shift+Tab");
  await page.keyboard.press("Shift+Tab");
  assert.equal(await page.evaluate(() => document.activeElement.className), "skip");
  await page.keyboard.press("Enter");
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.id), "name", "the skip link does not lead to the form");
  for (const [name, url] of [["The show itself", "index.html"], ["The README on board files", "README.txt"]]) {
    const href = await page.getByRole("link", { name }).getAttribute("href");
    assert.ok(href.startsWith(url), href);
    const answer = await fetch(new URL(href, `${site.origin}/editor.html`));
    assert.equal(answer.status, 200, url);
    if (url === "README.txt") assert.match(await answer.text(), /## Your board's data/);
  }
  assert.deepEqual(errors, []);
  await page.close();
});
