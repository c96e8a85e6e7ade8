// The add-in's page in headless Chromium, for the browser test and the benchmark: a web server
// on 127.0.0.1 alone serves the add-in's own files and Office's custom-functions runtime, and
// Debian's Chromium loads the page. The page is the add-in's functions.html with its one line
// that loads Office's library from Microsoft's address replaced by Office's custom-functions
// runtime from its npm package (which defines CustomFunctions.Error) and, after it, the only
// stand-in: a CustomFunctions.associate that records what the add-in registers.
"use strict";
const child_process = require("child_process");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");

const CONTENT_TYPES = {".html": "text/html", ".js": "text/javascript", ".json": "application/json",
                       ".wasm": "application/wasm", ".xml": "application/xml"};

const ASSOCIATE_STAND_IN = `<script>
window.Associated = {};
CustomFunctions.associate = function (id, implementation) { window.Associated[id] = implementation; };
</script>`;

// The files the server serves, by path; nothing else is reachable. Without the module when
// with_module is false.
function Served_Files(addin_dir, node_modules, extra_scripts, with_module) {
    const page = fs.readFileSync(path.join(addin_dir, "functions.html"), "utf8").replace(
        /<script src="https:[^"]*office\.js"><\/script>/,
        '<script src="custom-functions-runtime.js"></script>\n' + ASSOCIATE_STAND_IN);
    if (!page.includes(ASSOCIATE_STAND_IN)) throw new Error("functions.html loads no office.js");
    const files = new Map([["/functions.html", Buffer.from(page)]]);
    for (const name of with_module ? ["functions.js", "function_list.js", "cellkits.wasm"]
                                   : ["functions.js", "function_list.js"]) {
        files.set("/" + name, fs.readFileSync(path.join(addin_dir, name)));
    }
    files.set("/custom-functions-runtime.js", fs.readFileSync(
        path.join(node_modules, "@microsoft/office-js/dist/custom-functions-runtime.js")));
    for (const file of extra_scripts) files.set("/" + path.basename(file), fs.readFileSync(file));
    return files;
}

// Serves the files on 127.0.0.1 at a free port; resolves to the server.
function Serve(files) {
    const server = http.createServer((request, response) => {
        const body = files.get(new URL(request.url, "http://127.0.0.1").pathname);
        if (body === undefined) {
            response.writeHead(404);
            response.end();
            return;
        }
        const type = CONTENT_TYPES[path.extname(request.url)] || "application/octet-stream";
        response.writeHead(200, {"Content-Type": type, "Cache-Control": "no-store"});
        response.end(body);
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// Debian's Chromium: CK_CHROMIUM, else chromium on PATH.
function Chromium_Path() {
    if (process.env.CK_CHROMIUM) return process.env.CK_CHROMIUM;
    return child_process.execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
}

// The add-in's page open in a headless Chromium with a new, empty profile, its module loaded
// (unless the server is to serve none: with_module false).
async function Open_Addin_Page(addin_dir, node_modules, extra_scripts, with_module = true) {
    const {chromium} = require(path.join(node_modules, "playwright-core"));
    const server = await Serve(Served_Files(addin_dir, node_modules, extra_scripts, with_module));
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "cellkits-chromium-"));
    const browser = await chromium.launchPersistentContext(profile, {
        executablePath: Chromium_Path(),
        headless: true,
        chromiumSandbox: !(process.getuid && process.getuid() === 0),
        args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync"],
    });
    const page = browser.pages()[0] || (await browser.newPage());
    const errors = [];
    page.on("pageerror", (error) => errors.push(String(error)));
    await page.goto(`http://127.0.0.1:${server.address().port}/functions.html`);
    for (const file of extra_scripts) await page.addScriptTag({url: path.basename(file)});
    // The first call waits for the module; once it has answered, every call is served at once.
    if (with_module) await page.evaluate(() => window.Associated.CKPOWER([[2]], [[0.5]]));
    async function Close() {
        await browser.close();
        server.close();
        fs.rmSync(profile, {recursive: true, force: true});
    }
    return {page, errors, Close};
}

module.exports = {Open_Addin_Page};
