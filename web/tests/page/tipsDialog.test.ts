import { dom, installBridge, sent, sentTo } from "./pageDom";
import { describe, test, beforeEach, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import { OVModalDialog } from "../../src/frame/OVModalDialog";
import { OVOnboardingView } from "../../src/dialogs/OVOnboardingView";

const doc = dom.window.document;
const page = dom.window as any;

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout"] });
  installBridge();
  page.timelineDocumentId = 8;
  for (const name of ["quicklookExternalLinkGroup", "onboardingSequenceComplete"]) page.ApplicationInterface[name] = (...args: unknown[]) => sent.push([name, ...args]);
  doc.body.replaceChildren();
});
afterEach(() => mock.timers.reset());

function open(category: string) {
  const element = doc.createElement("div");
  doc.body.append(element);
  const modal = new OVModalDialog(element);
  const view = new OVOnboardingView(element);
  view.configureForCategory(category);
  modal.show();
  return { view, modal };
}

const button = (view: OVOnboardingView, selector: string) => view.element.querySelector(selector) as HTMLButtonElement;
const submit = (view: OVOnboardingView) => view.element.querySelector("form")!.dispatchEvent(new dom.window.Event("submit", { bubbles: true, cancelable: true }));

describe("Tips", () => {
  test("headings count the pages; Previous is off on the first page; Done ends the category", () => {
    const { view, modal } = open("first-time-user");
    assert.equal(view.headingText(), "Getting Started Tip 1/7: Welcome to Orvel Timeline 2");
    assert.equal(button(view, ".previousButton").disabled, true);
    submit(view);
    assert.equal(view.headingText(), "Getting Started Tip 2/7: Adding events");
    assert.equal(button(view, ".previousButton").disabled, false);
    for (let i = 0; i < 5; i++) submit(view);
    assert.equal(view.headingText(), "Getting Started Tip 7/7: Explore more");
    assert.equal(button(view, ".nextButton").textContent, "Done");
    assert.deepEqual(sentTo("onboardingSequenceComplete"), []);
    submit(view);
    assert.deepEqual(sentTo("onboardingSequenceComplete"), [[8, "first-time-user"]]);
    assert.equal(modal.isShown, false);
  });

  test("each category's page count and help address; Online Help sends it with 0", () => {
    const cases: [string, number, string][] = [
      ["version1-upgrade", 7, "/support/upgrading-from-version1/"],
      ["first-time-user", 7, "/support/getting-started/"],
      ["filter", 3, "/support/filtering/"],
      ["scrivener", 5, "/support/scrivener-syncing/"],
    ];
    for (const [category, count, path] of cases) {
      sent.length = 0;
      const { view } = open(category);
      assert.equal(view.pageCount(), count, category);
      button(view, ".onlineHelpButton").click();
      const calls = sentTo("quicklookExternalLinkGroup");
      assert.deepEqual(calls.map(([id, links, index]) => [id, typeof links, index]), [[8, "string", 0]], category);
      assert.deepEqual(JSON.parse(calls[0][1] as string), [{ filepath: ORVEL_MAKER_ORIGIN + path }], category);
    }
  });

  test("an unknown category has no pages and sends nothing", () => {
    for (const category of ["", "toString", "Filter"]) {
      sent.length = 0;
      const { view } = open(category);
      assert.equal(view.pageCount(), 0, category);
      submit(view);
      button(view, ".onlineHelpButton").click();
      assert.deepEqual(sent, [], category);
    }
  });
});
