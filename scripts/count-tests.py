#!/usr/bin/env python3
"""Counts the test cases of one ctest run, for the test command's closing line.

    count-tests.py CTEST_JUNIT_XML GTEST_XML_DIR

A ctest test that is a GoogleTest program (it left GTEST_XML_DIR/<name>.xml) counts as its
test cases, by GoogleTest's own report; any other ctest test (a script, a layer check)
counts as one. Prints every skip and failure with its reason, then a last line
"PASSED FAILED SKIPPED".
"""
import os
import sys
import xml.etree.ElementTree as ET


def reason_of(message):
    # GoogleTest's message is "file:line" and then the reason the test gave.
    lines = (message or "").split("\n")
    return " ".join(lines[1:] or lines).strip() or "(no reason given)"


def main():
    junit, gtest_dir = sys.argv[1], sys.argv[2]
    passed = failed = skipped = 0
    for test in ET.parse(junit).getroot().iter("testcase"):
        name = test.get("name")
        ctest_failed = test.get("status") == "fail"
        report = os.path.join(gtest_dir, name + ".xml")
        if os.path.exists(report):
            seen_failure = False
            for case in ET.parse(report).getroot().iter("testcase"):
                full = f"{name}: {case.get('classname')}.{case.get('name')}"
                skip = case.find("skipped")
                if case.find("failure") is not None:
                    failed += 1
                    seen_failure = True
                    print(f"failed: {full}")
                elif skip is not None:
                    skipped += 1
                    print(f"skipped: {full}: {reason_of(skip.get('message'))}")
                elif case.get("status") == "notrun":
                    skipped += 1
                    print(f"skipped: {full}: disabled in the source")
                else:
                    passed += 1
            if ctest_failed and not seen_failure:
                # Every case passed but the program did not (a sanitizer report at exit).
                failed += 1
                print(f"failed: {name}: the program failed after its tests")
        elif test.find("skipped") is not None or test.get("status") in ("notrun", "disabled"):
            skipped += 1
            output = test.findtext("system-out") or ""
            reason = next((l.split("skipped:", 1)[1].strip() for l in output.splitlines()
                           if "skipped:" in l), "(no reason given)")
            print(f"skipped: {name}: {reason}")
        elif ctest_failed:
            failed += 1
            print(f"failed: {name}")
        else:
            passed += 1
    print(passed, failed, skipped)


if __name__ == "__main__":
    main()
