// Bootstrap 3's popover plugin, installed on the page's one jQuery. Its scripts find jQuery as a
// global, so the global is set before they load.
import $ from "jquery";

const globals = globalThis as any;
globals.jQuery ??= $;
globals.$ ??= $;
// eslint-disable-next-line @typescript-eslint/no-require-imports
require("bootstrap/js/tooltip");
// eslint-disable-next-line @typescript-eslint/no-require-imports
require("bootstrap/js/popover");
