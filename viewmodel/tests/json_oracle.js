// Reads each file named on the command line with the engine's own JSON.parse and prints one
// JSON line per file: whether it parsed, whether it ends with exactly one line feed, whether
// every object's keys come in ascending byte order, and the parsed value re-written by the
// engine (keys in the order the text had them).
'use strict';
const fs = require('fs');

function keysSorted(value) {
  if (Array.isArray(value)) {
    return value.every(keysSorted);
  }
  if (value !== null && typeof value === 'object') {
    const keys = Object.keys(value);
    for (let i = 1; i < keys.length; ++i) {
      if (Buffer.compare(Buffer.from(keys[i - 1]), Buffer.from(keys[i])) >= 0) {
        return false;
      }
    }
    return keys.every((key) => keysSorted(value[key]));
  }
  return true;
}

for (const path of process.argv.slice(2)) {
  const text = fs.readFileSync(path, 'utf8');
  const result = {
    parsed: false,
    oneFinalLineFeed: text.endsWith('\n') && !text.endsWith('\n\n') && text.indexOf('\n') === text.length - 1,
  };
  try {
    const value = JSON.parse(text);
    result.parsed = true;
    result.keysSorted = keysSorted(value);
    result.text = JSON.stringify(value);
  } catch (error) {
    result.error = String(error);
  }
  process.stdout.write(JSON.stringify(result) + '\n');
}
