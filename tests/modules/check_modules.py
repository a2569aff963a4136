#!/usr/bin/env python3
"""The module graph as declared is the one the code uses.

Reads every `dovrel_module(name DEPS ...)` of CMakeLists.txt and the
`#include "module/..."` lines of the files under src/<name>, and fails when a
module includes another it does not declare, or declares one it never
includes. Usage: check_modules.py <source-dir>
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
decl = re.compile(r"^dovrel_module\((\w+)\s+DEPS([^)]*)\)", re.M)
modules = {name: set(deps.split()) for name, deps in decl.findall((root / "CMakeLists.txt").read_text())}

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
faults = []
for name, deps in sorted(modules.items()):
    used = set()
    for path in sorted((root / "src" / name).rglob("*")):
        if path.suffix not in (".cpp", ".hpp"):
            continue
        for target in include.findall(path.read_text()):
            owner = target.split("/", 1)[0]
            if owner not in modules or owner == name:
                continue
            used.add(owner)
            if owner not in deps:
                faults.append(f"{path.relative_to(root)}: includes {target} but {name} does not declare {owner}")
    for dep in sorted(deps & set(modules) - used):
        faults.append(f"CMakeLists.txt: {name} declares {dep} but includes none of its headers")

print("\n".join(faults) if faults else f"{len(modules)} modules: includes match the declared dependencies")
sys.exit(1 if faults else 0)
