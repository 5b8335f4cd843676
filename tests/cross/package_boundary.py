"""package_boundary.py ROOT: the packages see the shared layer only through
its face.  Every source of kovalt/ and tamwick/ (their tests aside) includes
from common/ no header but for_packages.h and, for the ooRexx table,
oorexx_package.h; and what the face includes in turn leaves out the kept
deflate memory and the engines, which only common/ may use."""

import os
import re
import sys
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else "."
COMMON = os.path.join(ROOT, "common")
FACE = {"for_packages.h", "oorexx_package.h"}
PACKAGES = ["kovalt", "tamwick"]
# Headers of common/ that stay out of the face's include closure.
PRIVATE = {"zalloc.h", "inflate_whole.h", "inflate_stream.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)


def includes(path):
    with open(path, encoding="utf-8") as f:
        return INCLUDE.findall(f.read())


def common_header(path, kind, name):
    """The header of common/ that `name`, included from `path`, reaches, or
    None: a quoted name is looked for beside the includer first."""
    if kind == '"' and os.path.exists(os.path.join(os.path.dirname(path), name)) \
            and not os.path.samefile(os.path.dirname(path), COMMON):
        return None
    candidate = os.path.join(COMMON, name)
    return os.path.normpath(candidate) if os.path.exists(candidate) else None


def package_sources():
    for package in PACKAGES:
        folder = os.path.join(ROOT, package)
        for name in sorted(os.listdir(folder)):
            if name.endswith((".h", ".cpp")):
                yield os.path.join(folder, name)


def face_closure():
    seen = set()
    todo = [os.path.join(COMMON, name) for name in FACE]
    while todo:
        path = todo.pop()
        if path in seen:
            continue
        seen.add(path)
        for kind, name in includes(path):
            header = common_header(path, kind, name)
            if header:
                todo.append(header)
    return {os.path.relpath(path, COMMON) for path in seen}


class PackageBoundary(unittest.TestCase):
    def test_packages_include_only_the_face(self):
        sources = list(package_sources())
        self.assertTrue(sources)
        for path in sources:
            with self.subTest(source=os.path.relpath(path, ROOT)):
                beyond = [name for kind, name in includes(path)
                          if common_header(path, kind, name)
                          and os.path.basename(name) not in FACE]
                self.assertEqual(beyond, [])

    def test_face_leaves_out_the_private_headers(self):
        closure = face_closure()
        self.assertIn("for_packages.h", closure)
        self.assertEqual(sorted(closure & PRIVATE), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
