// make-page.mjs -- fills a page's title, description and picture text with the board's
// own, read from the built show module (so the page's words are the board's the module
// draws), each escaped for HTML: a board's text is data, never markup.
//
//   node make-page.mjs bbstro.wasm TEMPLATE OUTPUT [SITE_URL]
// With SITE_URL (where the site will be served, e.g. https://bbs.example/ad/), the picture a
// link shows is named by its full address, as some sites that show link previews want.
import { readFileSync, writeFileSync, renameSync } from "node:fs";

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
const values = {
  TITLE: `${name} BBS`,
  DESCRIPTION: text(1).trim(),
  IMAGE_ALT: `${name} BBS: the board's advertisement, its text lit by two moving lights`,
  PREVIEW: siteUrl ? new URL("preview.png", siteUrl.endsWith("/") ? siteUrl : `${siteUrl}/`).href : "preview.png",
};
const page = readFileSync(templatePath, "utf8").replace(/@([A-Z_]+)@/g, (all, key) => (key in values ? escape(values[key]) : all));
writeFileSync(`${outputPath}.tmp`, page);
renameSync(`${outputPath}.tmp`, outputPath);
