#!/usr/bin/env python3
"""Checks that the core folders include each other without circles.

Reads every `#include "core/<folder>/..."` line under src/core, builds the graph of folders
(decoders/<family> and decoders/common count as part of decoders), and fails when a circle
exists or when the data model includes anything above
it. `--graph` prints the edges with
their include counts.
"""
import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"core/([A-Za-z0-9_]+)/')
# The data model sits at the bottom: besides itself it may use only the plain helpers and the
# narrow interfaces.
MODEL_MAY_INCLUDE = {"model", "util", "interfaces"}


def folder_graph(core):
    edges = {}
    for path in sorted(core.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        source = path.relative_to(core).parts[0]
        if len(path.relative_to(core).parts) == 1:
            continue  # files directly under core/ belong to no folder
        for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
            match = INCLUDE.match(line)
            if match and match.group(1) != source:
                key = (source, match.group(1))
                edges.setdefault(key, []).append(str(path.relative_to(core)))
    return edges


def cycles(nodes, edges):
    """Strongly connected components with more than one folder (Tarjan)."""
    successors = {n: sorted({b for (a, b) in edges if a == n}) for n in nodes}
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in successors[node]:
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(nodes):
        if node not in index:
            visit(node)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("core", nargs="?", default=str(pathlib.Path(__file__).resolve().parent.parent / "src" / "core"))
    parser.add_argument("--graph", action="store_true", help="print the folder graph")
    args = parser.parse_args()
    core = pathlib.Path(args.core)
    edges = folder_graph(core)
    nodes = {a for a, _ in edges} | {b for _, b in edges}
    if args.graph:
        for (a, b), files in sorted(edges.items()):
            print(f"{a} -> {b}  ({len(files)})")
    failures = []
    for component in cycles(nodes, edges):
        lines = [f"include circle between core folders: {' <-> '.join(component)}"]
        for (a, b), files in sorted(edges.items()):
            if a in component and b in component:
                lines.append(f"  {a} -> {b}: {', '.join(sorted(set(files)))}")
        failures.append("\n".join(lines))
    for (a, b), files in sorted(edges.items()):
        if a == "model" and b not in MODEL_MAY_INCLUDE:
            failures.append(f"the data model includes core/{b}: {', '.join(sorted(set(files)))}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
