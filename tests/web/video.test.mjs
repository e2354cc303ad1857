// video.test.mjs -- bbstro-record's MP4 and animated WebP in a real browser (Debian's
// Chromium, headless, driven by playwright-core): the video plays in a <video>, shown at
// 4:3, to its end; the WebP's frames, decoded by the browser's own ImageDecoder, are the
// recorder's RGB frames exactly.
//
//   node video.test.mjs --record BBSTRO_RECORD
import { test, after, before } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { parseArgs } from "node:util";
import path from "node:path";
import { serve, launchBrowser, watchedPage } from "./harness.mjs";

const { values: args } = parseArgs({ options: { record: { type: "string" } } });
const FRAMES = 12;

let work, site, browser;
before(async () => {
  work = mkdtempSync(path.join(tmpdir(), "bbstro-video-"));
  const record = (...options) => execFileSync(path.resolve(args.record), options, { cwd: work, maxBuffer: 1 << 26 });
  record("--frames", "60", "-o", "show.mp4");
  record("--frames", String(FRAMES), "--start", "58", "-o", "show.webp");  // frame 64 turns the page
  writeFileSync(path.join(work, "show.rgb"), record("--frames", String(FRAMES), "--start", "58", "--format", "rgb", "-o", "-"));
  writeFileSync(path.join(work, "index.html"), '<!doctype html><title>video</title><video muted src="show.mp4"></video>');
  site = await serve(work);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  site?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

test("the MP4 plays in a <video> to its end, shown at 4:3", async () => {
  const { page, errors } = await watchedPage(browser);
  await page.goto(site.origin + "/index.html");
  const played = await page.evaluate(async () => {
    const video = document.querySelector("video");
    const ended = new Promise((resolve, reject) => {
      video.addEventListener("ended", resolve);
      video.addEventListener("error", () => reject(new Error(`media error ${video.error?.code}: ${video.error?.message}`)));
    });
    await video.play();
    await ended;
    const quality = video.getVideoPlaybackQuality();
    return { width: video.videoWidth, height: video.videoHeight, duration: video.duration,
             shown: quality.totalVideoFrames, dropped: quality.droppedVideoFrames };
  });
  assert.deepEqual(errors, []);
  // 640x400 of sample aspect 5:6 is shown 4:3 (Chromium gives the display size).
  assert.ok(played.height >= 400, JSON.stringify(played));
  assert.equal(played.width * 3, played.height * 4, JSON.stringify(played));
  assert.ok(Math.abs(played.duration - 2) < 0.05, JSON.stringify(played));
  assert.ok(played.shown > 0, JSON.stringify(played));
});

test("the WebP's frames as Chromium decodes them are the recorder's", async () => {
  const { page, errors } = await watchedPage(browser);
  await page.goto(site.origin + "/index.html");
  const result = await page.evaluate(async (count) => {
    const [webp, rgb] = await Promise.all(["show.webp", "show.rgb"].map(async (n) => new Uint8Array(await (await fetch(n)).arrayBuffer())));
    const decoder = new ImageDecoder({ data: webp, type: "image/webp", colorSpaceConversion: "none" });
    await decoder.tracks.ready;
    const track = decoder.tracks.selectedTrack;
    const differing = [];
    for (let k = 0; k < count; k++) {
      const { image } = await decoder.decode({ frameIndex: k });
      const canvas = new OffscreenCanvas(image.displayWidth, image.displayHeight);
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(0, 0, 320, 200).data;
      const frame = rgb.subarray(k * 192000, (k + 1) * 192000);
      let bad = 0;
      for (let i = 0; i < 64000; i++)
        if (pixels[4 * i] !== frame[3 * i] || pixels[4 * i + 1] !== frame[3 * i + 1] ||
            pixels[4 * i + 2] !== frame[3 * i + 2] || pixels[4 * i + 3] !== 255) bad++;
      if (bad) differing.push(`frame ${k}: ${bad} pixels`);
      image.close();
    }
    return { frames: track.frameCount, loops: track.repetitionCount, differing };
  }, FRAMES);
  assert.deepEqual(errors, []);
  assert.equal(result.frames, FRAMES);
  assert.equal(result.loops, Infinity);
  assert.deepEqual(result.differing, []);
});
