// Time-based identifiers (version 1 layout) for elements and records the page creates: the
// time in 100 ns steps since 1582-10-15, a clock sequence and a random node, so ids made in the
// same millisecond still differ.
const kGregorianOffsetMs = 12219292800000;
let lastMs = 0;
let extra = 0;
const clockSequence = Math.floor(Math.random() * 0x3fff);
const node = Array.from({ length: 6 }, (_, i) => (i === 0 ? (Math.floor(Math.random() * 256) | 1) : Math.floor(Math.random() * 256)));

function hex(value: number, digits: number): string {
  return value.toString(16).padStart(digits, "0");
}

export function timeUuid(): string {
  const now = Date.now();
  extra = now === lastMs ? extra + 1 : 0;
  lastMs = now;
  // 100 ns steps: the milliseconds times 10,000 plus a counter within the millisecond.
  const ms = now + kGregorianOffsetMs;
  const low = ((ms & 0xfffffff) * 10000 + extra) % 0x100000000;
  const high = Math.floor((ms / 0x100000000) * 10000) & 0xfffffff;
  const timeMid = high & 0xffff;
  const timeHigh = ((high >>> 16) & 0x0fff) | 0x1000;
  const seq = (clockSequence & 0x3fff) | 0x8000;
  return [hex(low >>> 0, 8), hex(timeMid, 4), hex(timeHigh, 4), hex(seq, 4), node.map((b) => hex(b, 2)).join("")].join("-");
}
