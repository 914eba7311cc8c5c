import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { builtFile, folder, loadSmallPage } from "./smallPages";

const aboutPage = () => loadSmallPage(builtFile("about.html"), [builtFile("js/orvelabout_bundle.js")]);

describe("the About page", () => {
  test("announces itself with document id 0 and shows the version native code sets", () => {
    const page = aboutPage();
    assert.deepEqual(page.calls, [["readyForData", 0]]);
    assert.equal(page.document.getElementById("currentVersion")!.textContent, "(Unknown)");
    page.window.aboutScreen.setCurrentVersion("2.3.16");
    page.window.aboutScreen.setCurrentVersion("<b>2.3.17</b>");
    assert.equal(page.document.getElementById("currentVersion")!.textContent, "<b>2.3.17</b>");
  });

  test("reports an uncaught error through the bridge", () => {
    const page = aboutPage();
    page.calls.length = 0;
    page.window.dispatchEvent(new page.window.ErrorEvent("error", { message: "boom" }));
    assert.equal(page.calls.length, 1);
    assert.equal(page.calls[0][0], "javascriptErrorOccurred");
  });

  // Checked against the lists themselves: package.json read here, and each linked library's
  // Debian package found by asking dpkg which package holds its pkg-config file.
  test("credits every page library and every linked Debian library", () => {
    const page = aboutPage();
    const credited = (list: string) =>
      [...page.document.querySelectorAll(`#${list} .creditName`)].map((element) => element.textContent);
    const source = folder("ORVEL_SOURCE_DIR");
    const manifest = JSON.parse(readFileSync(join(source, "web", "package.json"), "utf8"));
    for (const name of Object.keys(manifest.dependencies)) assert.ok(credited("npmCredits").includes(name), name);

    const dependencies = readFileSync(join(source, "cmake", "Dependencies.cmake"), "utf8");
    const modules = [...dependencies.matchAll(/IMPORTED_TARGET\s+([^\s)]+)/g)].map((m) => m[1]);
    assert.ok(modules.length >= 10);
    const pcFiles = modules.map((module) => {
      const pcFolder = execFileSync("pkg-config", ["--variable=pcfiledir", module], { encoding: "utf8" }).trim();
      return join(pcFolder, module + ".pc");
    });
    // One dpkg run for all files: each run reads the whole package database. A line is
    // "package[:arch]: path".
    const owners = new Map<string, string>();
    for (const line of execFileSync("dpkg", ["-S", ...pcFiles], { encoding: "utf8" }).split("\n")) {
      const colon = line.indexOf(": ");
      if (colon > 0) owners.set(line.slice(colon + 2), line.slice(0, colon).split(":")[0]);
    }
    modules.forEach((module, i) => {
      const owner = owners.get(pcFiles[i]);
      assert.ok(owner !== undefined && credited("debianCredits").includes(owner), `${module} (${owner})`);
    });
    for (const line of page.document.querySelectorAll("#contents li")) assert.match(line.textContent!, /: \S/);
  });
});
