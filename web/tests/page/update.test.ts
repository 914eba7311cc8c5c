import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { JSDOM } from "jsdom";
import { builtFile, click, loadSmallPage, sourceFile, type SmallPage } from "./smallPages";

const updatePage = (withBridge = true) =>
  loadSmallPage(sourceFile("update.html"), [builtFile("js/orvelupdate_bundle.js")], undefined, withBridge);

// The notes as native code sends them: base64 of the HTML's UTF-8 bytes (Node's own encoder).
const base64 = (html: string) => Buffer.from(html, "utf8").toString("base64");

const byId = (page: SmallPage, id: string) => page.document.getElementById(id) as HTMLButtonElement;

interface Presentation {
  visible: string[];
  hidden: string[];
  enabled: string[];
  disabled: string[];
  installNowLabel: string;
  width: string;
  label: string;
}

function presentation(page: SmallPage): Presentation {
  const buttons = ["installNowBtn", "installOnExitBtn", "laterBtn", "cancelBtn"];
  const hidden = (id: string) => byId(page, id).classList.contains("hidden");
  const bar = byId(page, "progressBar");
  return {
    visible: buttons.filter((id) => !hidden(id)),
    hidden: buttons.filter(hidden),
    enabled: buttons.filter((id) => !byId(page, id).disabled),
    disabled: buttons.filter((id) => byId(page, id).disabled),
    installNowLabel: byId(page, "installNowBtn").textContent!,
    width: bar.style.width,
    label: bar.textContent!,
  };
}

describe("the Update page", () => {
  test("announces itself and starts with every button and an empty bar waiting", () => {
    const page = updatePage();
    assert.deepEqual(page.calls, [["readyForData", 0]]);
    assert.deepEqual(presentation(page), {
      visible: ["installNowBtn", "installOnExitBtn", "laterBtn", "cancelBtn"],
      hidden: [],
      enabled: ["installNowBtn", "installOnExitBtn", "laterBtn", "cancelBtn"],
      disabled: [],
      installNowLabel: "Install Now",
      width: "0%",
      label: "Waiting...",
    });
    assert.equal(page.document.getElementById("updateVersion")!.textContent, "(Unknown)");
    assert.ok(page.document.querySelector("#releaseNotes .waitIcon"), "waits for the notes");
  });

  test("each presentation sets the buttons and the bar; progress follows the percentage", () => {
    const cases: [string, (page: SmallPage) => void, Presentation][] = [
      [
        "prompt",
        (page) => page.window.updateScreen.setStatePrompt(),
        {
          visible: ["installNowBtn", "installOnExitBtn", "laterBtn"],
          hidden: ["cancelBtn"],
          enabled: ["installNowBtn", "installOnExitBtn", "laterBtn", "cancelBtn"],
          disabled: [],
          installNowLabel: "Install Now",
          width: "0%",
          label: "Downloading: 0%",
        },
      ],
      [
        "downloading at 37",
        (page) => {
          page.window.updateScreen.setStatePrompt();
          page.window.updateScreen.setStateDownloading();
          page.window.updateScreen.setDownloadProgress(37);
        },
        {
          visible: ["installNowBtn", "installOnExitBtn", "cancelBtn"],
          hidden: ["laterBtn"],
          enabled: ["laterBtn", "cancelBtn"],
          disabled: ["installNowBtn", "installOnExitBtn"],
          installNowLabel: "Update and relaunch",
          width: "37%",
          label: "Downloading: 37%",
        },
      ],
      [
        "ready",
        (page) => {
          page.window.updateScreen.setStateDownloading();
          page.window.updateScreen.setDownloadProgress(80);
          page.window.updateScreen.setStateReady();
        },
        {
          visible: ["installNowBtn", "installOnExitBtn", "cancelBtn"],
          hidden: ["laterBtn"],
          enabled: ["installNowBtn", "installOnExitBtn", "laterBtn", "cancelBtn"],
          disabled: [],
          installNowLabel: "Update and relaunch",
          width: "100%",
          label: "Downloading: 100%",
        },
      ],
    ];
    for (const [name, apply, expected] of cases) {
      const page = updatePage();
      apply(page);
      assert.deepEqual(presentation(page), expected, name);
    }
  });

  test("the buttons call their bridge functions, and nothing without a bridge", () => {
    const page = updatePage();
    page.calls.length = 0;
    for (const id of ["installNowBtn", "installOnExitBtn", "laterBtn", "cancelBtn"]) click(page, id);
    assert.deepEqual(page.calls, [["installNow"], ["installOnExit"], ["remindLater"], ["cancelUpdate"]]);
    const outside = updatePage(false);
    for (const id of ["installNowBtn", "installOnExitBtn", "laterBtn", "cancelBtn"]) click(outside, id);
  });

  test("versions and notes show as written, the notes decoded as UTF-8", () => {
    const page = updatePage();
    page.window.updateScreen.setUpgradeVersion("<b>2.3.17</b>");
    page.window.updateScreen.setCurrentVersion("2.3.16");
    assert.equal(page.document.getElementById("updateVersion")!.textContent, "<b>2.3.17</b>");
    assert.equal(page.document.getElementById("currentVersion")!.textContent, "2.3.16");
    page.window.updateScreen.setReleaseNotes(base64("<h3>Grüße</h3><ul><li>Zeitleiste – 2.3.17 ✓</li></ul>"));
    const notes = page.document.getElementById("releaseNotes")!;
    assert.equal(notes.querySelector("h3")!.textContent, "Grüße");
    assert.equal(notes.querySelector("li")!.textContent, "Zeitleiste – 2.3.17 ✓");
    assert.equal(notes.querySelector(".waitIcon"), null);
    page.window.updateScreen.setReleaseNotes(base64("Plain notes."));
    assert.equal(notes.innerHTML, "Plain notes.");
  });

  // A page whose engine runs what the markup holds: the notes must bring no script in, and their
  // links must not leave the page.
  test("hostile notes run nothing and their links do not navigate", () => {
    const dom = new JSDOM(sourceFile("update.html").replace(/<script[\s\S]*?<\/script>/g, ""), {
      runScripts: "dangerously",
      url: "orvel-app://app/update.html",
    });
    const window = dom.window as any;
    window.eval(builtFile("js/orvelupdate_bundle.js"));
    window.ran = [];
    const hostile = [
      `<img src=x onerror="window.ran.push('img')">`,
      `<script>window.ran.push('script')</script>`,
      `<p id="clickMe" onclick="window.ran.push('onclick')">click</p>`,
      `<a id="scriptLink" href="javascript:window.ran.push('link')">link</a>`,
      `<a id="webLink" href="https://example.invalid/">site</a>`,
      `<iframe src="orvel-app://app/update.html"></iframe>`,
      `<object data="x"></object><embed src="x">`,
      `<form action="https://example.invalid/"><input name="q"></form>`,
      `<svg><a href="javascript:window.ran.push('svg')"><text>t</text></a></svg>`,
    ].join("");
    window.updateScreen.setReleaseNotes(base64(hostile));
    const notes = window.document.getElementById("releaseNotes");
    assert.equal(notes.querySelectorAll("script, iframe, object, embed, form").length, 0, notes.innerHTML);
    for (const element of notes.querySelectorAll("*")) {
      for (const attribute of element.attributes) {
        assert.doesNotMatch(attribute.name, /^on/i, element.outerHTML);
        assert.doesNotMatch(attribute.value, /javascript:/i, element.outerHTML);
      }
    }
    notes.querySelector("#clickMe")?.dispatchEvent(new window.MouseEvent("click", { bubbles: true, cancelable: true }));
    const link = new window.MouseEvent("click", { bubbles: true, cancelable: true });
    notes.querySelector("#webLink").dispatchEvent(link);
    assert.equal(link.defaultPrevented, true, "a link in the notes does not navigate");
    assert.deepEqual(window.ran, []);
    assert.equal(notes.querySelector("#webLink").textContent, "site", "harmless markup stays");
  });
});
