// make-page.mjs -- fills a page's title, description and picture text with the board's
// own, read from the built show module (so the page's words are the board's the module
// draws), each escaped for HTML: a board's text is data, never markup.
//
//   node make-page.mjs bbstro.wasm TEMPLATE OUTPUT [SITE_URL]
// With SITE_URL (where the site will be served, e.g. https://bbs.example/ad/), the picture a
// link shows is named by its full address, as sites that show link previews want, and the
// page's own address is given (og:url); without it the picture's address is relative and
// the page names no address of its own.
import { readFileSync, writeFileSync, renameSync } from "node:fs";
import path from "node:path";

const [wasmPath, templatePath, outputPath, siteUrl = ""] = process.argv.slice(2);
const imports = { env: { exitProgram: () => { throw new Error("the show ended while its texts were read"); } },
                  wasi_snapshot_preview1: { proc_exit: (code) => { throw new Error(`the module aborted (${code})`); } } };
const { instance } = await WebAssembly.instantiate(readFileSync(wasmPath), imports);
const show = instance.exports;
show._initialize();
const text = (which) => {
  const at = show.bbstro_text(which);
  const bytes = new Uint8Array(show.memory.buffer, at);
  return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
};
const escape = (s) => s.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
const name = text(0);
const base = siteUrl && new URL(siteUrl.endsWith("/") ? siteUrl : `${siteUrl}/`).href;
const values = {
  TITLE: `${name} BBS`,
  DESCRIPTION: text(1).trim(),
  IMAGE_ALT: `${name} BBS: the board's advertisement, its text lit by two moving lights`,
  PREVIEW: siteUrl ? new URL("preview.png", base).href : "preview.png",
  PAGE_URL: !siteUrl ? "" : path.basename(outputPath) === "index.html" ? base : new URL(path.basename(outputPath), base).href,
};
const template = readFileSync(templatePath, "utf8");
const page = (siteUrl ? template : template.replace(/^.*@PAGE_URL@.*\n/gm, "")).replace(/@([A-Z_]+)@/g, (all, key) => (key in values ? escape(values[key]) : all));
writeFileSync(`${outputPath}.tmp`, page);
renameSync(`${outputPath}.tmp`, outputPath);
