#!/usr/bin/env python3
"""Writes des_sboxes.inc: the eight DES S-boxes as straight-line logic for the
bit-sliced block function.

Each S-box output bit is a function of the six input bits.  For every S-box
the script builds a shared, reduced decision diagram of its four outputs over
each of the 720 orders of the inputs and keeps the cheapest order; each
diagram node becomes one multiplexer (or a cheaper gate when a child is a
constant, a literal's complement or the other child's complement).  The
emitted code is checked here against the tables before it is written.

Run:  python3 cipher/gen_des_sboxes.py > cipher/des_sboxes.inc
"""
import itertools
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


def main():
    out = sys.stdout
    out.write("// Generated by cipher/gen_des_sboxes.py; do not edit by hand.\n")
    out.write("// des_sN(a1..a6, o1..o4): XORs the four output bits of S-box N (o1 the\n")
    out.write("// most significant) for the six input bits a1..a6 (a1 and a6 pick the row)\n")
    out.write("// into o1..o4, for every bit position of the vectors at once.\n")
    total = 0
    for box in range(8):
        b, names = best(box)
        check(b, names, outputs(box))
        total += b.cost
        out.write("\n// %d gates\n" % b.cost)
        out.write("template <class V>\n")
        out.write("inline void des_s%d(V a1, V a2, V a3, V a4, V a5, V a6, V& o1, V& o2, V& o3, V& o4) {\n" % (box + 1))
        out.write("  [[maybe_unused]] const V zero = a1 ^ a1;\n")
        out.write("  [[maybe_unused]] const V ones = ~zero;\n")
        for nm, expr, _ in b.lines:
            out.write("  const V %s = %s;\n" % (nm, expr))
        for i, nm in enumerate(names):
            out.write("  o%d ^= %s;\n" % (i + 1, nm))
        out.write("}\n")
    sys.stderr.write("total gates: %d\n" % total)


if __name__ == "__main__":
    main()
