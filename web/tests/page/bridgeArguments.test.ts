import { test } from "node:test";
import assert from "node:assert/strict";
import { bridgeArguments } from "./bridgeArguments";
import { readJson } from "./calendarSupport";

// The recorders' model of the bridge against the table the host's bridge script is tested with:
// each call's arguments, converted, are the JSON text native code receives.
test("the tests' bridge recorders convert arguments as the bridge script does", () => {
  for (const row of readJson("host", "tests", "fixtures", "bridge_calls.json")) {
    let recorded: unknown[] | null = null;
    const bridge = new Proxy({}, { get: () => (...args: unknown[]) => (recorded = bridgeArguments(args)) });
    new Function("ApplicationInterface", row.call)(bridge);
    assert.equal(JSON.stringify(recorded), row.text, row.call);
  }
});
