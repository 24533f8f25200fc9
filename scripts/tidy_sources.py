#!/usr/bin/env python3
"""Runs clang-tidy on the sources that BUILD_DIR compiles, in parallel, and remembers passes.

usage: tidy_sources.py BUILD_DIR CHECKS JOBS FILE...

Each source is checked with the .clang-tidy files of its folder and those above it; CHECKS,
when not empty, is added to their check list (say '-*,CHECK' to run CHECK alone).
A source passes again without a run when its preprocessed text (with every header it
includes, and their paths), the .clang-tidy files of their folders, CHECKS and clang-tidy's
version are those of an earlier pass: the whole tree is checked each time, and only what
changed costs time. The passes are kept in $NORVANE_TIDY_CACHE (default ~/.cache/norvane-tidy);
an empty value keeps none. Exit status 1 when a source has findings.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

# The build may be GCC's: its own warning options are unknown to clang.
EXTRA = ["--extra-arg=-Wno-unknown-warning-option"]
# Options that write files or name outputs; preprocessing for the key leaves them out.
DROP_WITH_VALUE = {"-o", "-MF", "-MT", "-MQ"}
DROP = {"-c", "-MD", "-MMD"}
LINE_MARKER = re.compile(rb'^# [0-9]+ "([^"<>]+)"', re.MULTILINE)


def compile_commands(build):
    commands = {}
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        for entry in json.load(f):
            path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
            args = entry.get("arguments") or shlex.split(entry["command"])
            # The first command wins, as with clang-tidy -p.
            commands.setdefault(path, (entry["directory"], args))
    return commands


def preprocessed_digest(directory, args):
    if os.path.basename(args[0]) == "ccache":
        args = args[1:]
    kept = [args[0]]
    skip = False
    for arg in args[1:]:
        if skip:
            skip = False
        elif arg in DROP_WITH_VALUE:
            skip = True
        elif arg not in DROP:
            kept.append(arg)
    run = subprocess.run(kept + ["-E"], cwd=directory, capture_output=True, check=False)
    if run.returncode != 0:
        return None
    # The folders of the source and of every header it includes, from the line markers.
    folders = {os.path.dirname(os.path.realpath(os.path.join(directory, m.group(1).decode())))
               for m in LINE_MARKER.finditer(run.stdout)}
    return hashlib.sha256("\0".join(kept).encode() + run.stdout).hexdigest(), folders


def configs_above(folders):
    """The .clang-tidy files that apply in these folders (each one's own and those above it)."""
    found = set()
    for folder in folders:
        while True:
            config = os.path.join(folder, ".clang-tidy")
            if os.path.isfile(config):
                found.add(config)
            parent = os.path.dirname(folder)
            if parent == folder:
                break
            folder = parent
    return sorted(found)


def main():
    build, checks, jobs, files = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    commands = compile_commands(build)
    files = [f for f in files if f.endswith(".cpp") and os.path.realpath(f) in commands]
    print(f"clang-tidy ({checks or '.clang-tidy'}): {len(files)} source(s)", flush=True)
    cache = os.environ.get("NORVANE_TIDY_CACHE",
                           os.path.join(os.path.expanduser("~"), ".cache", "norvane-tidy"))
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True, text=True,
                             check=True).stdout
    settings = hashlib.sha256((version + checks + " ".join(EXTRA)).encode())

    def check(file):
        key = None
        if cache:
            preprocessed = preprocessed_digest(*commands[os.path.realpath(file)])
            if preprocessed is not None:
                text, folders = preprocessed
                digest = settings.copy()
                digest.update((os.path.realpath(file) + text).encode())
                # A folder's configuration decides for its sources and for the names its
                # headers declare.
                for config in configs_above(folders | {os.path.dirname(os.path.realpath(file))}):
                    with open(config, "rb") as f:
                        digest.update(config.encode() + b"\0" + f.read())
                key = os.path.join(cache, digest.hexdigest())
                if os.path.exists(key):
                    return file, 0, "", True
        override = ["--checks=" + checks] if checks else []
        run = subprocess.run(["clang-tidy", "-p", build, "--quiet"] + override + EXTRA + [file],
                             capture_output=True, text=True, check=False)
        if run.returncode == 0 and key:
            os.makedirs(cache, exist_ok=True)
            open(key, "w", encoding="utf-8").close()
        # clang-tidy's "N warnings generated" on standard error says nothing of ours.
        errors = "".join(line for line in run.stderr.splitlines(keepends=True)
                         if not line.rstrip().endswith("generated."))
        return file, run.returncode, run.stdout + errors, False

    failed = reused = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for file, status, output, cached in pool.map(check, files):
            reused += cached
            if status != 0:
                failed += 1
                sys.stdout.write(output or f"{file}: clang-tidy failed ({status})\n")
                sys.stdout.flush()
    print(f"clang-tidy: {len(files) - failed} passed ({reused} unchanged since a pass), "
          f"{failed} with findings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
