"""The report every asset check ends with: one FAIL line per failure, then a
summary line; the exit status is 1 when anything failed."""


def finish(failures, summary):
    for f in failures:
        print("FAIL", f)
    print(f"{summary}, {len(failures)} failures")
    return 1 if failures else 0
