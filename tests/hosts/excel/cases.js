// What the add-in's Node tests share: the add-in's function list and the table of cases written
// by the native program.
"use strict";
const child_process = require("child_process");
const fs = require("fs");
const path = require("path");
const vm = require("vm");

// The add-in's function list as its page reads it (function_list.js).
function Function_List(addin_dir) {
    const script = fs.readFileSync(path.join(addin_dir, "function_list.js"), "utf8");
    return vm.runInNewContext(script + ";CELLKITS_FUNCTIONS");
}

function Case_Table(program) {
    return JSON.parse(child_process.execFileSync(program, {maxBuffer: 1 << 28}).toString());
}

module.exports = Object.assign({Function_List, Case_Table}, require("./case_tokens.js"));
