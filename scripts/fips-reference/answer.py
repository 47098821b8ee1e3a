#!/usr/bin/env python3
"""Asks quorvel about one file in its three forms (the result line, -explain, -json -explain) and
checks that they give one answer: the same exit code and reason, the same judgements in the text
listing and in the JSON, and, for "not compliant", a refused judgement for the use the reason
names. Prints the exit code; exits 1 when the forms disagree (with why on standard error).

    answer.py QUORVEL FILE PASSWORD [OPTION...]     e.g. -fips140-3
"""
import json
import re
import subprocess
import sys


def run(quorvel, options, path, password):
    done = subprocess.run([quorvel, "/validate", *options, "-password-stdin", path],
                          input=(password + "\n").encode(), capture_output=True, timeout=300)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def main():
    quorvel, path, password, options = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    problems = []
    code, _, errors = run(quorvel, options, path, password)
    explained, text, explained_errors = run(quorvel, options + ["-explain"], path, password)
    in_json, document, _ = run(quorvel, options + ["-explain", "-json"], path, password)
    if not code == explained == in_json:
        problems.append(f"exit codes differ: {code} plain, {explained} -explain, {in_json} -json")
    reason = errors.strip().split(": ", 2)[-1] if errors.strip() else ""
    if explained_errors != errors:
        problems.append("-explain gives another reason")
    answer = json.loads(document)
    if (answer.get("reason") or "") != reason:
        problems.append(f"JSON reason {answer.get('reason')!r} is not {reason!r}")
    lines = [line for line in text.splitlines() if not line.startswith(("Validating", "Trying"))][1:]
    listed = [f"{item['use']}: {item['algorithm']}: " for item in answer.get("algorithms", [])]
    if len(lines) != len(listed) or any(not line.startswith(prefix) for line, prefix in zip(lines, listed)):
        problems.append("the -explain listing and the JSON list other judgements")
    refusal = re.match(r"FIPS mode refuses (.+) \((.+)\); see -explain$", reason)
    if code == 1 and refusal:
        use = refusal.group(2)
        if not any(item["use"] == use and item["verdict"] == "refused" for item in answer.get("algorithms", [])):
            problems.append(f"the reason names a refusal for the {use} that the listing does not show")
    elif code == 1 and not reason.startswith("password not in protected form"):
        problems.append(f"not compliant without a refusal in the reason: {reason!r}")
    print(code)
    if problems:
        print(f"{path}: " + "; ".join(problems), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
