#!/usr/bin/env python3
"""The layer check: the dependency graph of the runner, the platform layers
and the game, against the layering their CMake declarations state.

What it reads. Configuring the build writes "layer_declarations.txt" into
the build tree (runner/CMakeLists.txt): every recorded library (the
runner's layers from `runner_layer`, the platform libraries, the game's
libraries and program), the recorded libraries it links, and its parts. A
part is a node of the graph: one folder of a runner layer (runner/core/script),
or the whole of any other library, named after it (platform_gpu,
game_code). A header of such a library belongs to it when listed among its
sources, else to the library of the source file of its name, else to the
one library with sources in its folder (or, when none has, below it).
Left out: tests/, bench/, fuzz/, tools/ and the sources the build
generates.

Two kinds of edges, from file to file and so from part to part:
  - includes: a file's `#include "..."` of a file of another part (headers
    are files too, so what a header includes is its own part's edge);
  - symbols: an object file's undefined symbol that another object file
    defines (nm, one run per part, in parallel). A symbol that only weak
    definitions of several files provide (an inline function, a template)
    is left to the include edges.

With --check (CI: build/test --check) it exits 1 when
  - a part uses a part of a library that its library neither is nor links,
    directly or through the libraries it links (so the runner never reaches
    the game, and a game library reaches only what it links);
  - a source file under runner/, platform/ or game/ belongs to no part, or
    includes a file that belongs to none;
  - the recorded libraries link each other in a cycle;
  - parts of one library use each other in a cycle that
    tools/layers/layers.txt does not list, or a listed cycle grows. Its
    size is the number of files with an edge to another part of the cycle;
    a note says when one shrinks or is gone, so that the list can be
    tightened;
  - a cycle of object files (symbols) spans two libraries, or the largest
    one has more than 40 files.
It always prints the part graph, the cycles of parts and the largest cycle
of object files; --files lists their files.

The picture of the layers in ARCHITECTURE.md (between its "layers:begin"
and "layers:end" marks) is made from the same declarations: --picture
prints it, --write-picture puts it in the file, and --check fails when the
file's picture is not the declarations' own.
"""
import argparse
import collections
import concurrent.futures
import os
import re
import subprocess
import sys

import hook_tables

HERE = os.path.dirname(os.path.abspath(__file__))
CYCLE_LIST = os.path.join(HERE, "layers.txt")
SHOWN_LIST = "tools/layers/layers.txt"
MAX_FILE_CYCLE = 40
SOURCE_EXTENSIONS = (".cpp", ".c", ".h", ".def", ".inc")
# Top folders whose every source file belongs to a recorded library.
CHECKED_TOPS = ("runner", "platform", "game")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# The global allocation operators are replaced program-wide, not called as a
# service of the file that replaces them.
ALLOCATION_OPERATORS = ("_Znw", "_Zna", "_Zdl", "_Zda")


class Declarations:
    def __init__(self, build):
        path = os.path.join(build, "layer_declarations.txt")
        if not os.path.exists(path):
            raise SystemExit(f"layer_graph: {path} is missing; configure the build first")
        self.root = None
        self.links = {}      # library -> recorded libraries it links directly
        self.parts = []      # (library, node, source dir, object files)
        self.sources = {}    # library -> listed sources (not runner layers)
        with open(path) as f:
            for line in f:
                bits = line.rstrip("\n").split("\t")
                if bits[0] == "root":
                    self.root = bits[1]
                elif bits[0] == "library":
                    self.links[bits[1]] = bits[2].split()
                elif bits[0] == "part":
                    objects = [os.path.normpath(o) for o in bits[4].split(";") if o]
                    self.parts.append((bits[1], bits[2], bits[3], objects))
                elif bits[0] == "sources":
                    self.sources[bits[1]] = [os.path.normpath(s) for s in bits[2].split(";") if s]

    def below(self):
        """Each library's libraries linked directly or transitively."""
        out = {}
        for library in self.links:
            seen, todo = set(), list(self.links[library])
            while todo:
                d = todo.pop()
                if d in seen:
                    continue
                seen.add(d)
                todo.extend(self.links.get(d, ()))
            out[library] = seen
        return out


def picture(decl):
    """The libraries from the top down, each with its parts and the
    recorded libraries it links directly."""
    depth = {}

    def level(library):
        if library not in depth:
            depth[library] = 0
            depth[library] = 1 + max((level(d) for d in decl.links.get(library, ())), default=-1)
        return depth[library]

    parts = collections.defaultdict(list)
    for library, node, _d, _o in decl.parts:
        parts[library].append(node[len("runner/"):] if node.startswith("runner/") else node)

    def shown(library):
        # Folders grouped under their library's folder: core/{foundation,structs}.
        words, nested = [], collections.defaultdict(list)
        for p in parts[library]:
            if p == library:
                continue
            head, _, rest = p.partition("/")
            if rest:
                if head not in nested:
                    words.append(head + "/")
                nested[head].append(rest)
            else:
                words.append(p)
        return " ".join(w[:-1] + "/{" + ",".join(nested[w[:-1]]) + "}" if w.endswith("/") else w
                        for w in words)

    width = max(len(shown(library)) for library in decl.links)
    lines = []
    for library in sorted(decl.links, key=lambda l: (-level(l), l)):
        links = " ".join(sorted(decl.links[library], key=lambda l: (-level(l), l)))
        lines.append(f"{library:<18} {shown(library):<{width}} -> {links}".rstrip(" ->").rstrip())
    return "\n".join(lines) + "\n"


MARK_BEGIN = "<!-- layers:begin -->\n"
MARK_END = "<!-- layers:end -->"


def picture_block(text):
    return MARK_BEGIN + "```text\n" + text + "```\n" + MARK_END


def architecture_picture(root):
    path = os.path.join(root, "ARCHITECTURE.md")
    with open(path) as f:
        doc = f.read()
    start, end = doc.find(MARK_BEGIN), doc.find(MARK_END)
    if start < 0 or end < start:
        return path, doc, None
    return path, doc, doc[start:end + len(MARK_END)]


def source_files(folder):
    if not os.path.isdir(folder):
        return []
    return sorted(os.path.join(folder, n) for n in os.listdir(folder)
                  if n.endswith(SOURCE_EXTENSIONS) and os.path.isfile(os.path.join(folder, n)))


def assign_files(decl, errors):
    """file (root-relative) -> node; node -> library."""
    root = decl.root
    owner, library_of = {}, {}

    def rel(path):
        return os.path.relpath(path, root)

    listed_dirs = collections.defaultdict(set)   # folder -> nodes with listed sources in it
    stems = {}                                   # path without extension -> node
    for library, node, _source_dir, _objects in decl.parts:
        library_of[node] = library
        if library not in decl.sources:
            # A runner layer's folder: every file in it.
            for path in source_files(os.path.join(root, node)):
                owner[rel(path)] = node
            continue
        for path in decl.sources[library]:
            owner[rel(path)] = node
            listed_dirs[os.path.dirname(path)].add(node)
            stems.setdefault(os.path.splitext(path)[0], node)

    def nodes_at_or_below(folder):
        if folder in listed_dirs:
            return listed_dirs[folder]
        return {n for d, ns in listed_dirs.items() if d.startswith(folder + os.sep) for n in ns}

    # The other files: a header goes with the source of its name, else with
    # the one library that has sources in its folder (or, when none has,
    # below it).
    for top in CHECKED_TOPS:
        for folder, _dirs, _names in os.walk(os.path.join(root, top)):
            for path in source_files(folder):
                if rel(path) in owner:
                    continue
                node = stems.get(os.path.splitext(path)[0])
                nodes = nodes_at_or_below(folder)
                if node is None and len(nodes) == 1:
                    node = next(iter(nodes))
                if node is not None:
                    owner[rel(path)] = node
                elif nodes:
                    errors.append(f"{rel(path)}: several libraries have sources beside it and "
                                  f"none one of its name; list it among one's sources")
                else:
                    errors.append(f"{rel(path)}: in no recorded library, so never checked")
    return owner, library_of


def include_edges(root, owner, errors):
    edges = collections.defaultdict(set)
    for path in owner:
        here = os.path.dirname(path)
        with open(os.path.join(root, path), errors="replace") as f:
            for line in f:
                m = INCLUDE.match(line)
                if not m:
                    continue
                name = m.group(1)
                target = None
                for base in (here, ""):
                    candidate = os.path.normpath(os.path.join(base, name))
                    if os.path.isfile(os.path.join(root, candidate)):
                        target = candidate
                        break
                if target is None:
                    continue  # a generated or system header
                if target not in owner:
                    errors.append(f"{path} includes {target}, which is in no recorded library")
                elif target != path:
                    edges[path].add(target)
    return edges


def read_symbols(objects):
    missing = [o for o in objects if not os.path.exists(o)]
    if missing:
        return None, missing
    out = subprocess.run(["nm", "-A", "-P", *objects], capture_output=True, text=True,
                         check=True).stdout
    found = []
    for line in out.splitlines():
        path, _, rest = line.partition(": ")
        bits = rest.split()
        if len(bits) >= 2:
            found.append((path, bits[0], bits[1]))
    return found, []


def symbol_edges(decl, owner, errors):
    """object-file edges as source file -> source files."""
    root = decl.root
    source_of = {}
    for _library, _node, source_dir, objects in decl.parts:
        for o in objects:
            # <binary dir>/CMakeFiles/<target>.dir/<source, relative to the target's folder>.o
            inner = o.rsplit(os.sep + "CMakeFiles" + os.sep, 1)[1].split(os.sep, 1)[1][:-2]
            source = os.path.relpath(os.path.normpath(os.path.join(source_dir, inner)), root)
            if source in owner:
                source_of[o] = source
    strong, weak = {}, collections.defaultdict(set)
    used = collections.defaultdict(set)
    workers = min(4, os.cpu_count() or 2)
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        runs = pool.map(read_symbols, [[o for o in objects if o in source_of]
                                       for _l, _n, _d, objects in decl.parts])
        for found, missing in runs:
            if missing:
                errors.append(f"object files missing (build the tree first), e.g. {missing[0]}")
                continue
            for path, name, kind in found:
                source = source_of[path]
                if kind == "U":
                    if not name.startswith(ALLOCATION_OPERATORS):
                        used[source].add(name)
                elif kind in "WV":
                    weak[name].add(source)
                elif kind.isupper() or kind in "ui":
                    strong.setdefault(name, source)
    edges = collections.defaultdict(set)
    for source, names in used.items():
        for name in names:
            d = strong.get(name)
            if d is None:
                # A symbol that several files define weakly (an inline
                # function, a template) comes from a header, which the
                # include edges have; a single weak definer owns it.
                definers = weak.get(name, ())
                d = next(iter(definers)) if len(definers) == 1 else None
            if d is not None and d != source:
                edges[source].add(d)
    return edges, set(source_of.values())


def strongly_connected(nodes, edges):
    """Tarjan's components, iteratively (the file graph is deep)."""
    index, low, on, stack, out = {}, {}, set(), [], []
    counter = 0
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on.add(start)
        while work:
            v, it = work[-1]
            advanced = False
            for w in it:
                if w not in index:
                    index[w] = low[w] = counter
                    counter += 1
                    stack.append(w)
                    on.add(w)
                    work.append((w, iter(sorted(edges.get(w, ())))))
                    advanced = True
                    break
                if w in on:
                    low[v] = min(low[v], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                comp = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    comp.append(w)
                    if w == v:
                        break
                out.append(sorted(comp))
    return out


def read_cycle_list(errors):
    listed = []
    with open(CYCLE_LIST) as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            if len(line) < 3 or not line[-1].isdigit():
                errors.append(f"{SHOWN_LIST}:{number}: expected parts, then a file count")
                continue
            listed.append((frozenset(line[:-1]), int(line[-1])))
    return listed


def examples(pairs, limit=4):
    shown = [f"{a} -> {b}" for a, b in sorted(pairs)[:limit]]
    more = len(pairs) - len(shown)
    return "; ".join(shown) + (f"; {more} more" if more > 0 else "")


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build", help="a configured and built build tree (CI: build/test)")
    ap.add_argument("--check", action="store_true", help="fail on any breach of the layering")
    ap.add_argument("--files", action="store_true", help="list the files of the cycles")
    ap.add_argument("--picture", action="store_true", help="print the layer picture and stop")
    ap.add_argument("--write-picture", action="store_true",
                    help="put the layer picture into ARCHITECTURE.md and stop")
    ap.add_argument("--write-hooks", action="store_true",
                    help="put the hook table (hook_tables.py) into ARCHITECTURE.md and stop")
    args = ap.parse_args()

    errors, notes = [], []
    decl = Declarations(args.build)
    drawn = picture_block(picture(decl))
    doc_path, doc, shown = architecture_picture(decl.root)
    if args.picture:
        print(picture(decl), end="")
        return 0
    if args.write_picture:
        if shown is None:
            raise SystemExit(f"layer_graph: {doc_path} has no layers:begin/end marks")
        with open(doc_path, "w") as f:
            f.write(doc.replace(shown, drawn))
        return 0
    if shown != drawn:
        errors.append(f"the layer picture of {doc_path} is not the declarations' own: "
                      "run tools/layers/layer_graph.py <build> --write-picture")
    below = decl.below()
    for library, deps in sorted(below.items()):
        if library in deps:
            errors.append(f"library {library} links itself through the libraries it links")
    owner, library_of = assign_files(decl, errors)
    if hook_tables.check(decl.root, owner, library_of, errors, args.write_hooks):
        print("\n".join(f"layer_graph: {e}" for e in errors), file=sys.stderr)
        return 1 if errors else 0
    inc = include_edges(decl.root, owner, errors)
    sym, objects = symbol_edges(decl, owner, errors)

    # Part edges, each with the file pairs that make it.
    why = collections.defaultdict(lambda: {"include": set(), "symbol": set()})
    for kind, edges in (("include", inc), ("symbol", sym)):
        for a, targets in edges.items():
            for b in targets:
                if owner[a] != owner[b]:
                    why[(owner[a], owner[b])][kind].add((a, b))
    part_edges = collections.defaultdict(set)
    for a, b in why:
        part_edges[a].add(b)
    nodes = [node for _l, node, _d, _o in decl.parts]

    for node in nodes:
        print(f"{node}: {' '.join(sorted(part_edges.get(node, ())))}")

    for (a, b), pairs in sorted(why.items()):
        la, lb = library_of[a], library_of[b]
        if la == lb or lb in below.get(la, ()):
            continue
        for kind in ("include", "symbol"):
            if pairs[kind]:
                errors.append(f"{a} -> {b} ({la} does not link {lb}), by {kind}: "
                              f"{examples(pairs[kind])}")

    # Cycles of parts: only inside one library, and only as listed.
    listed = read_cycle_list(errors)
    seen_listed = set()
    for comp in strongly_connected(nodes, part_edges):
        if len(comp) < 2:
            continue
        members = set(comp)
        tying = sorted({a for (x, y), pairs in why.items() if x in members and y in members
                        for files in pairs.values() for a, _b in files})
        libraries = sorted({library_of[n] for n in comp})
        line = f"{' '.join(comp)} {len(tying)}"
        print(f"cycle of parts: {' '.join(comp)}: {len(tying)} files tie it")
        if args.files:
            for f in tying:
                print(f"  {f}")
        if len(libraries) > 1:
            errors.append(f"cycle of parts across libraries {', '.join(libraries)}: {line}")
            continue
        entry = next(((s, n) for s, n in listed if members <= s), None)
        if entry is None:
            errors.append(f"new cycle of parts inside {libraries[0]}: {line} "
                          f"(break it, or list it in {SHOWN_LIST})")
            continue
        seen_listed.add(entry)
        if len(tying) > entry[1]:
            errors.append(f"cycle {' '.join(comp)} grew from {entry[1]} to {len(tying)} files")
        elif len(tying) < entry[1] or members != entry[0]:
            notes.append(f"cycle {' '.join(sorted(entry[0]))} shrank to: {line}; "
                         f"tighten {SHOWN_LIST}")
    for entry in listed:
        if entry not in seen_listed:
            notes.append(f"listed cycle {' '.join(sorted(entry[0]))} is gone; "
                         f"remove it from {SHOWN_LIST}")

    # Cycles of object files, by symbols.
    comps = strongly_connected(sorted(objects), sym)
    big = max(comps, key=len) if comps else []
    per_folder = collections.Counter(owner[f] for f in big)
    print(f"largest cycle of object files: {len(big)} files ("
          + ", ".join(f"{n} {c}" for n, c in sorted(per_folder.items())) + ")")
    if args.files:
        for f in big:
            print(f"  {f}")
    if len(big) > MAX_FILE_CYCLE:
        errors.append(f"the largest cycle of object files has {len(big)} files, "
                      f"more than {MAX_FILE_CYCLE}")
    for comp in comps:
        libraries = sorted({library_of[owner[f]] for f in comp})
        if len(libraries) > 1:
            errors.append(f"a cycle of {len(comp)} object files spans {', '.join(libraries)}: "
                          + ", ".join(comp[:8]))

    for n in notes:
        print(f"layer_graph: note: {n}")
    if args.check:
        for e in errors:
            print(f"layer_graph: {e}", file=sys.stderr)
        return 1 if errors else 0
    for e in errors:
        print(f"layer_graph: {e}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
