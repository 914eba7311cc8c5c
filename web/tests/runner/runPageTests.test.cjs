// The page test runner against small files whose outcomes are known: what one file leaves behind
// must not reach the next, and every kind of failure must fail the run and name its file.
const { before, describe, test } = require("node:test");
const assert = require("node:assert/strict");
const { spawn, spawnSync } = require("node:child_process");
const path = require("node:path");

const fixtures = path.join(__dirname, "fixtures");

function run(files, timeout = 60000) {
  const result = spawnSync(process.execPath, [path.join(__dirname, "runPageTests.cjs"), ...files], {
    cwd: fixtures,
    encoding: "utf8",
    timeout,
    killSignal: "SIGKILL",
  });
  return { status: result.status, output: result.stdout + result.stderr };
}

// Runs a process that never ends by itself until its output shows what is wanted, then stops it
// (after a grace time, to see that it did not end by itself).
function runUntil(args, seen, grace = 0) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, args, { cwd: fixtures });
    let stdout = "";
    let stderr = "";
    let stopping = false;
    const look = () => {
      if (stopping || !seen(stdout, stderr)) return;
      stopping = true;
      setTimeout(() => child.kill("SIGKILL"), grace);
    };
    child.stdout.setEncoding("utf8").on("data", (chunk) => ((stdout += chunk), look()));
    child.stderr.setEncoding("utf8").on("data", (chunk) => ((stderr += chunk), look()));
    const limit = setTimeout(() => child.kill("SIGKILL"), 120000);
    child.on("error", reject);
    child.on("close", (status) => {
      clearTimeout(limit);
      resolve({ status, stdout, stderr, output: stdout + stderr });
    });
  });
}

// The TAP line of a test at a depth: files at the top, their tests below.
function reported(output, depth, outcome, name) {
  const line = new RegExp(`^${" ".repeat(4 * depth)}${outcome} \\d+ - ${name.replace(/[.()]/g, "\\$&")}$`, "m");
  return line.test(output);
}

describe("a file after one that leaves its state behind", () => {
  const checks = ["sees no global another file left", "gets a fresh copy of every module", "finds no mock in place", "hears no other file's window"];

  test("finds the process as it was", () => {
    const { status, output } = run(["leaves.cjs", "findsNothingLeft.cjs"]);
    assert.equal(status, 0, output);
    for (const name of checks) {
      assert.ok(reported(output, 1, "ok", name), `${name}:\n${output}`);
    }
    assert.ok(reported(output, 0, "ok", "findsNothingLeft.cjs"), output);
  });

  test("would see each part of it in a plain process", async () => {
    // The checks themselves can fail: both files loaded into one process without the runner. The
    // window left open keeps that process alive, so it is stopped once every check has reported.
    const failed = (output) => checks.every((name) => reported(output, 0, "not ok", name));
    const { output } = await runUntil(["-e", 'require("./leaves.cjs"); require("./findsNothingLeft.cjs")'], failed);
    assert.ok(failed(output), output);
  });
});

test("tests declared as to do or skipped are waited for like the others", () => {
  const { status, output } = run(["variants.cjs", "passes.cjs"]);
  assert.equal(status, 0, output);
  assert.ok(reported(output, 1, "not ok", "a check still to do # TODO"), output);
  assert.ok(reported(output, 1, "ok", "a suite skipped # SKIP"), output);
  assert.ok(reported(output, 0, "ok", "variants.cjs"), output);
});

describe("a failing file", () => {
  // One run for the failures that leave the process running: each must fail the run, be named,
  // and leave the files after it to run.
  let failing;
  before(() => {
    failing = run(["fails.cjs", "throwsAtLoad.cjs", "rejectsLater.cjs", "passes.cjs"]);
  });
  const cases = [
    { what: "a failed check", file: "fails.cjs", failed: [[2, "a failing check"], [1, "a suite"]] },
    { what: "a throw while it loads", file: "throwsAtLoad.cjs", failed: [] },
    { what: "a rejection after its check ended", file: "rejectsLater.cjs", failed: [], says: 'Test "a check whose promise rejects after it ended"' },
  ];
  for (const { what, file, failed, says } of cases) {
    test(`fails the run on ${what}`, () => {
      const { status, output } = failing;
      assert.equal(status, 1, output);
      for (const [depth, name] of failed) assert.ok(reported(output, depth, "not ok", name), `${name}:\n${output}`);
      if (says === undefined) assert.ok(reported(output, 0, "not ok", file), output);
      else assert.ok(output.includes(says), output);
    });
  }

  test("leaves the files after it to run", () => {
    assert.ok(reported(failing.output, 1, "ok", "a check after the others"), failing.output);
    assert.ok(reported(failing.output, 0, "ok", "passes.cjs"), failing.output);
  });

  test("that ends the process early fails the run and is named", () => {
    const { status, output } = run(["exitsEarly.cjs", "passes.cjs"]);
    assert.equal(status, 1, output);
    assert.match(output, /the run ended in exitsEarly\.cjs with 2 of 2 files unfinished/);
  });

  test("that never ends is named before it runs", async () => {
    // Stopped a while after it started: the runner must not have ended, and its last words name it.
    const named = (_stdout, stderr) => stderr.includes("page tests: hangs.cjs\n");
    const { status, stderr, output } = await runUntil([path.join(__dirname, "runPageTests.cjs"), "passes.cjs", "hangs.cjs"], named, 2000);
    assert.equal(status, null, output);
    assert.match(stderr, /page tests: hangs\.cjs\n$/);
  });
});
