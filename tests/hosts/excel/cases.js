// What the add-in's tests share: the add-in loaded over its module (in Node), the table of
// cases written by the native program, and the comparison of results bit for bit.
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

function Number_Of_Bits(hex) {
    const view = new DataView(new ArrayBuffer(8));
    view.setBigUint64(0, BigInt("0x" + hex));
    return view.getFloat64(0);
}

function Bits_Of(x) {
    const view = new DataView(new ArrayBuffer(8));
    view.setFloat64(0, x);
    return view.getBigUint64(0).toString(16).padStart(16, "0");
}

// A token of the table as Excel hands the cell to a custom function.
function Excel_Argument(token, custom_functions) {
    if (Array.isArray(token)) return token.map((row) => row.map((t) => Excel_Argument(t, custom_functions)));
    if (token[0] === "x") return Number_Of_Bits(token.slice(1));
    if (token === "s") return "some text";
    if (token === "e") return null;
    if (token === "b") return true;
    return new custom_functions.Error(token);
}

// A result of the add-in as a token of the table: a number's bits or an error's code.
function Result_Token(value, custom_functions) {
    if (Array.isArray(value)) return value.map((row) => row.map((v) => Result_Token(v, custom_functions)));
    if (typeof value === "number") return "x" + Bits_Of(value);
    if (value instanceof custom_functions.Error) return value.code;
    return "not a result: " + String(value);
}

// Every case through the functions; per function the cells compared and those that differ.
function Compare_All(cases, functions, custom_functions) {
    const tally = {};
    const differences = [];
    for (const c of cases) {
        const args = c.a.map((a) => Excel_Argument(a, custom_functions));
        const got = Result_Token(functions[c.f](...args), custom_functions);
        const expected = [].concat(...(Array.isArray(c.r) ? c.r : [[c.r]]));
        const cells = [].concat(...(Array.isArray(got) ? got : [[got]]));
        const entry = (tally[c.f] = tally[c.f] || {cases: 0, cells: 0, differing: 0});
        entry.cases += 1;
        entry.cells += expected.length;
        const same = JSON.stringify(got) === JSON.stringify(c.r);
        if (!same) {
            entry.differing += Math.max(1, expected.filter((t, k) => t !== cells[k]).length);
            if (differences.length < 5) differences.push({case: c, got: got});
        }
    }
    return {tally, differences};
}

function Tally_Text(tally) {
    const lines = ["function                     cases   cells  differing"];
    for (const [name, t] of Object.entries(tally)) {
        lines.push(name.padEnd(27) + String(t.cases).padStart(7) + String(t.cells).padStart(8) +
                   String(t.differing).padStart(11));
    }
    return lines.join("\n");
}

module.exports = {Function_List, Case_Table, Excel_Argument, Result_Token, Compare_All, Tally_Text,
                  Number_Of_Bits};
