#!/usr/bin/env python3
"""The lab bundle's vibration package, as built, loads in qrishell: put in
place of the vibration test bundle's own package (whose root content makes
the extension's context and calls it), it gives a context that answers
isSupported, as the test bundle's package does. A package without its
script library is not loaded, and the lab's first vibration would then find
no context.

    check_vibration_package.py QRISHELL LAB_BUNDLE VIBRATION_BUNDLE"""

import os
import shutil
import sys
import tempfile
import children

QRISHELL, LAB, VIBRATION = sys.argv[1:4]
PACKAGE = "META-INF/QRI/extensions/com.mirel.Vibration"

with tempfile.TemporaryDirectory() as root:
    bundle = os.path.join(root, "vibration.bundle")
    shutil.copytree(VIBRATION, bundle)
    shutil.rmtree(os.path.join(bundle, PACKAGE))
    shutil.copytree(os.path.join(LAB, PACKAGE), os.path.join(bundle, PACKAGE))
    result = children.run([QRISHELL, bundle, "--headless", "--frames", "2", "--sandbox", os.path.join(root, "sandbox")],
                            capture_output=True, text=True, timeout=120)
    lines = result.stdout.splitlines()
    failures = []
    if result.returncode != 0:
        failures.append(f"status {result.returncode}: {result.stderr}")
    if "com.mirel.Vibration context" not in lines or "isSupported true" not in lines:
        failures.append("the lab's package gave no working context: " + repr(lines))
for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
