#include "host/OVWKApplication.h"

#include <webkit2/webkit2.h>

#include "host/BridgeTable.h"

namespace {

// Conversion of one argument, as the native decoder (BridgeArguments.h) reads it back: arrays
// keep their length, strings (made well-formed, so a lone surrogate cannot spoil the JSON),
// booleans and finite numbers pass, NaN and the infinities are tagged, anything else is a hole
// (null). A hole at the end of the argument list is dropped. Nesting past the native depth limit
// becomes a hole instead of recursing further (an array can hold itself). No call ever throws
// into the page: the function returns undefined whatever happens.
constexpr const char* kScriptHead = R"JS((function () {
  'use strict';
  var channel = window.webkit.messageHandlers.)JS";

constexpr const char* kScriptBody = R"JS(;
  // Taken before any page script runs, so a page that replaces them cannot change the bridge.
  var isArray = Array.isArray;
  var stringify = JSON.stringify;
  var maxDepth = 200;
  function convert(value, depth) {
    if (isArray(value)) {
      if (depth >= maxDepth) return null;
      var list = new Array(value.length);
      for (var i = 0; i < value.length; i++) list[i] = convert(value[i], depth + 1);
      return list;
    }
    switch (typeof value) {
    case 'string':
      return typeof value.toWellFormed === 'function' ? value.toWellFormed() : value;
    case 'boolean':
      return value;
    case 'number':
      return isFinite(value) ? value : { number: String(value) };
    }
    return null;
  }
  function post(name, args) {
    try {
      var list = [];
      for (var i = 0; i < args.length; i++) list.push(convert(args[i], 0));
      while (list.length > 0 && list[list.length - 1] === null) list.pop();
      channel.postMessage({ name: name, args: stringify(list) });
    } catch (e) {
    }
  }
  function bind(name) {
    return function () { post(name, arguments); };
  }
  var names = [)JS";

constexpr const char* kScriptTail = R"JS(];
  var bridge = {};
  for (var i = 0; i < names.length; i++) bridge[names[i]] = bind(names[i]);
  window.ApplicationInterface = bridge;
  channel.postMessage({ name: ')JS";

std::string BuildScript()
{
    std::string script = kScriptHead;
    script += OVWKApplication::kBridgeChannel;
    script += kScriptBody;
    for (size_t i = 0; i < kBridgeFunctionNames.size(); ++i) {
        script += i == 0 ? "\n    '" : ",\n    '";
        script += kBridgeFunctionNames[i];
        script += "'";
    }
    script += kScriptTail;
    script += kJavascriptReadyMessage;
    script += "', args: '[]' });\n})();\n";
    return script;
}

}  // namespace

const std::string& OVWKApplication::ApplicationInterfaceScript()
{
    static const std::string script = BuildScript();
    return script;
}

void OVWKApplication::BindApplicationInterface(WebKitUserContentManager* manager)
{
    // The top frame only: a frame inside the page is no page of the program, and its script
    // context announcing itself would rebuild the page around it.
    WebKitUserScript* script =
        webkit_user_script_new(ApplicationInterfaceScript().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler(manager, kBridgeChannel);
}
