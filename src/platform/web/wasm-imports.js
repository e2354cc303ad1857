// wasm-imports.js -- what every module of the show imports, one list for both pages (loaded
// before bbstro.js and editor.js): the program's end, which each page handles its own way;
// the memory growth an export module tells of; and the C++ runtime's few system calls: an
// abort (which no input should reach), an empty environment, and no files (newer
// emscriptens' runtimes import the file calls too: EBADF). The page sets `memory` on the
// result once the module is instantiated; the environment calls read it.
"use strict";

// `what` names the module in an abort's message ("the show", "the module").
function bbstroWasmImports(exitProgram, what) {
  const imports = {
    env: { exitProgram, emscripten_notify_memory_growth: () => {} },
    wasi_snapshot_preview1: {
      proc_exit: (code) => { throw new Error(`${what} aborted (${code})`); },
      environ_sizes_get: (count, size) => {
        const v = new DataView(imports.memory.buffer);
        v.setUint32(count, 0, true);
        v.setUint32(size, 0, true);
        return 0;
      },
      environ_get: () => 0, fd_write: () => 8, fd_close: () => 8, fd_seek: () => 8,
    },
  };
  return imports;
}
