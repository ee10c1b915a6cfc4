#!/usr/bin/env python3
"""Writes des_sboxes.inc: the eight DES S-boxes as straight-line logic for the
bit-sliced block function, in two forms.

Each S-box output bit is a function of the six input bits (a 64-bit truth
table here).

des_sN, for vectors with two-input logic: the script builds a shared, reduced
decision diagram of the four outputs over each of the 720 orders of the
inputs and keeps the cheapest order; each diagram node becomes one
multiplexer (or a cheaper gate when a child is a constant, a literal's
complement or the other child's complement).

des_lut_sN, for vectors with a three-input logic instruction (any function
of three vectors, given as its 8-bit truth table): a search that keeps a
pool of the signals built so far.  A target function only has to be right
on a care set.  For a target it tries, in order: a signal of the pool equal
to it or to its complement on the care set; one gate over any three pool
signals; else a split on the input that leaves the halves cheapest (a
one-step look-ahead), each half solved on its own half of the care set and
joined by one multiplexer gate.  At the top one or two levels of each
output every input is tried as the split and solved to the end, and the
cheapest kept.  Ties are broken by a seeded random choice;
every S-box is built RUNS times with seeds 0..RUNS-1 and the fewest gates
kept, so the output is the same on every run.  Each output signal goes into
its target together with the caller's mask (o ^ s ^ m) in one more gate.
The instruction overwrites a gate's first input, so the emitted code puts
first an input that is not needed afterwards where there is one, and writes
each output as soon as its signal exists.

Both forms are checked here against the tables before anything is written.

Run:  python3 cipher/gen_des_sboxes.py [RUNS] > cipher/des_sboxes.inc
      (RUNS defaults to 200; about a quarter of an hour on two cores)
"""
import itertools
import multiprocessing
import random
import re
import sys

SBOX = [
    [14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7,
     0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8,
     4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0,
     15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13],
    [15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10,
     3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15,
     13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9],
    [10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8,
     13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1,
     13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7,
     1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12],
    [7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15,
     13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9,
     10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4,
     3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14],
    [2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9,
     14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6,
     4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14,
     11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3],
    [12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11,
     10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8,
     9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6,
     4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13],
    [4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1,
     13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6,
     1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2,
     6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12],
    [13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7,
     1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2,
     7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8,
     2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11],
]

ONES = (1 << 64) - 1


def lookup(box, x):
    """x: 6 input bits, a1 most significant; row = a1 a6, column = a2..a5."""
    row = ((x >> 4) & 2) | (x & 1)
    col = (x >> 1) & 15
    return SBOX[box][row * 16 + col]


def var_table(v):
    """Truth table of input a(v+1), v = 0..5, over the 64 inputs."""
    t = 0
    for x in range(64):
        if (x >> (5 - v)) & 1:
            t |= 1 << x
    return t


VARS = [var_table(v) for v in range(6)]


def cofactors(t, v):
    bit = 5 - v
    lo = hi = 0
    for x in range(64):
        if (x >> bit) & 1:
            continue
        y = x | (1 << bit)
        if (t >> x) & 1:
            lo |= (1 << x) | (1 << y)
        if (t >> y) & 1:
            hi |= (1 << x) | (1 << y)
    return lo, hi


class Builder:
    def __init__(self, order):
        self.order = order
        self.known = {0: ("zero", 0), ONES: ("ones", 0)}
        for v in range(6):
            self.known[VARS[v]] = ("a%d" % (v + 1), 0)
        self.lines = []
        self.cost = 0
        self.n = 0

    def name(self, t):
        if t in self.known:
            return self.known[t][0]
        if (t ^ ONES) in self.known:
            inner = self.known[t ^ ONES][0]
            return self.emit(t, "~%s" % inner, 1)
        for v in self.order:
            lo, hi = cofactors(t, v)
            if lo != hi:
                break
        s = "a%d" % (v + 1)
        if lo == 0:
            return self.emit(t, "%s & %s" % (self.name(hi), s), 1)
        if hi == 0:
            return self.emit(t, "%s & ~%s" % (self.name(lo), s), 1)
        if hi == ONES:
            return self.emit(t, "%s | %s" % (self.name(lo), s), 1)
        if lo == ONES:
            return self.emit(t, "%s | ~%s" % (self.name(hi), s), 2)
        if lo ^ hi == ONES:
            return self.emit(t, "%s ^ %s" % (self.name(lo), s), 1)
        a = self.name(lo)
        b = self.name(hi)
        return self.emit(t, "%s ^ ((%s ^ %s) & %s)" % (a, a, b, s), 3)

    def emit(self, t, expr, cost):
        nm = "t%d" % self.n
        self.n += 1
        self.lines.append((nm, expr, t))
        self.known[t] = (nm, cost)
        self.cost += cost
        return nm


def outputs(box):
    outs = []
    for bit in range(4):
        t = 0
        for x in range(64):
            if (lookup(box, x) >> (3 - bit)) & 1:
                t |= 1 << x
        outs.append(t)
    return outs


def best(box):
    outs = outputs(box)
    found = None
    for order in itertools.permutations(range(6)):
        b = Builder(order)
        names = [b.name(t) for t in outs]
        if found is None or b.cost < found[0].cost:
            found = (b, names)
    return found


def check(b, names, outs):
    env = {"zero": 0, "ones": ONES}
    for v in range(6):
        env["a%d" % (v + 1)] = VARS[v]
    for nm, expr, _ in b.lines:
        py = re.sub(r"~(\w+)", r"(ONES ^ \1)", expr)
        env[nm] = eval(py, {"ONES": ONES}, env) & ONES
    for nm, t in zip(names, outs):
        assert env[nm] == t, "S-box circuit does not match its table"


# ---- three-input logic form -------------------------------------------------


def lut_eval(imm, a, b, c):
    """lut(a, b, c): bit m of imm, m = 4a + 2b + c, at every position."""
    r = 0
    for m in range(8):
        if (imm >> m) & 1:
            r |= (a if m & 4 else ONES ^ a) & (b if m & 2 else ONES ^ b) & (c if m & 1 else ONES ^ c)
    return r


def fit3(f, care, a, b, c):
    """The truth table of a gate over a, b, c equal to f on care, or None.
    Input patterns that never occur on care give 0."""
    imm = 0
    f1 = f & care
    f0 = (ONES ^ f) & care
    for m in range(8):
        sel = (a if m & 4 else ONES ^ a) & (b if m & 2 else ONES ^ b) & (c if m & 1 else ONES ^ c)
        if f1 & sel and f0 & sel:
            return None
        if f1 & sel:
            imm |= 1 << m
    return imm


class LutCircuit:
    """Signals 0..5 are the inputs a1..a6; each later one is a gate."""

    def __init__(self):
        self.tt = list(VARS)
        self.gates = [None] * 6  # (imm, i, j, k)

    def add(self, imm, i, j, k):
        self.tt.append(lut_eval(imm, self.tt[i], self.tt[j], self.tt[k]))
        self.gates.append((imm, i, j, k))
        return len(self.tt) - 1

    def copy(self):
        c = LutCircuit()
        c.tt = list(self.tt)
        c.gates = list(self.gates)
        return c


def pool_match(c, f, care):
    nf = ONES ^ f
    for i, s in enumerate(c.tt):
        if (s ^ f) & care == 0 or (s ^ nf) & care == 0:
            return i
    return None


def one_gate(c, f, care, rng):
    """Adds one gate over pool signals equal to f on care, if there is one."""
    tt = c.tt
    n = len(tt)
    f1 = f & care
    f0 = (ONES ^ f) & care
    pairs = [(i, j) for i in range(n) for j in range(i + 1, n)]
    rng.shuffle(pairs)
    for i, j in pairs:
        a, b = tt[i], tt[j]
        bad = []
        for region in (a & b, a & (ONES ^ b), (ONES ^ a) & b, (ONES ^ a) & (ONES ^ b)):
            if f1 & region and f0 & region:
                bad.append(care & region)
        if not bad:
            return c.add(fit3(f, care, a, b, b), i, j, j)
        for k in range(n):
            if k == i or k == j:
                continue
            x = tt[k]
            for region in bad:
                d = (x ^ f) & region
                if d and d != region:
                    break
            else:
                return c.add(fit3(f, care, a, b, x), i, j, k)
    return None


def lut_solve(c, f, care, rng):
    """A signal equal to f or its complement on care, adding gates as needed."""
    m = pool_match(c, f, care)
    if m is not None:
        return m
    g = one_gate(c, f, care, rng)
    if g is not None:
        return g
    scored = []
    for v in range(6):
        x = c.tt[v]
        if care & x == 0 or care & (ONES ^ x) == 0:
            continue
        score = 0
        for half in (care & (ONES ^ x), care & x):
            if pool_match(c, f, half) is not None:
                continue
            score += 1 if one_gate(c.copy(), f, half, rng) is not None else 3
        scored.append((score + 2.5 * rng.random(), v))
    v = min(scored)[1]
    x = c.tt[v]
    lo = lut_solve(c, f, care & (ONES ^ x), rng)
    hi = lut_solve(c, f, care & x, rng)
    return c.add(fit3(f, care, x, c.tt[lo], c.tt[hi]), v, lo, hi)


def lut_solve_ahead(c, f, care, rng, depth):
    """lut_solve, but at the top `depth` levels every input is tried as the
    split, each way solved to the end, and the way with the fewest gates
    kept.  Returns the circuit with the gates added, and the signal."""
    m = pool_match(c, f, care)
    if m is not None:
        return c, m
    trial = c.copy()
    g = one_gate(trial, f, care, rng)
    if g is not None:
        return trial, g
    best = None
    for v in range(6):
        x = c.tt[v]
        if care & x == 0 or care & (ONES ^ x) == 0:
            continue
        t = c.copy()
        if depth > 1:
            t, lo = lut_solve_ahead(t, f, care & (ONES ^ x), rng, depth - 1)
            t, hi = lut_solve_ahead(t, f, care & x, rng, depth - 1)
        else:
            lo = lut_solve(t, f, care & (ONES ^ x), rng)
            hi = lut_solve(t, f, care & x, rng)
        out = t.add(fit3(f, care, x, t.tt[lo], t.tt[hi]), v, lo, hi)
        if best is None or len(t.tt) < len(best[0].tt):
            best = (t, out)
    return best


def lut_build(box, seed):
    """One circuit for all four outputs; odd seeds look two levels ahead at
    the top of each output, even seeds one."""
    rng = random.Random(seed * 8 + box)
    outs = outputs(box)
    c = LutCircuit()
    order = list(range(4))
    rng.shuffle(order)
    res = [None] * 4
    for o in order:
        c, res[o] = lut_solve_ahead(c, outs[o], ONES, rng, 1 + seed % 2)
    return c, res


def lut_cost(c, res):
    """Gates plus the XORs into the outputs."""
    return len(lut_program(c, res)[0]) + 4


def lut_program(c, res):
    """Live gates in order, and per output ("xor", signal)."""
    outs = [("xor", s) for s in res]
    live = set()
    stack = list(res)
    while stack:
        s = stack.pop()
        if s < 6 or s in live:
            continue
        live.add(s)
        stack.extend(c.gates[s][1:])
    order = [s for s in range(6, len(c.tt)) if s in live]
    return order, outs


def lut_best(args):
    box, runs = args
    best = None
    for seed in range(runs):
        c, res = lut_build(box, seed)
        cost = lut_cost(c, res)
        if best is None or cost < best[0]:
            best = (cost, c, res)
    return best


def lut_check(c, order, outs, want):
    val = {v: VARS[v] for v in range(6)}
    for s in order:
        imm, i, j, k = c.gates[s]
        val[s] = lut_eval(imm, val[i], val[j], val[k])
    for o, t in zip(outs, want):
        assert val[o[1]] in (t, ONES ^ t), "S-box circuit does not match its table"


def lut_name(s):
    return "a%d" % (s + 1) if s < 6 else "t%d" % s


def permute_imm(imm, order):
    """The truth table of the same gate with its inputs given in another
    order: new input q is old input order[q]."""
    g = 0
    for m in range(8):
        new = ((m >> 2) & 1, (m >> 1) & 1, m & 1)
        old = [0, 0, 0]
        for q in range(3):
            old[order[q]] = new[q]
        if (imm >> (4 * old[0] + 2 * old[1] + old[2])) & 1:
            g |= 1 << m
    return g


def write_lut(out, box, cost, c, res):
    order, outs = lut_program(c, res)
    want = outputs(box)
    lut_check(c, order, outs, want)
    # Each output right after the gates it needs, so that nothing waits in a
    # register for the end.
    steps = []
    pending = list(range(4))
    done = set(range(6))

    def ready():
        for n in list(pending):
            need = [outs[n][1]]
            if all(x in done for x in need):
                steps.append(("out", n))
                pending.remove(n)

    ready()
    for s in order:
        steps.append(("gate", s))
        done.add(s)
        ready()
    last = {}
    for pos, (kind, x) in enumerate(steps):
        used = c.gates[x][1:] if kind == "gate" else [outs[x][1]]
        for u in used:
            last[u] = pos
    out.write("\n// %d three-input gates, including the XORs into the outputs\n" % cost)
    out.write("template <class O, class V = typename O::V>\n")
    out.write("KRF_SLICE_INLINE void des_lut_s%d(V a1, V a2, V a3, V a4, V a5, V a6, V& o1, V& o2, V& o3, V& o4, V m1, V m2,\n"
              "                                V m3, V m4) {\n" % (box + 1))
    for pos, (kind, x) in enumerate(steps):
        if kind == "gate":
            imm, i, j, k = c.gates[x]
            ins = [i, j, k]
            # The instruction overwrites its first input: put first one that
            # is not needed afterwards, so that no copy has to be kept.
            dying = [q for q in range(3) if last[ins[q]] == pos and ins.count(ins[q]) == 1]
            if dying and dying[0] != 0:
                perm = [dying[0]] + [q for q in range(3) if q != dying[0]]
                imm = permute_imm(imm, perm)
                ins = [ins[q] for q in perm]
            out.write("  const V %s = O::template lut<0x%02X>(%s, %s, %s);\n"
                      % (lut_name(x), imm, lut_name(ins[0]), lut_name(ins[1]), lut_name(ins[2])))
            continue
        s = outs[x][1]
        # o ^ s ^ m, or o ^ ~s ^ m for a signal that came out complemented
        imm = 0x96 if c.tt[s] == want[x] else 0x69
        out.write("  o%d = O::template lut<0x%02X>(o%d, %s, m%d);\n" % (x + 1, imm, x + 1, lut_name(s), x + 1))
    out.write("}\n")


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    with multiprocessing.Pool() as pool:
        luts = pool.map(lut_best, [(box, runs) for box in range(8)])
    out = sys.stdout
    out.write("// Generated by cipher/gen_des_sboxes.py (%d runs); do not edit by hand.\n" % runs)
    out.write("// des_sN(a1..a6, o1..o4, m1..m4): XORs the four output bits of S-box N (o1\n")
    out.write("// the most significant) for the six input bits a1..a6 (a1 and a6 pick the\n")
    out.write("// row), and m1..m4 with them, into o1..o4, for every bit position of the\n")
    out.write("// vectors at once.  des_lut_sN does the same with O::lut<imm>(x, y, z), the\n")
    out.write("// function of three vectors whose truth table is imm (bit 4x + 2y + z).\n")
    total = 0
    for box in range(8):
        b, names = best(box)
        check(b, names, outputs(box))
        total += b.cost
        out.write("\n// %d gates\n" % b.cost)
        out.write("template <class V>\n")
        out.write("KRF_SLICE_INLINE void des_s%d(V a1, V a2, V a3, V a4, V a5, V a6, V& o1, V& o2, V& o3, V& o4, V m1, V m2,\n"
                  "                            V m3, V m4) {\n" % (box + 1))
        out.write("  [[maybe_unused]] const V zero = a1 ^ a1;\n")
        out.write("  [[maybe_unused]] const V ones = ~zero;\n")
        for nm, expr, _ in b.lines:
            out.write("  const V %s = %s;\n" % (nm, expr))
        for i, nm in enumerate(names):
            out.write("  o%d ^= %s ^ m%d;\n" % (i + 1, nm, i + 1))
        out.write("}\n")
    lut_total = 0
    for box in range(8):
        cost, c, res = luts[box]
        lut_total += cost
        write_lut(out, box, cost, c, res)
    for form, prefix, params in (("V", "des_s", "class V"), ("O", "des_lut_s", "class O, class V = typename O::V")):
        name = "des_sbox" if form == "V" else "des_lut_sbox"
        out.write("\ntemplate <%s, int N>\n" % params.replace(", class V = typename O::V", ""))
        v = "typename O::V" if form == "O" else "V"
        out.write("KRF_SLICE_INLINE void %s(%s a1, %s a2, %s a3, %s a4, %s a5, %s a6, %s& o1, %s& o2, %s& o3,\n"
                  "                          %s& o4, %s m1, %s m2, %s m3, %s m4) {\n" % ((name,) + (v,) * 14))
        for box in range(8):
            call = "%s%d%s(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4, m1, m2, m3, m4);" % (prefix, box + 1,
                                                                                    "<O>" if form == "O" else "")
            out.write("  %sif constexpr (N == %d) %s\n" % ("" if box == 0 else "else ", box + 1, call))
        out.write("}\n")
    sys.stderr.write("total gates: %d two-input form, %d three-input form\n" % (total, lut_total))


if __name__ == "__main__":
    main()
