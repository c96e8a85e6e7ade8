// Office's own custom-functions runtime (custom-functions-runtime.js of @microsoft/office-js),
// evaluated under Node for the tests: it defines CustomFunctions.Error and ErrorCode, the error
// values the add-in returns. Its loader looks for its own script element and would load the
// host's scripts; the few document members it touches are given here, its timers never run, and
// nothing else of a browser or of Excel is.
"use strict";
const fs = require("fs");
const path = require("path");
const vm = require("vm");

function Office_Custom_Functions(node_modules) {
    const file = path.join(node_modules, "@microsoft/office-js/dist/custom-functions-runtime.js");
    const element = () => ({setAttribute() {}, getAttribute: () => null, appendChild() {}, style: {}});
    const script = {src: "http://127.0.0.1/custom-functions-runtime.js", getAttribute: () => null};
    const window = {
        console: console,
        setTimeout: () => 0,
        clearTimeout() {},
        navigator: {userAgent: "node"},
        location: {href: "http://127.0.0.1/", hash: "", search: "", protocol: "http:"},
        history: {},
        name: "",
        addEventListener() {},
        document: {
            readyState: "complete",
            addEventListener() {},
            createElement: element,
            getElementsByTagName: (tag) => (tag === "script" ? [script] : [element()]),
            querySelectorAll: () => [],
        },
    };
    window.window = window.self = window.top = window.parent = window;
    vm.createContext(window);
    vm.runInContext(fs.readFileSync(file, "utf8"), window, {filename: file});
    if (typeof window.CustomFunctions.Error !== "function") {
        throw new Error(file + " defined no CustomFunctions.Error");
    }
    return window.CustomFunctions;
}

module.exports = {Office_Custom_Functions};
