// harness.mjs -- what the browser tests share: the built site served on 127.0.0.1 (a
// second server on another port stands for another origin), and Debian's Chromium,
// headless, driven by playwright-core.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { createServer } from "node:net";
import path from "node:path";
import { chromium } from "playwright-core";

const freePort = () => new Promise((resolve) => {
  const s = createServer();
  s.listen(0, "127.0.0.1", () => { const { port } = s.address(); s.close(() => resolve(port)); });
});

const chromiumPath = () => {
  if (process.env.BBSTRO_CHROMIUM) return process.env.BBSTRO_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try { return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim(); } catch { /* next */ }
  }
  throw new Error("no chromium on PATH (make test installs Debian's chromium); or set BBSTRO_CHROMIUM");
};

// A static server of `directory`; `cors`: every answer allows any origin to read it.
export async function serve(directory, { cors = false } = {}) {
  const port = await freePort();
  const script = cors
    ? "import http.server as h, functools as f, sys\n" +
      "class C(h.SimpleHTTPRequestHandler):\n" +
      "    def end_headers(self):\n        self.send_header('Access-Control-Allow-Origin', '*'); super().end_headers()\n" +
      "h.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), f.partial(C, directory=sys.argv[2])).serve_forever()\n"
    : null;
  const server = cors
    ? spawn("python3", ["-c", script, String(port), directory], { stdio: "ignore" })
    : spawn("python3", ["-m", "http.server", String(port), "--bind", "127.0.0.1", "--directory", directory], { stdio: "ignore" });
  const origin = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 50; i++) {  // until the server answers
    try { await fetch(origin + "/"); break; } catch { await new Promise((r) => setTimeout(r, 100)); }
  }
  return { origin, close: () => server.kill() };
}

export const launchBrowser = () => chromium.launch({
  executablePath: chromiumPath(),
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});

// A page that records script errors, failed requests and Content-Security-Policy refusals.
export async function watchedPage(browser, options = {}) {
  const page = await browser.newPage(options);
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("response", (r) => { if (r.status() >= 400 && !r.url().includes("missing")) errors.push(`${r.status()} for ${r.url()}`); });
  page.on("console", (m) => { if (/Content.Security.Policy|Refused to/i.test(m.text())) errors.push(m.text()); });
  page.on("dialog", (d) => { errors.push(`a dialog opened: ${d.message()}`); d.dismiss(); });
  return { page, errors };
}

const axePath = path.join(path.dirname(new URL(import.meta.url).pathname), "node_modules", "axe-core", "axe.min.js");

// axe-core's rules of WCAG 2.x levels A and AA on the page as it is now: the violations'
// rule ids and the elements they name. (axe is injected past the page's policy, which
// rightly refuses injected scripts.)
export async function axeViolations(page) {
  await page.addScriptTag({ path: axePath });
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] } });
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  });
}

// The board the programs were built with, as bbstro-record --print-board writes it (with a
// board file of a comment alone, so that no board file of the machine's is taken): each key,
// "table.key" under a [table], with its text or its list of names. The tests take the
// built-in board's texts from here, so that they hold on any board.cmake.
export function builtInBoard(record) {
  const work = mkdtempSync(path.join(tmpdir(), "bbstro-board-"));
  const none = path.join(work, "built-in-board.toml");
  writeFileSync(none, "# the built-in board\n");
  const printed = execFileSync(record, ["--board", none, "--print-board"]).toString();
  rmSync(work, { recursive: true });
  const board = new Map();
  let table = "";
  for (const line of printed.split("\n")) {
    const header = /^\s*\[([a-z_0-9.]+)\]\s*$/.exec(line);
    if (header) table = `${header[1]}.`;
    const entry = /^\s*([a-z_0-9.]+)\s*=\s*(.*)$/.exec(line);
    if (entry) board.set(table + entry[1], JSON.parse(entry[2]));
  }
  return board;
}
