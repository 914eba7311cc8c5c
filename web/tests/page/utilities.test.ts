import { test } from "node:test";
import assert from "node:assert/strict";
import { OVBounds, OVRange, OVRect, OVPoint } from "../../src/utilities/OVGeometry";
import { OVUuidIntMap } from "../../src/utilities/OVIds";
import * as U from "../../src/utilities/OVUtilities";

test("bounds constrain to their ends, inclusive", () => {
  const bounds = new OVBounds(0, 10);
  for (const [value, expected] of [[10, 10], [11, 10], [0, 0], [-1, 0], [5, 5]]) {
    assert.equal(bounds.constrain(value), expected, `constrain(${value})`);
  }
  assert.equal(bounds.span(), 10);
  assert.equal(String(bounds), "[OVBounds min: 0, max: 10]");
});

test("ranges and rectangles count their edges as inside", () => {
  const range = new OVRange(5, 10);
  assert.deepEqual([4, 5, 15, 16].map((v) => range.contains(v)), [false, true, true, false]);

  const rect = new OVRect(0, 0, 10, 10);
  assert.ok(rect.contains(new OVPoint(10, 10)));
  assert.ok(!rect.contains(new OVPoint(10.5, 5)));
  assert.ok(rect.overlaps(new OVRect(10, 10, 5, 5)), "touching corners overlap");
  assert.ok(!rect.overlaps(new OVRect(11, 0, 5, 5)));
  assert.ok(rect.containsRect(new OVRect(0, 0, 10, 10)));
  assert.ok(!rect.containsRect(new OVRect(1, 1, 10, 1)));
  const union = rect.union(new OVRect(20, -5, 5, 5), 2);
  assert.deepEqual([union.left(), union.top(), union.right(), union.bottom()], [-2, -7, 27, 12]);
  const copy = rect.deepCopy().scale(2);
  assert.equal(String(copy), "[OVRect x: 0, y: 0, w: 20, h: 20]");
  assert.equal(rect.right(), 10, "a deep copy shares nothing with its source");
});

test("version numbers compare part by part as integers", () => {
  const cases: [string, string, number][] = [
    ["2.10", "2.9", 1],
    ["2.9", "2.10", -1],
    ["3", "3.1", -1],
    ["3.1", "3", 1],
    ["4.2.7", "4.2.7", 0],
    ["10", "9", 1],
  ];
  for (const [a, b, sign] of cases) assert.equal(Math.sign(U.versionNumberCompare(a, b)), sign, `${a} vs ${b}`);
  const sorted = ["10", "2.10", "2.9", "2", "3.1", "3"].sort(U.versionNumberCompare);
  assert.deepEqual(sorted, ["2", "2.9", "2.10", "3", "3.1", "10"]);
});

test("numbers are padded to two and four digits", () => {
  const two: [number, string][] = [[-5, "-05"], [-10, "-10"], [0, "00"], [9, "09"], [12, "12"], [100, "100"]];
  for (const [n, text] of two) assert.equal(U.numberToTwoDigitString(n), text);
  const four: [number, string][] = [[0, "0000"], [7, "0007"], [42, "0042"], [999, "0999"], [2013, "2013"], [12345, "12345"], [-5, "-0005"]];
  for (const [n, text] of four) assert.equal(U.numberToFourDigitString(n), text);
  assert.equal(U.floatToInt(-2.7), -2);
  assert.equal(U.floatToInt(2.7), 2);
});

test("texts are searched, replaced and escaped", () => {
  assert.equal(U.countOccurrencesOfSubstring("aaaa", "aa"), 2);
  assert.equal(U.countOccurrencesOfSubstring("abc", ""), 4);
  assert.equal(U.countOccurrencesOfSubstring("abc", "x"), 0);
  assert.equal(U.replaceStringBetween("12 May 2013", 3, 6, "June"), "12 June 2013");
  assert.equal(U.replaceStringBetween("unchanged", -1, 3, "x"), "unchanged");
  assert.equal(U.replaceCharactersWithWhitespace(/AD/i, 2, "12 ad 2013 AD"), "12    2013 AD");
  assert.equal(U.replaceLocationWithWhitespace(3, 3, "12 May 2013"), "12     2013");
  assert.ok(U.caseInsensitiveCompare("Ärger", "äRGER"));
  assert.ok(!U.caseInsensitiveCompare("a", null));
  assert.ok(U.caseInsensitiveStartsWith("September", "sep"));
  const specials = "a-[]{}()*+?.,\\^$|#b";
  assert.equal(U.regexStrippedString(specials), "ab");
  // The escaped text must match itself literally, which a missed character would break.
  assert.ok(new RegExp("^" + U.regexEscapedString(specials) + "$").test(specials));
});

test("small ids are handed out once per id text", () => {
  const first = OVUuidIntMap.intForUuid("A-utilities-test");
  const second = OVUuidIntMap.intForUuid("B-utilities-test");
  assert.equal(second, first + 1);
  assert.equal(OVUuidIntMap.intForUuid("A-utilities-test"), first);
});

test("entry data decodes as base64, then UTF-8, then JSON", () => {
  const value = { title: "Who? Tom & Jerry <b>", tags: ["what if?", "Ünïcødé ✓"] };
  const data = Buffer.from(JSON.stringify(value), "utf8").toString("base64");
  assert.deepEqual(U.decodeBase64Json(data), value);
  assert.throws(() => U.decodeBase64Json(Buffer.from([0xff, 0xfe]).toString("base64")));
  // Plain ASCII takes a shorter way than UTF-8; both must read the same JSON, and a byte order
  // mark in front is the decoder's to drop, not a JSON error.
  const cases: [Buffer, unknown][] = [
    [Buffer.from('{"t":"caf\\u00e9 \\ud83d\\ude00"}', "ascii"), { t: "café 😀" }],
    [Buffer.from('{"t":"café 😀"}', "utf8"), { t: "café 😀" }],
    [Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from("[1]")]), [1]],
  ];
  for (const [bytes, expected] of cases) assert.deepEqual(U.decodeBase64Json(bytes.toString("base64")), expected);
  // A lone continuation byte after ASCII is still refused.
  assert.throws(() => U.decodeBase64Json(Buffer.from([0x5b, 0x31, 0x5d, 0x80]).toString("base64")));
});
