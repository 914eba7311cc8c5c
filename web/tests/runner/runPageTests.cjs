// Runs several compiled page test files in one Node process, one after the other, so jsdom's
// modules (most of a small file's time) are loaded once for all of them.
//
//   node runPageTests.cjs file.test.cjs...
//
// Each file runs as one test named after the file; the file's own tests and suites are its
// subtests, so every report line and every failure carries the file's name. Between files the
// process is put back as it was before the first: globals the file added or replaced, every
// module it loaded (jQuery, jstree and d3 bind to the window they were loaded under), the
// node:test mocks and mocked timers, and the jsdom windows it opened. A file that throws while
// loading fails its own test and the next file still runs; a file that ends the process early
// fails the run.
"use strict";

const nodeTest = require("node:test");
const path = require("node:path");

const files = process.argv.slice(2);
if (files.length === 0) {
  process.stderr.write("usage: runPageTests.cjs file.test.cjs...\n");
  process.exit(2);
}

// jsdom, with the parts it loads on a window's first use, stays for every file.
const jsdom = require("jsdom");
new jsdom.JSDOM("<!DOCTYPE html><body></body>", { runScripts: "dangerously", pretendToBeVisual: true }).window.close();

// Windows the current file opened, closed when it ends: their timers would otherwise go on firing
// into the next file.
const openedWindows = [];
const PlainJSDOM = jsdom.JSDOM;
class TrackedJSDOM extends PlainJSDOM {
  constructor(...args) {
    super(...args);
    openedWindows.push(this.window);
  }
}
Object.defineProperty(TrackedJSDOM, "name", { value: PlainJSDOM.name });
jsdom.JSDOM = TrackedJSDOM;

const keptModules = new Set(Object.keys(require.cache));

function globalsNow() {
  const descriptors = new Map();
  for (const key of Reflect.ownKeys(globalThis)) descriptors.set(key, Object.getOwnPropertyDescriptor(globalThis, key));
  return descriptors;
}
const keptGlobals = globalsNow();

function sameDescriptor(a, b) {
  return a.value === b.value && a.get === b.get && a.set === b.set && a.writable === b.writable &&
         a.enumerable === b.enumerable && a.configurable === b.configurable;
}

// Puts the process back as it was before the first file; returns what could not be put back.
function restore() {
  const problems = [];
  for (const window of openedWindows.splice(0)) window.close();
  nodeTest.mock.reset();
  for (const [key, descriptor] of globalsNow()) {
    const kept = keptGlobals.get(key);
    if (kept !== undefined && sameDescriptor(kept, descriptor)) continue;
    if (kept === undefined ? !Reflect.deleteProperty(globalThis, key) : !Reflect.defineProperty(globalThis, key, kept)) {
      problems.push(`the global ${String(key)} could not be put back`);
    }
  }
  for (const [key, kept] of keptGlobals) {
    if (!Reflect.getOwnPropertyDescriptor(globalThis, key) && !Reflect.defineProperty(globalThis, key, kept)) {
      problems.push(`the global ${String(key)} could not be put back`);
    }
  }
  for (const key of Object.keys(require.cache)) {
    if (!keptModules.has(key)) delete require.cache[key];
  }
  return problems;
}

// While a file loads, the tests and suites it declares at its top level become subtests of its
// own test; they are waited for, since a subtest still running when its parent ends is cancelled.
const declaring = ["test", "it", "describe", "suite"].filter((name) => typeof nodeTest[name] === "function");

function awaited(declare, declared) {
  return (...args) => {
    const done = declare(...args);
    declared.push(done);
    return done;
  };
}

let finished = 0;
let running = "";
for (const file of files) {
  const name = path.basename(file);
  nodeTest.test(name, async () => {
    running = name;
    // Named before it runs: a file that hangs or kills the process leaves no report of its own.
    process.stderr.write(`page tests: ${name}\n`);
    const declared = [];
    let thrown;
    const plain = {};
    for (const declare of declaring) {
      plain[declare] = nodeTest[declare];
      nodeTest[declare] = Object.assign(awaited(plain[declare], declared), plain[declare]);
      // test.skip, test.only, test.todo and the like declare tests of their own.
      for (const [variant, declareVariant] of Object.entries(plain[declare])) {
        if (typeof declareVariant === "function") nodeTest[declare][variant] = awaited(declareVariant, declared);
      }
    }
    try {
      require(path.resolve(file));
    } catch (error) {
      thrown = error;
    } finally {
      Object.assign(nodeTest, plain);
    }
    try {
      await Promise.all(declared);
    } finally {
      const problems = restore();
      finished += 1;
      if (thrown === undefined && problems.length > 0) thrown = new Error(problems.join("; "));
    }
    if (thrown !== undefined) throw thrown;
  });
}

// A file that calls process.exit (or crashes the loop some other way) would end the run with the
// files after it unrun; that is a failure whatever the exit code.
process.on("exit", (code) => {
  if (finished < files.length) {
    process.stderr.write(`page tests: the run ended in ${running || "the runner"} with ${files.length - finished} of ${files.length} files unfinished\n`);
    if (code === 0) process.exitCode = 1;
  }
});
