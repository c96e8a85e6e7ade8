// make bench's Excel add-in benchmark: the timings of excel_addin_timing.js in Node and in
// headless Chromium's page of the add-in, and the native library's power per call on the same
// pairs (excel_power_timing). Arguments: the add-in's folder, the npm packages, the native
// timing program.
"use strict";
const child_process = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const tests = path.join(__dirname, "../tests/hosts/excel");
const {Office_Custom_Functions} = require(path.join(tests, "office_runtime.js"));
const {Open_Addin_Page} = require(path.join(tests, "addin_page.js"));
const cases = require(path.join(tests, "cases.js"));
const timing = require("./excel_addin_timing.js");

function Print(engine, rows, native_power) {
    console.log(`--- ${engine}`);
    console.log("workload".padEnd(44) + "cellkits ns".padStart(12) + "  peer".padEnd(26) + "peer ns".padStart(9) +
                "  ratio");
    for (const row of rows) {
        console.log(row.workload.padEnd(44) + row.cellkits.toFixed(1).padStart(12) + ("  " + row.peer).padEnd(26) +
                    row.peer_time.toFixed(1).padStart(9) + "  " + (row.cellkits / row.peer_time).toFixed(2));
    }
    const power = rows[0].cellkits;
    console.log(`CKPOWER per element against the native library per call (${native_power.toFixed(1)} ns): ` +
                (power / native_power).toFixed(2));
}

async function Main() {
    const [addin_dir, node_modules, native_timing] = process.argv.slice(2);
    const {xs, ys} = timing.Power_Inputs(100000);
    const pairs = new Float64Array(2 * xs.length);
    xs.forEach((x, i) => { pairs[2 * i] = x[0]; pairs[2 * i + 1] = ys[i][0]; });
    const pairs_file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "cellkits-pairs-")), "pairs.bin");
    fs.writeFileSync(pairs_file, Buffer.from(pairs.buffer));
    const native_power = Number(child_process.execFileSync(native_timing, [pairs_file]).toString());
    fs.rmSync(path.dirname(pairs_file), {recursive: true, force: true});

    const addin = require(path.join(addin_dir, "functions.js"));
    const functions = addin.Worksheet_Functions(
        new WebAssembly.Module(fs.readFileSync(path.join(addin_dir, "cellkits.wasm"))),
        Office_Custom_Functions(node_modules), cases.Function_List(addin_dir));
    Print(`Node ${process.version}`, timing.Run(functions, () => performance.now()), native_power);

    const page = await Open_Addin_Page(addin_dir, node_modules, [path.join(__dirname, "excel_addin_timing.js")]);
    try {
        const [agent, rows] = await page.page.evaluate(() =>
            [navigator.userAgent.match(/Chrome\/[0-9.]+/)[0], Excel_Addin_Timing.Run(window.Associated, () => performance.now())]);
        Print(`Chromium (${agent})`, rows, native_power);
    } finally {
        await page.Close();
    }
}

Main().catch((error) => {
    console.error(error);
    process.exit(1);
});
