"""Reference for the fixed, precision and exponential forms.

Reads lines "bits mode precision compat" (bits: 16 hex digits of a double;
mode 1 fixed, 2 precision, 3 exponential; compat 0 or 1) and prints the
expected text of each: the layout and rounding rules applied to the exact
decimal expansion of the double, taken from Python's decimal module. The
precision form is the language's own steps (precision_reference.py).
"""
from decimal import Decimal

from precision_reference import print_over_lines, to_precision


def exact_digits(magnitude):
    """Significant digits d1 d2 ... and K with magnitude = 0.d1d2... * 10^K."""
    if magnitude == 0:
        return "", 1
    sign, digits, exponent = Decimal(magnitude).as_tuple()
    text = "".join(map(str, digits))
    return text.rstrip("0"), len(text) + exponent


class DigitSource:
    def __init__(self, magnitude):
        self.digits, self.K = exact_digits(magnitude)
        self.index = 0

    def next(self):
        c = self.digits[self.index] if self.index < len(self.digits) else "0"
        self.index += 1
        return c

    def take(self, count):
        return [self.next() for _ in range(count)]


def increment(buf):
    """Adds one in the last digit, carrying left."""
    i = len(buf) - 1
    while i >= 0:
        if buf[i] == ".":
            i -= 1
            continue
        if buf[i] != "9":
            buf[i] = chr(ord(buf[i]) + 1)
            return
        buf[i] = "0"
        i -= 1


def format_number(x, mode, p, compat):
    if mode == 2:
        return to_precision(x, p)
    source = DigitSource(abs(x))
    K = source.K
    buf = ["0"]  # spare slot for a carry; the "0" of "0." below 1
    scientific, count, wrote = False, 0, True
    if mode == 3:
        scientific, count = True, p + 1
    else:
        if K >= 1:
            buf += source.take(K)
            if p > 0:
                buf += ["."] + source.take(p)
        else:
            zeros = min(p, -K)
            buf += ["."] + ["0"] * zeros + source.take(p - zeros)
            wrote = p - zeros > 0
    if scientific:
        buf.append(source.next())
        if count > 1:
            buf += ["."] + source.take(count - 1)

    if mode == 1 and not (compat and not wrote) and source.next() >= "5":
        increment(buf)

    carried = buf[0] != "0" and (scientific or K >= 1)
    if scientific:
        if carried:
            digits = [c for c in buf if c != "."][:count]
            buf = ["0", digits[0]] + (["."] + digits[1:] if count > 1 else [])
        exponent = K if carried else K - 1
        buf += ["e", "+" if exponent >= 0 else "-"] + list(str(abs(exponent)))

    if mode == 1 and p == 0 and compat and "." in buf:
        buf = buf[: buf.index(".")]
    text = "".join(buf)
    if text[0] == "0" and len(text) > 1 and text[1] != ".":
        text = text[1:]
    return ("-" if x < 0 else "") + text


def main():
    print_over_lines(lambda x, fields: format_number(x, int(fields[0]), int(fields[1]), fields[2] == "1"))


if __name__ == "__main__":
    main()
