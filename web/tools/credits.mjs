// Writes the About page with its credits: the licence of every package the pages use (the
// dependencies of web/package.json, read from their installed package files) and of every
// Debian library the program links (the pkg-config modules of cmake/Dependencies.cmake, traced
// to the Debian package that holds each module's file). Built from the lists the build uses,
// so the credits cannot drift from what ships.
//   node credits.mjs <repository folder> <page template> <output page>
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";

const [repository, template, output] = process.argv.slice(2);

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]);
}

function run(program, args) {
  return execFileSync(program, args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim();
}

function npmCredits() {
  const web = join(repository, "web");
  const manifest = JSON.parse(readFileSync(join(web, "package.json"), "utf8"));
  return Object.keys(manifest.dependencies ?? {})
    .sort()
    .map((name) => {
      const installed = JSON.parse(readFileSync(join(web, "node_modules", name, "package.json"), "utf8"));
      let license = installed.license ?? installed.licenses ?? "";
      if (typeof license === "object") license = [].concat(license).map((l) => l.type ?? l).join(", ");
      return { name, version: installed.version, license: license || "see the package" };
    });
}

// The "License:" of the stanza for all files, else the first one the file names.
function debianLicense(copyright) {
  const stanzas = copyright.split(/\n\s*\n/);
  const all = stanzas.find((s) => /^Files:\s*\*\s*$/m.test(s));
  const match = (all ?? copyright).match(/^License:\s*(.+)$/m);
  return match ? match[1].trim() : "see its copyright file";
}

function debianCredits() {
  const dependencies = readFileSync(join(repository, "cmake", "Dependencies.cmake"), "utf8");
  const modules = [...dependencies.matchAll(/pkg_check_modules\(\s*\w+\s+REQUIRED\s+IMPORTED_TARGET\s+([^\s)]+)/g)].map((m) => m[1]);
  const packages = new Map();
  for (const module of modules) {
    const pcFile = join(run("pkg-config", ["--variable=pcfiledir", module]), module + ".pc");
    const owner = run("dpkg", ["-S", pcFile]).split("\n")[0].split(":")[0];
    const name = owner.replace(/-dev$/, "");
    if (packages.has(owner)) continue;
    const version = run("dpkg-query", ["-W", "-f=${Version}", owner]);
    const copyrightFile = ["/usr/share/doc/" + owner + "/copyright"].find((p) => existsSync(p));
    const license = copyrightFile ? debianLicense(readFileSync(copyrightFile, "utf8")) : "see its copyright file";
    packages.set(owner, { name: owner, module, library: name, version, license });
  }
  // Debian packages whose files the program carries (web/CMakeLists.txt copies Roboto's fonts).
  for (const owner of ["fonts-roboto-unhinted"]) {
    const version = run("dpkg-query", ["-W", "-f=${Version}", owner]);
    const copyrightFile = "/usr/share/doc/" + owner + "/copyright";
    const license = existsSync(copyrightFile) ? debianLicense(readFileSync(copyrightFile, "utf8")) : "see its copyright file";
    packages.set(owner, { name: owner, module: "", library: owner, version, license });
  }
  return [...packages.values()].sort((a, b) => a.name.localeCompare(b.name));
}

function list(entries) {
  return entries
    .map((e) => `<li><span class="creditName">${escapeHtml(e.name)}</span> ${escapeHtml(e.version)}: ${escapeHtml(e.license)}</li>`)
    .join("\n");
}

const credits = [
  "<h2>Page libraries</h2>",
  "<ul id=\"npmCredits\">",
  list(npmCredits()),
  "</ul>",
  "<h2>Debian libraries</h2>",
  "<ul id=\"debianCredits\">",
  list(debianCredits()),
  "</ul>",
].join("\n");

const page = readFileSync(template, "utf8").replace("<!-- CREDITS -->", credits);
mkdirSync(dirname(output), { recursive: true });
writeFileSync(output, page);
