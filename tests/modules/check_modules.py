#!/usr/bin/env python3
"""The module graph as declared is the one the code uses.

Reads every `dovrel_module(name [DIR folder] DEPS ...)` of CMakeLists.txt and
the `#include "module/..."` lines of each module's own files, and fails when
a module includes another it does not declare, or declares one it never
includes. Usage: check_modules.py <source-dir>
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
decl = re.compile(r"^dovrel_module\((\w+)(?:\s+DIR\s+(\S+))?\s+DEPS([^)]*)\)", re.M)
modules = {}
for name, folder, deps in decl.findall((root / "CMakeLists.txt").read_text()):
    modules[name] = (folder or name, set(deps.split()))
folders = {folder: name for name, (folder, _) in modules.items()}

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
faults = []
for name, (folder, deps) in sorted(modules.items()):
    base = root / "src" / folder
    used = set()
    for path in sorted(base.rglob("*")):
        if path.suffix not in (".cpp", ".hpp"):
            continue
        # Files of a nested module belong to that module.
        rel = path.relative_to(root / "src").parent.as_posix()
        if any(rel == f or rel.startswith(f + "/") for f in folders if len(f) > len(folder)):
            continue
        for target in include.findall(path.read_text()):
            owner = max((f for f in folders if target.startswith(f + "/")), key=len, default=None)
            if owner is None or owner == folder:
                continue
            used.add(folders[owner])
            if folders[owner] not in deps:
                faults.append(f"{path.relative_to(root)}: includes {target} but {name} does not declare {folders[owner]}")
    for dep in sorted(deps & set(modules) - used):
        faults.append(f"CMakeLists.txt: {name} declares {dep} but includes none of its headers")

print("\n".join(faults) if faults else f"{len(modules)} modules: includes match the declared dependencies")
sys.exit(1 if faults else 0)
