// The global-binding extension reads the key library as the global "Mousetrap"; this module puts
// it there and must be imported before the extension.
import Mousetrap from "mousetrap";

(globalThis as unknown as { Mousetrap: typeof Mousetrap }).Mousetrap = Mousetrap;
