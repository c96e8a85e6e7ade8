// The cellkits worksheet functions as Excel custom functions: Excel's arguments (numbers, texts,
// empty cells, logical values, error values, one value or a matrix of them) laid out as the
// cell values of the WebAssembly module (cellkits.wasm, the cell functions the Calc extension
// computes by), one call of its export, and its cell values back as Excel's: numbers, and
// errors as CustomFunctions.Error values.
//
// The rules are the module's: the first error value among the arguments is the result, then a
// wrong shape, a text, an empty cell or a logical value is #VALUE!, a count out of range or a
// result that is no finite number #NUM!; the functions of one-value arguments and one number
// spread over arrays as Excel's own functions do (a size of 1 repeats, a column against a row
// gives the grid, the elements past a shorter argument are #N/A). What is this file's own: a
// range argument is read up to its last row and column that hold anything, as the other hosts
// read one (what Excel hands over for A:A is the whole column).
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

    // The functions of one-value arguments whose result is spread over arrays.
    function Spreads(entry) {
        return entry.result === "spread";
    }

    // The export that computes a function: Solve_Matrix for CKSOLVE_MATRIX.
    function Export_Name(entry) {
        const words = entry.name.replace(/^CK/, "").toLowerCase().split("_");
        return words.map((word) => word[0].toUpperCase() + word.slice(1)).join("_");
    }

    // How each argument of a function reaches the module: a range up to its filled part, an
    // argument of a function that spreads as the whole block Excel hands over (Excel's own
    // functions spread over every cell they are given), a value as its one cell.
    const FILLED_PART = 0;
    const WHOLE_BLOCK = 1;
    const ONE_CELL = 2;
    function Readings(entry) {
        const spreads = Spreads(entry);
        return entry.arguments.map((argument) =>
            argument.kind === "range" ? FILLED_PART : spreads ? WHOLE_BLOCK : ONE_CELL);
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

    function Whole_Block(value) {
        const rows = Rows_Of(value);
        return {rows: rows, row_count: rows.length, column_count: rows.length ? rows[0].length : 0};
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

        // The module's memory as cells; taken anew when the memory has grown (growing detaches
        // the old buffer, and a view of a detached buffer has length 0: a cheaper test than
        // reading memory.buffer on every call) or the instance has been replaced (view null).
        let view = null;
        function Cells_View() {
            if (view === null || view.numbers.length === 0) {
                const buffer = exports.memory.buffer;
                view = {numbers: new Float64Array(buffer), words: new Uint32Array(buffer)};
            }
            return view;
        }

        function Put_Cell(cells, index, value) {
            if (typeof value === "number") {
                cells.numbers[index] = value;
            } else {
                cells.words[2 * index] = Error_Code_Of(value) || NOT_A_NUMBER_LOW;
                cells.words[2 * index + 1] = QUIET_NAN_HIGH;
            }
        }

        function Excel_Value(cells, index) {
            const number = cells.numbers[index];
            if (number === number) return number;
            const low = cells.words[2 * index];
            const high = cells.words[2 * index + 1];
            const error = high === QUIET_NAN_HIGH ? error_of_code.get(low) : undefined;
            return Error_Value(error === undefined ? "#VALUE!" : error);
        }

        // One area of the module's memory holds a call's cells; it is kept from call to call
        // (two calls into the module fewer each time) unless a call made it larger than
        // KEPT_CELLS.
        const KEPT_CELLS = 1 << 20;
        let area = {pointer: 0, cells: 0};

        // Where the cells of each argument go, one after another in the area, written into
        // pointers; false when the module's memory cannot hold them.
        function Areas(cell_counts, pointers) {
            let total = 0;
            for (let a = 0; a < cell_counts.length; ++a) total += Math.max(cell_counts[a], 1);
            if (total > area.cells) {
                Release_Area();
                const bytes = total * CELL_BYTES;
                const pointer = bytes <= 0x7fffffff ? exports.Allocate(bytes) : 0;
                if (pointer === 0) return false;
                area = {pointer: pointer, cells: total};
            }
            let next = area.pointer;
            for (let a = 0; a < cell_counts.length; ++a) {
                pointers[a] = next;
                next += Math.max(cell_counts[a], 1) * CELL_BYTES;
            }
            return true;
        }

        function Release_Area() {
            if (area.pointer !== 0) exports.Release(area.pointer);
            area = {pointer: 0, cells: 0};
        }

        function Done_With_Areas() {
            if (area.cells > KEPT_CELLS) Release_Area();
        }

        // What a call gives when the module trapped (memory exhausted inside a routine): the
        // instance is unusable, so a fresh one serves the next call, and this one is #NUM!.
        // Anything else thrown is no worksheet result, and goes on.
        function Recovered(error) {
            if (!(error instanceof WebAssembly.RuntimeError)) throw error;
            exports = Instance_Exports(compiled_module);
            area = {pointer: 0, cells: 0};
            view = null;
            return Error_Value("#NUM!");
        }

        // The result block of the last call: a matrix, or its one cell for a number result.
        function Result_Of(entry) {
            const rows = exports.Result_Rows();
            const columns = exports.Result_Columns();
            const first = exports.Result_Cells() / CELL_BYTES;
            const cells = Cells_View();
            if (entry.result === "number") return Excel_Value(cells, first);
            const result = new Array(rows);
            for (let i = 0; i < rows; ++i) {
                if (columns === 1) {
                    // A column, the commonest result of a spread: each row made at once.
                    result[i] = [Excel_Value(cells, first + i)];
                    continue;
                }
                const row = new Array(columns);
                for (let j = 0; j < columns; ++j) row[j] = Excel_Value(cells, first + i * columns + j);
                result[i] = row;
            }
            return result;
        }

        // A worksheet function: each argument's cells into the module as it is read, one call,
        // the result block back. The call's shapes, pointers and the export's arguments are kept
        // in arrays made once per function, so that a call of a small block makes little garbage
        // but its result.
        function Block_Function(entry) {
            const name = Export_Name(entry);
            const readings = Readings(entry);
            const count = readings.length;
            const row_counts = new Array(count).fill(0);
            const column_counts = new Array(count).fill(0);
            const cell_counts = new Array(count).fill(0);
            const pointers = new Array(count).fill(0);
            let arity = 0;
            for (const reading of readings) arity += reading === ONE_CELL ? 1 : 3;
            const call_arguments = new Array(arity).fill(0);
            // The export, looked up again only when a trap has replaced the instance.
            let export_of = null;
            let export_function = null;
            return (...values) => {
                for (let a = 0; a < count; ++a) {
                    const reading = readings[a];
                    if (reading === ONE_CELL) {
                        row_counts[a] = 1;
                        column_counts[a] = 1;
                    } else {
                        const part = reading === FILLED_PART ? Filled_Part(values[a]) : Whole_Block(values[a]);
                        row_counts[a] = part.row_count;
                        column_counts[a] = part.column_count;
                    }
                    cell_counts[a] = row_counts[a] * column_counts[a];
                }
                try {
                    if (!Areas(cell_counts, pointers)) return Failed(entry, Error_Value("#NUM!"));
                    const cells = Cells_View();
                    let next = 0;
                    for (let a = 0; a < count; ++a) {
                        const first = pointers[a] / CELL_BYTES;
                        if (readings[a] === ONE_CELL) {
                            Put_Cell(cells, first, values[a]);
                            call_arguments[next++] = pointers[a];
                            continue;
                        }
                        const rows = Rows_Of(values[a]);
                        const row_count = row_counts[a];
                        const column_count = column_counts[a];
                        for (let i = 0; i < row_count; ++i) {
                            const row = rows[i];
                            const row_first = first + i * column_count;
                            for (let j = 0; j < column_count; ++j) Put_Cell(cells, row_first + j, row[j]);
                        }
                        call_arguments[next++] = pointers[a];
                        call_arguments[next++] = row_count;
                        call_arguments[next++] = column_count;
                    }
                    if (export_of !== exports) {
                        export_of = exports;
                        export_function = exports[name];
                    }
                    export_function(...call_arguments);
                    return Result_Of(entry);
                } catch (error) {
                    return Failed(entry, Recovered(error));
                } finally {
                    Done_With_Areas();
                }
            };
        }

        const functions = {};
        for (const entry of function_list.functions) {
            functions[entry.name] = Block_Function(entry);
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
    // until it has loaded. Where the module cannot be loaded, every call is #VALUE! with a
    // message that says why.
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
            const name = entry.name;
            custom_functions.associate(name, function () {
                const values = arguments;
                if (ready) return ready[name].apply(null, values);
                return loading.then(
                    (f) => f[name].apply(null, values),
                    (error) => new custom_functions.Error(
                        "#VALUE!", "cellkits could not load its module: " + error.message));
            });
        }
        return loading;
    }

    return {Worksheet_Functions: Worksheet_Functions, Register_In_Excel: Register_In_Excel};
});
