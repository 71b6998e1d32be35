#!/usr/bin/env python3
"""The plugin calls nothing and names no enum past OpenGL 4.1 core.

Reads the core profile of every GL version up to 4.1 from Khronos' registry
(gl.xml) and checks, against it:

- every GL entry point the plugin's compiled objects refer to: GLEW makes each
  call past GL 1.1 a reference to its function pointer __glewName, and the GL
  1.0/1.1 calls are imports of their own name;
- every GL_ enum the plugin's sources name (string literals and comments
  aside). An enum of an extension counts only where it is listed below with
  that extension and the sources test for the extension by name;
- the loader's list of required entry points (platform/GlEntryPoints.h): it
  must hold exactly the entry points the objects call through GLEW, the
  loader's own references aside.

  check-gl41-core.py GL_XML SOURCE_ROOT OBJECT...   (OBJECT may be a ;-list)
"""
import glob
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

PLUGIN_FOLDERS = ["platform", "ffgl", "gl", "plugin", "fx", "debris", "effects"]
LOADER_OBJECT = re.compile(r"platform[/\\]GlLoader\.cpp\.(o|obj)$")
# Enums of extensions the plugin uses only after finding the extension.
GUARDED_EXTENSION_ENUMS = {
    "GL_COMPLETION_STATUS_KHR": "GL_KHR_parallel_shader_compile",
}
CORE_VERSION = (4, 1)


def core_profile(gl_xml):
    """The commands and enums of the core profile up to CORE_VERSION."""
    root = ET.parse(gl_xml).getroot()
    commands, enums = set(), set()
    for feature in root.iter("feature"):
        if feature.get("api") != "gl":
            continue
        number = tuple(int(part) for part in feature.get("number").split("."))
        if number > CORE_VERSION:
            continue
        for block in feature:
            if block.get("profile") not in (None, "core"):
                continue
            names = [(item.tag, item.get("name")) for item in block]
            for tag, name in names:
                target = commands if tag == "command" else enums if tag == "enum" else None
                if target is None:
                    continue
                if block.tag == "require":
                    target.add(name)
                elif block.tag == "remove":
                    target.discard(name)
    return commands, enums


def extension_enums(gl_xml, extension):
    root = ET.parse(gl_xml).getroot()
    for element in root.iter("extension"):
        if element.get("name") == extension:
            return {item.get("name") for item in element.iter("enum")}
    return set()


def referenced_symbols(objects):
    """The undefined symbols of each object file."""
    out = subprocess.run(["nm", "--undefined-only", "--print-file-name", "--format=posix"] + objects, check=True,
                         capture_output=True, text=True).stdout
    symbols = {obj: set() for obj in objects}
    for line in out.splitlines():
        match = re.match(r"^(.*): (\S+) [A-Za-z]", line)
        if match:
            symbols.setdefault(match.group(1), set()).add(match.group(2))
    return symbols


def without_strings_and_comments(text):
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'', re.S)
    return pattern.sub(" ", text)


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    gl_xml, root = sys.argv[1], sys.argv[2]
    # CMake hands each library's objects over as one ;-separated argument.
    objects = [obj for arg in sys.argv[3:] for obj in arg.split(";") if obj]
    core_commands, core_enums = core_profile(gl_xml)
    failures = []

    called, through_glew = set(), set()
    for obj, names in referenced_symbols(objects).items():
        loader = LOADER_OBJECT.search(obj) is not None
        for name in names:
            if name.startswith("__glew"):
                entry = "gl" + name[len("__glew"):]
                called.add(entry)
                if not loader:
                    through_glew.add(entry)
            elif re.fullmatch(r"gl[A-Z]\w*", name):
                called.add(name)
    for entry in sorted(called - core_commands):
        failures.append(f"entry point {entry} is not in OpenGL {CORE_VERSION[0]}.{CORE_VERSION[1]} core")

    sources = []
    for folder in PLUGIN_FOLDERS:
        for pattern in ("*.cpp", "*.h"):
            sources += glob.glob(os.path.join(root, folder, pattern))
    named, texts = {}, ""
    for path in sorted(sources):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        texts += text
        for enum in re.findall(r"\bGL_[A-Z0-9_]+\b", without_strings_and_comments(text)):
            named.setdefault(enum, os.path.relpath(path, root))
    for enum, where in sorted(named.items()):
        if enum in core_enums:
            continue
        extension = GUARDED_EXTENSION_ENUMS.get(enum)
        if extension and enum in extension_enums(gl_xml, extension) and f'"{extension}"' in texts:
            continue
        failures.append(f"enum {enum} ({where}) is not in OpenGL {CORE_VERSION[0]}.{CORE_VERSION[1]} core")

    with open(os.path.join(root, "platform", "GlEntryPoints.h"), encoding="utf-8") as f:
        listed = set(re.findall(r"\bX\((gl\w+)\)", without_strings_and_comments(f.read())))
    for entry in sorted(through_glew - listed):
        failures.append(f"the loader does not require {entry}, which the plugin calls (platform/GlEntryPoints.h)")
    for entry in sorted(listed - through_glew):
        failures.append(f"the loader requires {entry}, which the plugin never calls (platform/GlEntryPoints.h)")

    for failure in failures:
        print(failure)
    print(f"{len(called)} entry points ({len(through_glew)} through GLEW) and {len(named)} enums checked "
          f"against OpenGL {CORE_VERSION[0]}.{CORE_VERSION[1]} core: {len(failures)} outside")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
