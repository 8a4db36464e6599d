#!/usr/bin/env python3
"""Checks that the libraries' includes and links agree, in a configured and built build folder.

  python3 scripts/check-layers.py build/test [--graph]

For every object file of a kz_ target, the headers it really included (ninja's dependency log)
are mapped to the kz_ library that lists them among its sources (CMake's file API). An include of
a library the target does not link, directly or through a library it links, is an error; so is a
library linked directly whose headers none of the target's sources include (a link that is not
used). --graph prints the library graph as "library: direct dependencies" lines.
"""
import json
import os
import re
import subprocess
import sys
from collections import defaultdict


def file_api(build):
    query = os.path.join(build, ".cmake", "api", "v1", "query", "codemodel-v2")
    if not os.path.exists(query):
        os.makedirs(os.path.dirname(query), exist_ok=True)
        open(query, "w").close()
        subprocess.run(["cmake", build], check=True, stdout=subprocess.DEVNULL)
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    index = sorted(f for f in os.listdir(reply) if f.startswith("index-"))[-1]
    with open(os.path.join(reply, index)) as f:
        idx = json.load(f)
    cm_file = idx["reply"]["codemodel-v2"]["jsonFile"]
    with open(os.path.join(reply, cm_file)) as f:
        cm = json.load(f)
    source_root = cm["paths"]["source"]
    targets = {}
    for t in cm["configurations"][0]["targets"]:
        with open(os.path.join(reply, t["jsonFile"])) as f:
            targets[t["name"]] = json.load(f)
    return source_root, targets


def link_graph(build):
    dot = os.path.join(build, "layers-graph", "kz.dot")
    os.makedirs(os.path.dirname(dot), exist_ok=True)
    subprocess.run(["cmake", "--graphviz=" + dot, build], check=True, stdout=subprocess.DEVNULL)
    names, edges = {}, defaultdict(set)
    with open(dot) as f:
        for line in f:
            m = re.match(r'\s*"(node\d+)" \[ label = "([^"]+)"', line)
            if m:
                names[m.group(1)] = m.group(2)
            m = re.match(r'\s*"(node\d+)" -> "(node\d+)"', line)
            if m:
                edges[m.group(1)].add(m.group(2))
    graph = defaultdict(set)
    for a, bs in edges.items():
        for b in bs:
            graph[names[a]].add(names[b])
    return graph


# The layer of each library: the order in which the product builds (platform < core < settings <
# localdb < session < controls < shell < the rest), one layer per step. A library may link its own
# layer, the platform, and the layers that NEEDS gives its layer, with what those need in turn.
# Every link outside that order is in KEPT; every KEPT pair and every NEEDS entry wider than the
# build order has its line in docs/architecture.md, "Departures".
LAYER = {
    "kz_platform": 0, "kz_platform_gui": 0, "kz_recordstore": 0,
    "kz_core": 1,
    "kz_settings": 2,
    "kz_localdb_api": 3, "kz_localdb": 3,
    "kz_session": 4,
    "kz_controls": 5,
    "kz_shell": 6,
    "kz_themes": 7, "kz_colours": 7,
    "kz_hostcomm_defs": 8, "kz_hostcomm_wire": 8, "kz_hostcomm": 8, "kz_hostcomm_ui": 8,
    "kz_hostmsg": 8, "kz_hostmsg_server": 8,
    "kz_logon_cipher": 9, "kz_logon_conversation": 9, "kz_logon": 9,
    "kz_marketwatch": 10, "kz_securities": 10,
    "kz_orderentry": 11,
    "kz_ordertrade": 12, "kz_printing": 12,
    "kz_inquiries": 13, "kz_inquiries_ui": 13, "kz_orderstatus": 13, "kz_tradewindow": 13,
    "kz_depth": 14, "kz_limits": 15, "kz_tickers": 16, "kz_reports": 17, "kz_backup": 18,
    "kz_msgwindows": 19, "kz_config": 20,
}
TOP = ("kz_app", "kz_installer", "kz_testhost_lib", "kz_testhost_layout", "kz_testsupport", "kz_testmain", "kz_benchmain")
NEEDS = {
    1: [],          # core
    2: [1],         # settings
    3: [2],         # localdb: the interface and record images, and their implementation
    4: [3],         # session
    5: [3],         # controls: the record images of the lists they fill, no session
    6: [4, 5],      # shell
    7: [6],         # themes and colours colour the shell's windows
    8: [4],         # host communication and messages: the session, no widgets of their own
    9: [7, 8],      # logon
    10: [7, 8, 9],  # market watch, securities
    11: [10],       # order entry
    12: [3, 8, 11], # order and trade processing, printing
    13: [11, 12],   # inquiries, order status, trade window
    14: [13],       # market depth: orders from a depth level, the inquiries it serves (Departures)
    15: [9],        # limits
    16: [7, 8],     # tickers
    17: [7, 8],     # reports
    18: [11],       # backup
    19: [7, 8],     # message windows
    20: [7],        # the configuration sheet
}


# Links the build order does not give, kept on purpose (docs/architecture.md, "Departures").
KEPT = {("kz_hostmsg_server", "kz_shell")}


# Libraries that every layer that talks to the host reaches: they must not link the GUI, directly
# or through what they link, so that transports, message classes and conversations run without it.
NO_WIDGETS = ("kz_platform", "kz_recordstore", "kz_core", "kz_settings", "kz_localdb_api", "kz_localdb",
              "kz_session", "kz_hostcomm_defs", "kz_hostcomm_wire", "kz_hostcomm", "kz_hostmsg",
              "kz_logon_cipher", "kz_logon_conversation")


def allowed(a, b):
    if a in TOP or a not in LAYER or b not in LAYER or (a, b) in KEPT:
        return True
    la, lb = LAYER[a], LAYER[b]
    if lb == 0 or la == lb:
        return True
    seen, todo = set(), [la]
    while todo:
        for n in NEEDS.get(todo.pop(), []):
            if n not in seen:
                seen.add(n)
                todo.append(n)
    return lb in seen


def closure(graph, name):
    seen, todo = set(), [name]
    while todo:
        for d in graph.get(todo.pop(), ()):
            if d not in seen:
                seen.add(d)
                todo.append(d)
    return seen


def ninja_deps(build):
    out = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True,
                         capture_output=True, text=True).stdout
    deps, current = defaultdict(set), None
    for line in out.splitlines():
        if line and not line.startswith(" "):
            current = line.split(":")[0]
        elif line.strip() and current:
            deps[current].add(line.strip())
    return deps


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/test"
    source_root, targets = file_api(build)
    graph = link_graph(build)
    ours = {n for n in targets if n.startswith("kz_") or n in ("KOVAZORA",)}

    owner, by_folder = {}, defaultdict(set)
    for name in ours:
        if targets[name]["type"] != "STATIC_LIBRARY":
            continue
        for s in targets[name].get("sources", []):
            p = os.path.normpath(os.path.join(source_root, s["path"]))
            by_folder[os.path.dirname(p)].add(name)
            if p.endswith((".h", ".hpp")):
                owner.setdefault(p, set()).add(name)

    code_root = os.path.join(source_root, "Code") + os.sep
    errors, used = [], defaultdict(set)
    unowned = set()
    obj_re = re.compile(r"CMakeFiles/([^/]+)\.dir/")
    for obj, headers in ninja_deps(build).items():
        m = obj_re.search(obj)
        if not m or m.group(1) not in ours:
            continue
        tgt = m.group(1)
        reach = closure(graph, tgt) | {tgt}
        for h in headers:
            # A compiler launcher that rewrites paths (ccache's base_dir) leaves them relative
            # to the build folder.
            h = os.path.normpath(os.path.join(os.path.abspath(build), h))
            if not h.startswith(code_root) or not h.endswith((".h", ".hpp")):
                continue
            libs = owner.get(h)
            if not libs:
                # Not listed: every library of its folder may own it.
                unowned.add(os.path.relpath(h, source_root))
                libs = by_folder.get(os.path.dirname(h), set())
                if not libs:
                    continue
            used[tgt] |= libs
            if not libs & reach:
                errors.append(f"{tgt}: {os.path.relpath(obj, build)} includes "
                              f"{os.path.relpath(h, source_root)} of {'/'.join(sorted(libs))}, not linked")

    for tgt in sorted(ours):
        if targets[tgt]["type"] != "STATIC_LIBRARY":
            continue
        for dep in sorted(graph.get(tgt, ())):
            if tgt in LAYER and dep.startswith("kz_") and dep not in used[tgt]:
                errors.append(f"{tgt}: links {dep} but includes none of its headers")

    for tgt in sorted(ours):
        if targets[tgt]["type"] != "STATIC_LIBRARY":
            continue
        if tgt not in LAYER and tgt not in TOP:
            errors.append(f"{tgt}: no layer in scripts/check-layers.py")
        for dep in sorted(graph.get(tgt, ())):
            if dep.startswith("kz_") and not allowed(tgt, dep):
                errors.append(f"{tgt}: links {dep}, which its subsystem does not need")

    for tgt in NO_WIDGETS:
        if tgt in ours and "Qt6::Widgets" in closure(graph, tgt):
            errors.append(f"{tgt}: reaches Qt6::Widgets, but it must run without the GUI")

    if "--graph" in sys.argv:
        for tgt in sorted(n for n in ours if targets[n]["type"] == "STATIC_LIBRARY"):
            print(f"{tgt}: {', '.join(sorted(graph.get(tgt, ()))) or '-'}")
    for h in sorted(unowned):
        errors.append(f"{h}: listed by no library")
    for e in sorted(set(errors)):
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
