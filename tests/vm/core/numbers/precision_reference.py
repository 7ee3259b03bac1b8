"""Reference for Number.prototype.toPrecision.

Reads lines "bits precision" (bits: 16 hex digits of a double) and prints
x.toPrecision(precision) of each, by the language's own steps: n is the
integer of p digits for which n * 10^(e-p+1) is nearest the exact value of x
(the larger n on a tie), e is then the exponent of its first digit, and the
text is in exponent form when e < -6 or e >= p, plain otherwise. The exact
value comes from Python's decimal module.
"""
import struct
import sys
from decimal import Decimal, ROUND_HALF_UP, localcontext


def to_precision(x, p):
    if x != x:
        return "NaN"
    if x in (float("inf"), float("-inf")):
        return "Infinity" if x > 0 else "-Infinity"
    sign = "-" if x < 0 else ""
    if x == 0:
        e, m = 0, "0" * p
    else:
        with localcontext() as context:
            context.prec = 1200
            exact = Decimal(abs(x))
            e = exact.adjusted()
            n = int(exact.scaleb(p - 1 - e).quantize(Decimal(1), rounding=ROUND_HALF_UP))
            if n == 10 ** p:
                n //= 10
                e += 1
        m = str(n)
    if e < -6 or e >= p:
        text = m[0] + ("." + m[1:] if p > 1 else "")
        return sign + text + "e" + ("+" if e >= 0 else "-") + str(abs(e))
    if e == p - 1:
        return sign + m
    if e >= 0:
        return sign + m[: e + 1] + "." + m[e + 1 :]
    return sign + "0." + "0" * (-(e + 1)) + m


def print_over_lines(format_line):
    """Prints format_line(x, fields) for each line "bits field..." of stdin."""
    out = []
    for line in sys.stdin:
        fields = line.split()
        if not fields:
            continue
        x = struct.unpack(">d", bytes.fromhex(fields[0]))[0]
        out.append(format_line(x, fields[1:]))
    sys.stdout.write("\n".join(out) + "\n")


def main():
    print_over_lines(lambda x, fields: to_precision(x, int(fields[0])))


if __name__ == "__main__":
    main()
