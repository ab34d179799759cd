"""The hook tables of ARCHITECTURE.md, made from the sources.

A hook table is a global `g_*` that a header of runner/ or platform/
declares `extern` with a struct type whose every member is a function
pointer; a single hook is such a global of a function-pointer type. Each is
registered beside its definition (runner/base/hook_tables.h: `HookTable` or
`Hook`) with its default and its entry names, so that start-up can name an
entry nobody filled.

The table in ARCHITECTURE.md (between its "hooks:begin" and "hooks:end"
marks) gives per hook its header, the part that declares it, the parts
whose sources fill it (for a hook nobody fills, the reason its
registration gives) and its entry count. layer_graph.py --check fails
when the file's table is not the sources' own, when a hook has no
registration, when a registration's entry names are not the struct's
members in order, and when it keeps entries without saying why;
--write-hooks puts the table into the file.

A hook that a setter fills (`Xxx_SetYyy(function)`) instead of an
assignment to a registered global escapes the check at start-up, so every
setter of a header that takes a function must be listed, with the reason
it is no hook, in tools/layers/setters.txt (a test's seam, a value rather
than a service); the check fails on one it does not know and on a listed
one that is gone.
"""
import os
import re

MARK_BEGIN = "<!-- hooks:begin -->\n"
MARK_END = "<!-- hooks:end -->"
TOPS = ("runner", "platform", "game")
SETTER_LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "setters.txt")
SHOWN_SETTER_LIST = "tools/layers/setters.txt"
FUNCTION_POINTER = re.compile(r"^[^()]*\(\s*\*\s*(\w+)\s*\)\s*\(")
REGISTRATION = re.compile(r"\b(HookTable|Hook)\s+\w+\s*\(")
# A function declaration whose name has a part starting with "Set", and its
# parameter list (one level of parentheses inside it at most).
SETTER = re.compile(r"\b((?:\w+_)?Set\w*)\s*\(((?:[^()]|\([^()]*\))*)\)\s*(?:const\s*)?[;{]")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def read_sources(root):
    out = {}
    for top in TOPS:
        for folder, _dirs, names in os.walk(os.path.join(root, top)):
            for name in names:
                if name.endswith((".h", ".cpp")):
                    path = os.path.join(folder, name)
                    with open(path, errors="replace") as f:
                        out[os.path.relpath(path, root)] = strip_comments(f.read())
    return out


def braced(text, start, open_char="{", close_char="}"):
    """The text between the bracket at `start` and its match."""
    depth, i = 0, start
    while i < len(text):
        if text[i] == open_char:
            depth += 1
        elif text[i] == close_char:
            depth -= 1
            if depth == 0:
                return text[start + 1:i]
        i += 1
    return text[start + 1:]


def function_pointer_aliases(sources):
    """The names that `using` or `typedef` makes function-pointer types."""
    aliases = set()
    for path, text in sources.items():
        if not path.endswith(".h"):
            continue
        for m in re.finditer(r"\busing\s+(\w+)\s*=\s*[^;()]*\(\s*\*\s*\)\s*\(", text):
            aliases.add(m.group(1))
        for m in re.finditer(r"\btypedef\s+[^;()]*\(\s*\*\s*(\w+)\s*\)\s*\(", text):
            aliases.add(m.group(1))
    return aliases


def declared_hooks(sources):
    """name -> (header, entry names or None for a single hook)."""
    structs, aliases = {}, function_pointer_aliases(sources)
    for path, text in sources.items():
        if not path.endswith(".h"):
            continue
        for m in re.finditer(r"\bstruct\s+(\w+)\s*\{", text):
            statements = [s.strip() for s in braced(text, m.end() - 1).split(";") if s.strip()]
            names = [FUNCTION_POINTER.match(s) for s in statements]
            if names and all(names):
                structs[m.group(1)] = [n.group(1) for n in names]
    hooks = {}
    for path, text in sorted(sources.items()):
        if not path.endswith(".h"):
            continue
        for m in re.finditer(r"\bextern\s+([\w:]+)\s+(g_\w+)\s*;", text):
            kind, name = m.groups()
            if kind in structs:
                hooks[name] = (path, structs[kind])
            elif kind in aliases:
                hooks[name] = (path, None)
        for m in re.finditer(r"\bextern\s+[^;()]*\(\s*\*\s*(g_\w+)\s*\)\s*\(", text):
            hooks[m.group(1)] = (path, None)
    return hooks


def split_arguments(text):
    out, depth, current, quoted = [], 0, "", False
    for c in text:
        if c == '"':
            quoted = not quoted
        elif not quoted and c in "({[":
            depth += 1
        elif not quoted and c in ")}]":
            depth -= 1
        if c == "," and depth == 0 and not quoted:
            out.append(current.strip())
            current = ""
        else:
            current += c
    if current.strip():
        out.append(current.strip())
    return out


def literal_text(argument):
    """The text of a string literal, or of adjacent ones."""
    return "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', argument))


def registrations(sources):
    """name -> (file, entry names or None, kept entry names, why they keep it)."""
    out = {}
    for path, text in sources.items():
        if not path.endswith(".cpp"):
            continue
        for m in REGISTRATION.finditer(text):
            args = split_arguments(braced(text, m.end() - 1, "(", ")"))
            if len(args) < 3 or not args[0].startswith('"'):
                continue
            name = args[0].strip('"')
            if m.group(1) == "HookTable":
                entries = re.findall(r'"(\w+)"', args[3]) if len(args) > 3 else []
                kept = literal_text(args[4]).split() if len(args) > 4 else []
                why = literal_text(args[5]) if len(args) > 5 else ""
            else:
                entries = None
                why = literal_text(args[3]) if len(args) > 3 else ""
                kept = [name] if why else []
            out[name] = (path, entries, kept, why)
    return out


def setters(sources):
    """(name, header) of every setter a header declares that takes a function."""
    aliases = function_pointer_aliases(sources)
    out = set()
    for path, text in sources.items():
        if not path.endswith(".h"):
            continue
        for m in SETTER.finditer(text):
            for parameter in split_arguments(m.group(2)):
                words = set(re.findall(r"\w+", parameter))
                if re.search(r"\(\s*\*", parameter) or words & aliases:
                    out.add((m.group(1), path))
                    break
    return out


def read_setter_list(errors):
    """name -> reason, from tools/layers/setters.txt."""
    known = {}
    with open(SETTER_LIST) as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, _, reason = line.partition(":")
            if not reason.strip():
                errors.append(f"{SHOWN_SETTER_LIST}:{number}: expected a setter, a colon and "
                              "why it is no hook")
            known[name.strip()] = reason.strip()
    return known


def check_setters(sources, errors):
    known = read_setter_list(errors)
    found = setters(sources)
    for name, header in sorted(found):
        if name not in known:
            errors.append(f"{header} declares {name}, a setter that takes a function: make the "
                          "hook a registered global (runner/base/hook_tables.h), or list the "
                          f"setter in {SHOWN_SETTER_LIST} with the reason it is no hook")
    for name in sorted(set(known) - {n for n, _h in found}):
        errors.append(f"{SHOWN_SETTER_LIST} lists {name}, which no header declares as a setter "
                      "that takes a function")


def fillers(name, sources, own):
    """The files that put entries into the hook (its own file's defaults and
    resets left out)."""
    direct = re.compile(r"\b" + name + r"\b(\s*\.\s*\w+)?\s*=(?!=)")
    alias = re.compile(r"&\s*(\w+)\s*=\s*" + name + r"\s*;")
    out = set()
    for path, text in sources.items():
        if path in own or not path.endswith(".cpp"):
            continue
        if direct.search(text):
            out.add(path)
            continue
        for m in alias.finditer(text):
            if re.search(r"\b" + m.group(1) + r"\s*\.\s*\w+\s*=(?!=)", text):
                out.add(path)
    return out


def shown_part(part):
    return part[len("runner/"):] if part.startswith("runner/") else part


def table_text(root, owner, library_of, errors):
    sources = read_sources(root)
    check_setters(sources, errors)
    declared = declared_hooks(sources)
    registered = registrations(sources)
    rows = []
    for name, (header, members) in sorted(declared.items()):
        if name not in registered:
            errors.append(f"{name} ({header}) has no registration beside its definition "
                          "(runner/base/hook_tables.h)")
            continue
        path, entries, kept, why = registered[name]
        if members is not None and entries != members:
            errors.append(f"{name}: the registration in {path} names {' '.join(entries or [])}; "
                          f"the struct has {' '.join(members)}")
        for k in kept:
            if k not in (members or [name]):
                errors.append(f"{name}: the registration in {path} keeps {k}, no entry of it")
        if kept and not why:
            errors.append(f"{name}: the registration in {path} keeps {' '.join(kept)} without "
                          "saying why")
        if "|" in why:
            errors.append(f"{name}: the reason in {path} holds a '|', which ends a table cell")
        # The definition's own file, with the defaults and resets.
        definition = re.compile(r"^[\w:<>]+[\s*]+(\(\s*\*\s*)?" + name + r"\b", re.M)
        own = {p for p, t in sources.items() if p.endswith(".cpp") and definition.search(t)}
        parts = sorted({shown_part(owner[f]) for f in fillers(name, sources, own) if f in owner})
        part = owner.get(header, "?")
        count = len(members) if members is not None else 1
        if len(kept) == count and not parts:
            filled = f"(none: {why})"
        else:
            filled = ", ".join(parts) or "?"
        shown_count = str(count) if members is not None else "hook"
        if kept:
            shown_count += f" ({len(kept)} kept)"
        library = library_of.get(part, "?")
        declared_in = shown_part(part) if library == part else f"{shown_part(part)} ({library})"
        rows.append((f"`{name}`", f"`{header}`", declared_in, filled, shown_count))
    for name, (path, _e, _k, _w) in sorted(registered.items()):
        if name not in declared:
            errors.append(f"{path} registers {name}, which no header declares as a hook")
    tables = sum(1 for n in declared if declared[n][1] is not None)
    entries = sum(len(m) for _h, m in declared.values() if m is not None)
    lines = ["| hook | header | declared in | filled by | entries |", "|---|---|---|---|---|"]
    lines += ["| " + " | ".join(r) + " |" for r in rows]
    lines.append("")
    lines.append(f"{tables} tables with {entries} entries, {len(declared) - tables} single hooks.")
    return "\n".join(lines) + "\n"


def check(root, owner, library_of, errors, write):
    """Compares (or, with `write`, puts) ARCHITECTURE.md's hook table;
    True when it wrote."""
    block = MARK_BEGIN + table_text(root, owner, library_of, errors) + MARK_END
    path = os.path.join(root, "ARCHITECTURE.md")
    with open(path) as f:
        doc = f.read()
    start, end = doc.find(MARK_BEGIN), doc.find(MARK_END)
    if start < 0 or end < start:
        errors.append(f"{path} has no hooks:begin/end marks")
        return False
    if write:
        with open(path, "w") as f:
            f.write(doc[:start] + block + doc[end + len(MARK_END):])
        return True
    if doc[start:end + len(MARK_END)] != block:
        errors.append(f"the hook table of {path} is not the sources' own: "
                      "run tools/layers/layer_graph.py <build> --write-hooks")
    return False
