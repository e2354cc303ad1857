// harness.mjs -- what the browser tests share: the built site served on 127.0.0.1 (a
// second server on another port stands for another origin), and Debian's Chromium,
// headless, driven by playwright-core.
import { spawn, execFileSync } from "node:child_process";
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
