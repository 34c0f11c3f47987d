"""Tests of macos_check.py's reading of objects and archives, on objects clang makes here."""
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import macos_check  # noqa: E402

CLANG = shutil.which("clang-15") or shutil.which("clang")
AR = shutil.which("llvm-ar-15") or shutil.which("llvm-ar")


class ObjectMinimums(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.dir = Path(cls.tmp.name)
        (cls.dir / "empty.c").write_text("int f(void) { return 1; }\n")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def compile(self, name, target):
        out = self.dir / name
        subprocess.run([CLANG, f"--target={target}", "-c", str(self.dir / "empty.c"), "-o", str(out)], check=True)
        return out

    def archive(self, name, fmt, members):
        out = self.dir / name
        out.unlink(missing_ok=True)
        subprocess.run([AR, f"--format={fmt}", "rcs", str(out), *map(str, members)], check=True, cwd=self.dir)
        return out

    def test_objects(self):
        # (target, the minimum read, newer than 10.15)
        cases = [
            ("x86_64-apple-macos10.15", "10.15", False),
            ("x86_64-apple-macos11.0", "11.0", True),
            ("x86_64-apple-macos10.13", "10.13", False),  # LC_VERSION_MIN_MACOSX, not LC_BUILD_VERSION
            ("x86_64-apple-macos10.15.4", "10.15.4", True),
            ("arm64-apple-macos11.0", "11.0", True),
            ("arm64-apple-ios14.0", None, True),  # another platform names no macOS minimum
        ]
        for target, minimum, newer in cases:
            with self.subTest(target=target):
                obj = self.compile(f"{target}.o", target)
                self.assertEqual(macos_check.macos_minimum(obj.read_bytes()), minimum)
                seen, found = macos_check.objects_newer_than([obj], "10.15")
                self.assertEqual((seen, bool(found)), (1, newer))

    def test_archives(self):
        old = self.compile("a_member_name_longer_than_sixteen.o", "x86_64-apple-macos10.15")
        new = self.compile("new.o", "x86_64-apple-macos11.0")
        text = self.dir / "notes.txt"
        text.write_text("not an object\n")
        for fmt in ("darwin", "gnu"):
            with self.subTest(format=fmt):
                lib = self.archive(f"lib-{fmt}.a", fmt, [old.name, new.name, text.name])
                names = [name for name, _ in macos_check.archive_members(lib.read_bytes())]
                self.assertEqual(names, [old.name, new.name, text.name])
                seen, found = macos_check.objects_newer_than([lib], "10.15")
                self.assertEqual(seen, 3)
                self.assertEqual(len(found), 2)
                self.assertIn(f"({new.name}): 11.0", found[0])
                self.assertIn(f"({text.name}): not a 64-bit Mach-O object", found[1])
                self.assertEqual(macos_check.objects_newer_than([lib], "11.0")[1], found[1:])


if __name__ == "__main__":
    unittest.main()
