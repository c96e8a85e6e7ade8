// The Excel add-in in a real browser engine: its page loaded by headless Chromium from a server
// on 127.0.0.1, every function it registers called on the native program's table of cases.
"use strict";
const assert = require("assert");
const path = require("path");
const test = require("node:test");

const cases = require("./cases.js");
const {Open_Addin_Page} = require("./addin_page.js");

test("in Chromium, the functions the page registers give the native build's bits", async () => {
    const table = cases.Case_Table(process.env.CK_CASE_TABLE);
    const function_list = cases.Function_List(process.env.CK_ADDIN_DIR);
    const addin = await Open_Addin_Page(process.env.CK_ADDIN_DIR, process.env.CK_NODE_MODULES,
                                        [path.join(__dirname, "case_tokens.js")]);
    try {
        const outcome = await addin.page.evaluate((table) => {
            const {tally, differences} =
                Case_Tokens.Compare_All(table, window.Associated, window.CustomFunctions);
            return {tally, differences, registered: Object.keys(window.Associated).sort(),
                    agent: navigator.userAgent};
        }, table);
        console.log(outcome.agent);
        console.log(cases.Tally_Text(outcome.tally));
        assert.deepStrictEqual(outcome.differences, []);
        assert.deepStrictEqual(outcome.registered, Array.from(function_list.functions, (f) => f.name).sort());
        assert.deepStrictEqual(Object.keys(outcome.tally).sort(), outcome.registered);
        assert.deepStrictEqual(addin.errors, []);
    } finally {
        await addin.Close();
    }
});

test("in Chromium, a page whose module cannot be fetched answers every call with #VALUE!", async () => {
    const addin = await Open_Addin_Page(process.env.CK_ADDIN_DIR, process.env.CK_NODE_MODULES, [], false);
    try {
        const [code, message] = await addin.page.evaluate(async () => {
            const result = await window.Associated.CKMEAN([[1], [2]]);
            return [result.code, result.message];
        });
        assert.strictEqual(code, "#VALUE!");
        assert.match(message, /cellkits could not load its module: cellkits.wasm: HTTP 404/);
    } finally {
        await addin.Close();
    }
});
