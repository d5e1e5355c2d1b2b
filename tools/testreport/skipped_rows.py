#!/usr/bin/env python3
"""Tells how many test rows a run skipped, and why.

Every GoogleTest entry of the suite writes its report (GTEST_OUTPUT, set by
cmake/GBuild.cmake's g_set_test_properties) into one folder of the build;
this reads the reports of the last run there and prints, after CTest's own
summary, the rows run, the rows skipped, and the skipped rows grouped by
their reason (a test skips with GTEST_SKIP() << reason: a privilege the run
lacks, a machine without mount namespaces, ...).

    skipped_rows.py <reports folder>
"""

import collections
import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree

# GoogleTest begins a skip's message with the file and line of the skip.
PLACE = re.compile(r"^[^\n]*:\d+\n")


def reason_of(skipped):
    message = skipped.get("message") or skipped.text or ""
    reason = PLACE.sub("", message, count=1).strip()
    return " ".join(reason.split()) or "(no reason given)"


def main(arguments):
    if len(arguments) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    folder = pathlib.Path(arguments[1])
    reasons = collections.Counter()
    run = 0
    unread = []
    for report in sorted(folder.glob("*.xml")):
        try:
            root = ElementTree.parse(report).getroot()
        except (ElementTree.ParseError, OSError):
            unread.append(report.name)
            continue
        for case in root.iter("testcase"):
            if case.get("status", "run") != "run":
                continue
            run += 1
            # A row that failed before it skipped is a failure (CTest
            # reports it), though its report holds the skip too.
            skipped = case.find("skipped")
            if skipped is not None and case.find("failure") is None:
                reasons[reason_of(skipped)] += 1
    skipped = sum(reasons.values())
    print(f"Test rows run: {run}; skipped: {skipped} (reports in {folder})")
    for reason, count in sorted(reasons.items(), key=lambda item: (-item[1], item[0])):
        print(f"  {count:5}  {reason}")
    if unread:
        print(f"Reports that could not be read: {', '.join(unread)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
