// The table of cases' tokens as Excel's values and back, and the comparison of every case bit
// for bit: shared by the Node test and the page of the browser test (where it is Case_Tokens).
(function (root, make) {
    "use strict";
    if (typeof module === "object" && module.exports) module.exports = make();
    else root.Case_Tokens = make();
})(typeof self !== "undefined" ? self : this, function () {
    "use strict";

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

    return {Excel_Argument, Result_Token, Compare_All, Tally_Text, Number_Of_Bits};
});
