// The cellkits worksheet functions as Excel custom functions: Excel's arguments (numbers, texts,
// empty cells, logical values, error values, one value or a matrix of them) laid out as the
// cell values of the WebAssembly module (cellkits.wasm, the cell functions the Calc extension
// computes by), one call of its export, and its cell values back as Excel's: numbers, and
// errors as CustomFunctions.Error values.
//
// The rules are the module's: the first error value among the arguments is the result, then a
// wrong shape, a text, an empty cell or a logical value is #VALUE!, a count out of range or a
// result that is no finite number #NUM!. What is this file's own: a range argument is read up
// to its last row and column that hold anything (what Excel hands over for A:A is the whole
// column), and the functions of one-value arguments and one number spread over arrays as
// Excel's own functions do: a size of 1 repeats, a column against a row gives the grid, and
// where one argument is longer than another the elements past the shorter one are #N/A.
//
// In the add-in's page this file registers every function of CELLKITS_FUNCTIONS (written by
// the build into function_list.js) with CustomFunctions.associate; under Node it exports the
// same functions for the tests and the benchmark.
(function (root, make_api) {
    "use strict";
    const api = make_api();
    if (typeof module === "object" && module.exports) {
        module.exports = api;
    } else {
        root.Cellkits_Addin = api;
        api.Register_In_Excel(root, root.document.currentScript.src);
    }
})(typeof self !== "undefined" ? self : this, function () {
    "use strict";

    // A cell value that is no number is a quiet NaN: its high word is this, its low word the
    // error's code, or NOT_A_NUMBER_LOW for a text, an empty cell or a logical value.
    const QUIET_NAN_HIGH = 0x7ff80000;
    const NOT_A_NUMBER_LOW = 0x10000;
    const CELL_BYTES = 8;

    // Excel's errors by the codes the module's cell functions know them by; the module itself
    // gives only #NUM! and #VALUE!, the others pass through it.
    const ERROR_CODES = new Map([
        ["#NULL!", 521],
        ["#DIV/0!", 532],
        ["#VALUE!", 519],
        ["#REF!", 524],
        ["#NAME?", 525],
        ["#NUM!", 503],
        ["#N/A", 32767],
    ]);
    // Where errors Excel may add later get their codes, the first time one arrives.
    const FIRST_OTHER_ERROR_CODE = 1000;

    // The functions of one-value arguments and one number spread over arrays.
    function Spreads(entry) {
        return entry.result === "number" && entry.arguments.every((a) => a.kind === "value");
    }

    // The export that computes a function: ck_solve for CKSOLVE, ck_power_each for CKPOWER.
    function Export_Name(entry) {
        const base = "ck_" + entry.name.replace(/^CK/, "").toLowerCase();
        return Spreads(entry) ? base + "_each" : base;
    }

    function Is_Empty(value) {
        return value === null || value === undefined || value === "";
    }

    // A matrix argument as rows; Excel hands a matrix parameter one value as [[value]] already.
    function Rows_Of(value) {
        return Array.isArray(value) ? value : [[value]];
    }

    // A range argument up to its last row and its last column that hold anything: its rows,
    // columns and the cell to read at (i, j).
    function Filled_Part(value) {
        const rows = Rows_Of(value);
        let row_count = 0;
        let column_count = 0;
        for (let i = 0; i < rows.length; ++i) {
            const row = rows[i];
            let j = row.length - 1;
            while (j >= 0 && Is_Empty(row[j])) --j;
            if (j >= 0) {
                row_count = i + 1;
                if (j + 1 > column_count) column_count = j + 1;
            }
        }
        return {rows: rows, row_count: row_count, column_count: column_count};
    }

    // A new instance of the module, its static objects constructed (_initialize): the module
    // imports nothing.
    function Instance_Exports(compiled_module) {
        const exports = new WebAssembly.Instance(compiled_module, {}).exports;
        exports._initialize();
        return exports;
    }

    // Everything one loaded module serves: its exports, and the errors' codes.
    function Worksheet_Functions(compiled_module, custom_functions, function_list) {
        let exports = Instance_Exports(compiled_module);
        const code_of_error = new Map(ERROR_CODES);
        const error_of_code = new Map();
        for (const [error, code] of ERROR_CODES) error_of_code.set(code, error);

        for (const entry of function_list.functions) {
            if (typeof exports[Export_Name(entry)] !== "function") {
                throw new Error("cellkits.wasm has no export " + Export_Name(entry));
            }
        }

        function Error_Value(error) {
            return new custom_functions.Error(error);
        }

        // The code of an Excel error that arrived as an argument, 0 for anything else.
        function Error_Code_Of(value) {
            if (value === null || typeof value !== "object" || typeof value.code !== "string") {
                return 0;
            }
            let code = code_of_error.get(value.code);
            if (code === undefined) {
                code = FIRST_OTHER_ERROR_CODE + code_of_error.size;
                code_of_error.set(value.code, code);
                error_of_code.set(code, value.code);
            }
            return code;
        }

        // The module's memory as cells, taken after every allocation (memory may have grown).
        function Cells_View() {
            const buffer = exports.memory.buffer;
            return {numbers: new Float64Array(buffer), words: new Uint32Array(buffer)};
        }

        function Put_Cell(view, index, value) {
            if (typeof value === "number") {
                view.numbers[index] = value;
            } else {
                view.words[2 * index] = Error_Code_Of(value) || NOT_A_NUMBER_LOW;
                view.words[2 * index + 1] = QUIET_NAN_HIGH;
            }
        }

        function Excel_Value(view, index) {
            const number = view.numbers[index];
            if (number === number) return number;
            const low = view.words[2 * index];
            const high = view.words[2 * index + 1];
            const error = high === QUIET_NAN_HIGH ? error_of_code.get(low) : undefined;
            return Error_Value(error === undefined ? "#VALUE!" : error);
        }

        // Memory for the given numbers of cells, all of it or none (0 where the module's memory
        // is exhausted).
        function Allocate(cell_counts) {
            const pointers = [];
            for (const count of cell_counts) {
                const bytes = Math.max(count, 1) * CELL_BYTES;
                const pointer = bytes <= 0x7fffffff ? exports.ck_allocate(bytes) : 0;
                if (pointer === 0) {
                    Release(pointers);
                    return null;
                }
                pointers.push(pointer);
            }
            return pointers;
        }

        function Release(pointers) {
            for (const pointer of pointers) exports.ck_release(pointer);
        }

        // compute() with the module; a trap (memory exhausted inside a routine) leaves the
        // instance unusable, so a fresh one serves the next call and this one is #NUM!.
        function Guarded(compute, failed) {
            try {
                return compute();
            } catch (error) {
                if (!(error instanceof WebAssembly.RuntimeError)) throw error;
                exports = Instance_Exports(compiled_module);
                return failed(Error_Value("#NUM!"));
            }
        }

        // The result block of the last call: a matrix, or its one cell for a number result.
        function Result_Of(entry) {
            const rows = exports.ck_result_rows();
            const columns = exports.ck_result_columns();
            const first = exports.ck_result_cells() / CELL_BYTES;
            const view = Cells_View();
            if (entry.result === "number") return Excel_Value(view, first);
            const result = new Array(rows);
            for (let i = 0; i < rows; ++i) {
                const row = new Array(columns);
                for (let j = 0; j < columns; ++j) row[j] = Excel_Value(view, first + i * columns + j);
                result[i] = row;
            }
            return result;
        }

        // A function of range and value arguments: each range's filled part and each value's
        // one cell into the module, one call, the result block back.
        function Block_Function(entry) {
            const compute = exports_name => (...values) => Guarded(
                () => {
                    const parts = entry.arguments.map((argument, a) =>
                        argument.kind === "range"
                            ? Filled_Part(values[a])
                            : {rows: [[values[a]]], row_count: 1, column_count: 1});
                    const pointers = Allocate(parts.map((p) => p.row_count * p.column_count));
                    if (pointers === null) return Failed(entry, Error_Value("#NUM!"));
                    try {
                        const view = Cells_View();
                        const call_arguments = [];
                        parts.forEach((part, a) => {
                            const first = pointers[a] / CELL_BYTES;
                            for (let i = 0; i < part.row_count; ++i) {
                                const row = part.rows[i];
                                for (let j = 0; j < part.column_count; ++j) {
                                    Put_Cell(view, first + i * part.column_count + j, row[j]);
                                }
                            }
                            call_arguments.push(pointers[a]);
                            if (entry.arguments[a].kind === "range") {
                                call_arguments.push(part.row_count, part.column_count);
                            }
                        });
                        exports[exports_name](...call_arguments);
                        return Result_Of(entry);
                    } finally {
                        Release(pointers);
                    }
                },
                (error) => Failed(entry, error));
            return compute(Export_Name(entry));
        }

        // A function that spreads: the arguments broadcast to the result's shape, one cell per
        // argument and element into the module, one call for all elements.
        function Spreading_Function(entry) {
            const export_name = Export_Name(entry);
            return (...values) => Guarded(
                () => {
                    const blocks = values.map(Rows_Of);
                    const rows = Math.max(...blocks.map((b) => b.length));
                    const columns = Math.max(...blocks.map((b) => (b.length ? b[0].length : 0)));
                    const n = rows * columns;
                    const pointers = Allocate(blocks.map(() => n).concat([n]));
                    if (pointers === null) return [[Error_Value("#NUM!")]];
                    try {
                        const view = Cells_View();
                        blocks.forEach((block, a) => Put_Broadcast(view, pointers[a], block, rows, columns));
                        exports[export_name](...pointers, n);
                        return Spread_Result(Cells_View(), pointers[blocks.length], blocks, rows, columns);
                    } finally {
                        Release(pointers);
                    }
                },
                (error) => [[error]]);
        }

        // One argument's cells at each element of the result; where the argument has no cell
        // (past the shorter of two sizes) the cell is left unwritten: that element is #N/A.
        function Put_Broadcast(view, pointer, block, rows, columns) {
            const first = pointer / CELL_BYTES;
            const block_rows = block.length;
            const block_columns = block_rows ? block[0].length : 0;
            for (let i = 0; i < rows; ++i) {
                const row = block[block_rows === 1 ? 0 : i];
                if (row === undefined) continue;
                for (let j = 0; j < columns; ++j) {
                    const column = block_columns === 1 ? 0 : j;
                    if (column < block_columns) Put_Cell(view, first + i * columns + j, row[column]);
                }
            }
        }

        function Has_Element(block, i, j) {
            const block_rows = block.length;
            const block_columns = block_rows ? block[0].length : 0;
            return (block_rows === 1 || i < block_rows) && (block_columns === 1 || j < block_columns);
        }

        function Spread_Result(view, pointer, blocks, rows, columns) {
            const first = pointer / CELL_BYTES;
            const not_available = Error_Value("#N/A");
            const result = new Array(rows);
            for (let i = 0; i < rows; ++i) {
                const row = new Array(columns);
                for (let j = 0; j < columns; ++j) {
                    row[j] = blocks.every((b) => Has_Element(b, i, j))
                        ? Excel_Value(view, first + i * columns + j)
                        : not_available;
                }
                result[i] = row;
            }
            return result;
        }

        const functions = {};
        for (const entry of function_list.functions) {
            functions[entry.name] = Spreads(entry) ? Spreading_Function(entry) : Block_Function(entry);
        }
        // The module's exports now in use (a trap replaces them), for tests and benchmarks.
        functions.Module_Exports = () => exports;
        return functions;
    }

    // What a function gives when the whole call fails: the error, as its one cell.
    function Failed(entry, error) {
        return entry.result === "number" ? error : [[error]];
    }

    // In the add-in's page: every function associated at once, each waiting for the module
    // until it has loaded.
    function Register_In_Excel(window, script_url) {
        const custom_functions = window.CustomFunctions;
        const function_list = window.CELLKITS_FUNCTIONS;
        let ready = null;
        const loading = window
            .fetch(new URL("cellkits.wasm", script_url))
            .then((response) => {
                if (!response.ok) throw new Error("cellkits.wasm: HTTP " + response.status);
                return response.arrayBuffer();
            })
            .then((bytes) => WebAssembly.compile(bytes))
            .then((compiled) => {
                ready = Worksheet_Functions(compiled, custom_functions, function_list);
                return ready;
            });
        for (const entry of function_list.functions) {
            custom_functions.associate(entry.name, (...values) =>
                ready ? ready[entry.name](...values) : loading.then((f) => f[entry.name](...values)));
        }
        return loading;
    }

    return {Worksheet_Functions: Worksheet_Functions, Register_In_Excel: Register_In_Excel};
});
