// The Excel add-in's timings, run alike in Node and in Chromium's page of the add-in (make
// bench): CKPOWER over 10^5 distinct pairs through the add-in's batch path (one call, a column
// against a column) against the same custom function written with JavaScript's Math.pow, and
// CKSOLVE on 3 x 4 and 99-equation systems against a plain JavaScript Gauss-Jordan elimination
// with the same pivot choice (the largest element of the column), each taking and giving what a
// custom function takes and gives (rows of cells). Peers run in alternation, every round on the
// same distinct inputs; the figures are medians.
(function (root, make) {
    "use strict";
    if (typeof module === "object" && module.exports) module.exports = make();
    else root.Excel_Addin_Timing = make();
})(typeof self !== "undefined" ? self : this, function () {
    "use strict";

    const ROUNDS = 9;

    // A small seeded generator (mulberry32): the same inputs in every engine.
    function Random(seed) {
        let state = seed >>> 0;
        return () => {
            state = (state + 0x6d2b79f5) >>> 0;
            let t = state;
            t = Math.imul(t ^ (t >>> 15), t | 1);
            t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
            return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
        };
    }

    // 10^5 distinct pairs: bases around 1 (growth factors and their inverses), exponents of
    // either sign, fractional.
    function Power_Inputs(n) {
        const random = Random(33);
        const xs = new Array(n);
        const ys = new Array(n);
        for (let i = 0; i < n; ++i) {
            xs[i] = [0.5 + 1.5 * random()];
            ys[i] = [-30 + 60 * random()];
        }
        return {xs, ys};
    }

    function Math_Pow_Function(xs, ys) {
        const result = new Array(xs.length);
        for (let i = 0; i < xs.length; ++i) result[i] = [Math.pow(xs[i][0], ys[i][0])];
        return result;
    }

    // Systems with a dominant diagonal, as rows of cells: R rows, R + 1 columns.
    function Systems(count, R, seed) {
        const random = Random(seed);
        const systems = [];
        for (let k = 0; k < count; ++k) {
            const rows = [];
            for (let i = 0; i < R; ++i) {
                const row = [];
                for (let j = 0; j <= R; ++j) row.push(i === j ? R * (5 + 10 * random()) : -10 + 20 * random());
                rows.push(row);
            }
            systems.push(rows);
        }
        return systems;
    }

    // Gauss-Jordan elimination in plain JavaScript, each pivot the largest element of its column
    // at or below the diagonal; the solution column as rows of one cell.
    function Js_Solve(system) {
        const R = system.length;
        const m = system.map((row) => Float64Array.from(row));
        for (let k = 0; k < R; ++k) {
            let pivot_row = k;
            for (let i = k + 1; i < R; ++i) if (Math.abs(m[i][k]) > Math.abs(m[pivot_row][k])) pivot_row = i;
            [m[k], m[pivot_row]] = [m[pivot_row], m[k]];
            const pivot = m[k];
            const p = pivot[k];
            for (let j = k; j <= R; ++j) pivot[j] /= p;
            for (let i = 0; i < R; ++i) {
                if (i === k) continue;
                const row = m[i];
                const factor = row[k];
                for (let j = k; j <= R; ++j) row[j] -= factor * pivot[j];
            }
        }
        return m.map((row) => [row[R]]);
    }

    function Median(values) {
        const sorted = values.slice().sort((a, b) => a - b);
        return sorted[sorted.length >> 1];
    }

    // Each peer once per round, in alternation; the median time per element, in nanoseconds.
    // Two rounds first, not counted, let the engine compile both peers at its top tier.
    function Alternated(peers, elements, now) {
        for (let round = 0; round < 2; ++round) peers.forEach((peer) => peer());
        const times = peers.map(() => []);
        for (let round = 0; round < ROUNDS; ++round) {
            peers.forEach((peer, p) => {
                const start = now();
                peer();
                times[p].push(((now() - start) * 1e6) / elements);
            });
        }
        return times.map(Median);
    }

    // The rows of the table: each workload, the add-in's time and its peer's.
    function Run(functions, now) {
        const rows = [];
        const {xs, ys} = Power_Inputs(100000);
        const [power, pow] = Alternated(
            [() => functions.CKPOWER(xs, ys), () => Math_Pow_Function(xs, ys)], xs.length, now);
        rows.push({workload: "CKPOWER, 10^5 pairs in one call", cellkits: power, peer: "Math.pow", peer_time: pow});
        for (const [count, R] of [[10000, 3], [100, 99]]) {
            const systems = Systems(count, R, R);
            const [solve, js] = Alternated(
                [() => systems.forEach((s) => functions.CKSOLVE(s)), () => systems.forEach(Js_Solve)],
                count, now);
            rows.push({workload: `CKSOLVE, ${count} distinct ${R} x ${R + 1} systems`, cellkits: solve,
                       peer: "JavaScript elimination", peer_time: js});
        }
        return rows;
    }

    return {Run, Power_Inputs};
});
