#!/usr/bin/env python3
"""Counts the program-wide setter hooks in Code/: static or free Set* functions in headers whose
parameter is a callback. Run from the repository root: python3 scripts/count-hooks.py"""
import re,glob,sys
# Program-wide setter hooks: static member or free Set* functions in Code/**/*.h whose parameter
# is a callback (std::function, a function pointer, or an alias of one declared in Code/).
aliases=set()
src={}
for f in glob.glob('Code/**/*.h',recursive=True):
    t=open(f,encoding='utf-8',errors='replace').read(); src[f]=t
    for m in re.finditer(r'using\s+(\w+)\s*=\s*(std::function|[^;]*\(\s*\*\s*\))',t): aliases.add(m.group(1))
    for m in re.finditer(r'typedef\s+[^;]*\(\s*\*\s*(\w+)\s*\)',t): aliases.add(m.group(1))
hits=[]
def at_namespace_scope(text, pos):
    stack=[]
    for mm in re.finditer(r'[{}]', text[:pos]):
        if mm.group(0)=='{':
            head=text[max(0,mm.start()-200):mm.start()]
            stack.append(bool(re.search(r'namespace(\s+[\w:]+)?\s*$', head)))
        elif stack:
            stack.pop()
    return all(stack)
for f,t in src.items():
    # find class scopes crudely: static inside class, or free functions at namespace level
    for m in re.finditer(r'(^|\n)([ \t]*)(static\s+)?(inline\s+)?(void|bool)\s+(Set\w+)\s*\(([^)]*(\([^)]*\))?[^)]*)\)',t):
        indent,static,name,params=m.group(2),m.group(3),m.group(6),m.group(7)
        p=params.strip()
        cb = 'std::function' in p or re.search(r'\(\s*\*',p) or any(re.search(r'\b'+a+r'\b',p) for a in aliases)
        if not cb: continue
        # A non-static member function is a per-object setter, not a program-wide hook: count
        # it only at namespace scope (every enclosing brace opens a namespace).
        if not static and not at_namespace_scope(t, m.start()):
            continue
        if True:
            hits.append((f,name))
for f,n in sorted(hits): print(f,n)
print(len(hits),file=sys.stderr)
