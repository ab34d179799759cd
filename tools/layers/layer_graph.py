#!/usr/bin/env python3
"""Folder dependency graph of the runner, read from its object files.

A folder depends on another when one of its object files uses a symbol that
an object file of the other defines. With --check, every edge must be in the
allowed list (layers.txt beside this file); an edge outside it fails.
With --files, also prints the largest cycle of object files.
"""
import argparse
import collections
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def object_files(build):
    found = []
    for root, _dirs, files in os.walk(build):
        for name in files:
            if not name.endswith(".o"):
                continue
            path = os.path.join(root, name)
            # .../CMakeFiles/<target>.dir/<folder>/<file>.cpp.o
            parts = path.split(os.sep)
            try:
                i = next(k for k, p in enumerate(parts) if p.endswith(".dir"))
            except StopIteration:
                continue
            target = parts[i][:-4]
            # Folder object libraries of the runner and the platform layers.
            if not (target.startswith("objects_") or target.startswith("platform_")) or \
                    target.endswith("_tests"):
                continue
            rel = parts[i + 1:]
            if target.startswith("platform_"):
                folder = "platform/" + rel[0]
            else:
                folder = "runner/" + rel[0]
            # Objects left in the build tree by sources since moved or deleted
            # are no part of the program.
            if not os.path.exists(os.path.join(ROOT, folder.split("/")[0], "/".join(rel)[:-2])):
                continue
            found.append((folder, "/".join(rel)[:-2], path))
    return found


def symbols(path):
    out = subprocess.run(["nm", "-C", "--defined-only", path], capture_output=True,
                         text=True, check=True).stdout
    defined = set()
    for line in out.splitlines():
        bits = line.split(" ", 2)
        if len(bits) == 3 and bits[1] in "TDBRVW" and bits[1] != "w":
            defined.add(bits[2])
    out = subprocess.run(["nm", "-C", "--undefined-only", path], capture_output=True,
                         text=True, check=True).stdout
    # The global allocation operators are replaced program-wide, not called
    # as a service of the folder that replaces them.
    used = {line.split("U ", 1)[1] for line in out.splitlines() if "U " in line}
    used = {s for s in used if not s.startswith(("operator new", "operator delete"))}
    return defined, used


def strongly_connected(nodes, edges):
    index, low, on, stack, out = {}, {}, set(), [], []
    counter = [0]
    sys.setrecursionlimit(100000)

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in edges.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            out.append(comp)

    for v in nodes:
        if v not in index:
            visit(v)
    return out


def read_allowed(path):
    allowed = set()
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            src, _, dsts = line.partition(":")
            for d in dsts.split():
                allowed.add((src.strip(), d))
    return allowed


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--files", action="store_true")
    args = ap.parse_args()

    objs = object_files(args.build)
    if not objs:
        print("layer_graph: no runner object files under " + args.build, file=sys.stderr)
        return 2
    definer = {}
    uses = {}
    for folder, name, path in objs:
        defined, used = symbols(path)
        for s in defined:
            definer.setdefault(s, (folder, name))
        uses[(folder, name)] = used

    folder_edges = collections.defaultdict(set)
    file_edges = collections.defaultdict(set)
    for (folder, name), used in uses.items():
        for s in used:
            d = definer.get(s)
            if d is None or d == (folder, name):
                continue
            file_edges[(folder, name)].add(d)
            if d[0] != folder:
                folder_edges[folder].add(d[0])

    for folder in sorted({f for f, _, _ in objs}):
        print(f"{folder}: {' '.join(sorted(folder_edges.get(folder, ())))}")

    if args.files:
        comps = strongly_connected(list(uses), file_edges)
        big = max(comps, key=len)
        print(f"largest cycle of object files: {len(big)} files")
        for folder in sorted({f for f, _ in big}):
            print(f"  {folder}: {sum(1 for f, _ in big if f == folder)}")

    if args.check:
        allowed = read_allowed(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                             "layers.txt"))
        bad = sorted((s, d) for s, ds in folder_edges.items() for d in ds
                     if (s, d) not in allowed)
        for s, d in bad:
            # Name the files that make the edge, so the fix is easy to find.
            who = sorted(n for (f, n), ds in file_edges.items() if f == s
                         and any(x[0] == d for x in ds))
            print(f"layer_graph: {s} -> {d} is not an allowed edge ({', '.join(who[:6])})",
                  file=sys.stderr)
        if bad:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
