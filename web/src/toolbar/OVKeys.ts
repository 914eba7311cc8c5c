// The key library with its global-binding extension, which lets a shortcut fire inside a text
// field too. The extension re-creates the library's document handler when it loads, so it loads
// here, once, before anything binds a key.
import Mousetrap from "mousetrap";
import "./OVMousetrapGlobal";
import "mousetrap-global-bind";

export { Mousetrap };
