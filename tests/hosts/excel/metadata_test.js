// The add-in's metadata and manifest read by the ecosystem's own packages, offline: the
// functions' metadata the build wrote from hosts/worksheet_functions.json against what
// custom-functions-metadata writes from the same functions declared in JSDoc, and the manifest
// as office-addin-manifest reads it, every URL in it under the add-in's address and naming one
// of the add-in's files. (No package here ships the manifest's XML schema, and
// office-addin-manifest's own validation asks an online service.)
"use strict";
const assert = require("assert");
const fs = require("fs");
const path = require("path");
const test = require("node:test");

const addin_dir = process.env.CK_ADDIN_DIR;
const node_modules = process.env.CK_NODE_MODULES;

test("the functions' metadata is what custom-functions-metadata writes from their JSDoc", async () => {
    const generator = require(path.join(node_modules, "custom-functions-metadata"));
    const generated = await generator.generateCustomFunctionsMetadata(process.env.CK_DECLARATIONS, false);
    assert.deepStrictEqual(generated.errors, []);
    const written = JSON.parse(fs.readFileSync(path.join(addin_dir, "functions.json"), "utf8"));
    assert.deepStrictEqual(written.functions, JSON.parse(generated.metadataJson).functions);
    // Error values reach the functions' arguments of type any: a flag the generator never writes.
    assert.strictEqual(written.allowErrorForDataTypeAny, true);
});

test("the manifest reads as the add-in's, every URL under its address and naming its files", async () => {
    const {OfficeAddinManifest} = require(path.join(node_modules, "office-addin-manifest"));
    const manifest_file = path.join(addin_dir, "manifest.xml");
    const info = await OfficeAddinManifest.readManifestFile(manifest_file);
    assert.strictEqual(info.displayName, "cellkits");
    assert.deepStrictEqual(info.hosts, ["Workbook"]);
    assert.match(info.id, /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/);
    assert.match(info.version, /^\d+\.\d+\.\d+\.\d+$/);

    const text = fs.readFileSync(manifest_file, "utf8");
    const urls = [...text.matchAll(/DefaultValue="(https:[^"]*)"/g)].map((m) => m[1]);
    assert.ok(urls.length >= 4);
    for (const url of urls) {
        assert.ok(url.startsWith(process.env.CK_ADDIN_URL + "/"), url);
        const file = url.slice(process.env.CK_ADDIN_URL.length + 1);
        assert.ok(fs.existsSync(path.join(addin_dir, file)), url);
    }
    assert.match(text, /<bt:String id="Functions.Namespace" DefaultValue="CK"\/>/);
});
