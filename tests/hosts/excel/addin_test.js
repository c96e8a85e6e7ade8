// The Excel add-in's JavaScript over its WebAssembly module, under Node's test runner: every
// worksheet function on the native program's table of cases (the same bits, errors and shapes
// as the native build), and what the add-in does on its own: ranges read up to their filled
// part, errors Excel may add passed on, and a module whose memory is exhausted.
"use strict";
const assert = require("assert");
const fs = require("fs");
const path = require("path");
const test = require("node:test");

const {Office_Custom_Functions} = require("./office_runtime.js");
const cases = require("./cases.js");

const addin_dir = process.env.CK_ADDIN_DIR;
const custom_functions = Office_Custom_Functions(process.env.CK_NODE_MODULES);
const addin = require(path.join(addin_dir, "functions.js"));
const function_list = cases.Function_List(addin_dir);
const compiled = new WebAssembly.Module(fs.readFileSync(path.join(addin_dir, "cellkits.wasm")));

function Load() {
    return addin.Worksheet_Functions(compiled, custom_functions, function_list);
}

test("the module imports nothing and exports a function for every worksheet function", () => {
    assert.deepStrictEqual(WebAssembly.Module.imports(compiled), []);
    const functions = Load();
    for (const entry of function_list.functions) assert.strictEqual(typeof functions[entry.name], "function");
    // A function the module does not export stops the add-in before it registers anything.
    const unknown = {name: "CKUNKNOWN", result: "number", arguments: [{name: "x", kind: "range"}]};
    const longer_list = {functions: Array.from(function_list.functions).concat([unknown])};
    assert.throws(() => addin.Worksheet_Functions(compiled, custom_functions, longer_list),
                  /cellkits.wasm has no export Unknown/);
});

test("every function gives the native build's bits on the table of cases", () => {
    const table = cases.Case_Table(process.env.CK_CASE_TABLE);
    const {tally, differences} = cases.Compare_All(table, Load(), custom_functions);
    console.log(cases.Tally_Text(tally));
    assert.deepStrictEqual(differences, []);
    assert.deepStrictEqual(Object.keys(tally).sort(), Array.from(function_list.functions, (f) => f.name).sort());
});

test("a range is read up to its last filled row and column, as Excel hands over A:A whole", () => {
    const f = Load();
    const numbers = [3, 1, 4, 1, 5, 9, 2, 6, 5, 3];
    const whole_column = Array.from({length: 1048576}, (_, i) => [i < numbers.length ? numbers[i] : null]);
    const started = process.hrtime.bigint();
    const mean = f.CKMEAN(whole_column);
    const elapsed = Number(process.hrtime.bigint() - started) / 1e6;
    console.log(`CKMEAN over a whole column of 1,048,576 cells, 10 filled: ${elapsed.toFixed(1)} ms`);
    assert.strictEqual(mean, f.CKMEAN(numbers.map((x) => [x])));

    const system = [[0, 2, 0, 13, null], [3, 0, 0, 20, ""], [0, 0, 3, 10, null], [null, null, null, null, null]];
    assert.deepStrictEqual(f.CKSOLVE(system), f.CKSOLVE(system.slice(0, 3).map((r) => r.slice(0, 4))));
    // Empty cells before the last filled one stay, and are no numbers.
    assert.strictEqual(f.CKMEAN([[1], [null], [2]]).code, "#VALUE!");
    assert.strictEqual(f.CKMEAN([[null], [null]]).code, "#VALUE!");
    assert.strictEqual(f.CKSOLVE([[null]])[0][0].code, "#VALUE!");
});

test("an error Excel has and the cell functions do not know passes through as itself", () => {
    const f = Load();
    const spill = new custom_functions.Error("#SPILL!");
    assert.strictEqual(f.CKMEAN([[1], [spill], [new custom_functions.Error("#N/A")]]).code, "#SPILL!");
    assert.strictEqual(f.CKPOWER([[spill]], [[2]])[0][0].code, "#SPILL!");
});

test("arguments of more cells than the module keeps room for between calls", () => {
    const f = Load();
    const n = 600000;
    const a = Array.from({length: n}, (_, i) => [i]);
    const b = Array.from({length: n}, (_, i) => [2 * i]);
    const total = f.CKADD(a, b);
    assert.strictEqual(total.length, n);
    assert.deepStrictEqual([total[0][0], total[n - 1][0]], [0, 3 * (n - 1)]);
    assert.deepStrictEqual(f.CKADD([[1], [2]], [[3], [4]]), [[4], [6]]);
});

test("the cells of an argument larger than the module keeps are given back after the call", () => {
    // Both copies of the cells, the add-in's and the module's own block of the argument, are
    // freed: the memory then holds two allocations of their size without growing.
    const f = Load();
    const exports = f.Module_Exports();
    const n = (1 << 20) + 1;
    assert.strictEqual(f.CKMEAN(Array.from({length: n}, () => [2])), 2);
    const bytes = exports.memory.buffer.byteLength;
    assert.notStrictEqual(exports.Allocate(8 * n), 0);
    assert.notStrictEqual(exports.Allocate(8 * n), 0);
    assert.strictEqual(exports.memory.buffer.byteLength, bytes);
    assert.strictEqual(f.CKMEAN([[1], [2]]), 1.5);
});

test("a call whose cells the module's memory cannot hold is #NUM!", () => {
    const f = Load();
    const exports = f.Module_Exports();
    for (const bytes of [1 << 26, 1 << 20, 1 << 12, 8]) {
        while (exports.Allocate(bytes) !== 0) continue;
    }
    assert.strictEqual(f.CKSOLVE([[0, 2, 0, 13], [3, 0, 0, 20], [0, 0, 3, 10]])[0][0].code, "#NUM!");
    assert.strictEqual(f.CKMEAN([[1], [2]]).code, "#NUM!");
    assert.strictEqual(f.CKPOWER([[2], [3]], [[2]])[0][0].code, "#NUM!");
    assert.strictEqual(f.Module_Exports(), exports);
});

test("a call that exhausts the module's memory is #NUM!, and the next call is served again", () => {
    const f = Load();
    const exports = f.Module_Exports();
    const system = [[0, 2, 0, 13], [3, 0, 0, 20], [0, 0, 3, 10]];
    const expected = cases.Result_Token(f.CKSOLVE(system), custom_functions);
    // Memory taken until none is left, then one block of exactly the system's size given back:
    // the add-in's copy of the cells fits, the routine's own copy does not.
    const held = [];
    for (const bytes of [1 << 26, 1 << 20, 1 << 12, 96]) {
        for (let p = exports.Allocate(bytes); p !== 0; p = exports.Allocate(bytes)) held.push(p);
    }
    exports.Release(held.pop());
    assert.strictEqual(f.CKSOLVE(system)[0][0].code, "#NUM!");
    assert.notStrictEqual(f.Module_Exports(), exports);
    assert.deepStrictEqual(cases.Result_Token(f.CKSOLVE(system), custom_functions), expected);
});
