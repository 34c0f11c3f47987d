"""Checks a macOS plugin bundle without macOS: what a host's loader and the system will look at.

Each check prints one line; the script exits non-zero when any fails.
"""
import hashlib
import plistlib
import re
import shutil
import struct
import subprocess
import sys
from pathlib import Path

ARCHS = {"arm64": "11.0", "x86_64": "10.15"}  # architecture: minimum macOS
EXPORTS = {"_plugMain", "_SetLogCallback"}
DYLIBS = {"/usr/lib/libSystem.B.dylib", "/System/Library/Frameworks/OpenGL.framework/Versions/A/OpenGL"}
PLIST_KEYS = {
    "CFBundleDevelopmentRegion": None,
    "CFBundleExecutable": None,  # checked against the file below
    "CFBundleIdentifier": None,
    "CFBundleInfoDictionaryVersion": "6.0",
    "CFBundlePackageType": "BNDL",
    "CFBundleSignature": "????",
    "CFBundleShortVersionString": None,
    "CFBundleSupportedPlatforms": ["MacOSX"],
    "CFBundleVersion": None,
    "CSResourcesFileMapped": True,
    "LSMinimumSystemVersion": min(ARCHS.values(), key=lambda v: tuple(map(int, v.split(".")))),
}
STUB = Path(__file__).resolve().parent.parent / "cmake" / "macos" / "OpenGL.tbd"  # the names linked directly
MH_BUNDLE = 8
MH_MAGIC_64 = 0xFEEDFACF
LC_CODE_SIGNATURE = 0x1D
LC_VERSION_MIN_MACOSX = 0x24
LC_BUILD_VERSION = 0x32
PLATFORM_MACOS = 1
FAT_MAGIC = 0xCAFEBABE
CPU_TYPES = {0x0100000C: "arm64", 0x01000007: "x86_64"}

failures = []


def check(ok, what, detail=""):
    print(("ok      " if ok else "FAILED  ") + what + (f": {detail}" if detail else ""))
    if not ok:
        failures.append(what)


def objdump(*args):
    tool = shutil.which("llvm-objdump-15") or "llvm-objdump"
    return subprocess.run([tool, "--macho", *args], check=True, capture_output=True, text=True).stdout


def slices(data):
    """(arch, bytes) of each slice of a universal file."""
    magic, count = struct.unpack_from(">II", data, 0)
    if magic != FAT_MAGIC:
        return []
    out = []
    for i in range(count):
        cputype, _, offset, size, _ = struct.unpack_from(">iiIII", data, 8 + 20 * i)
        out.append((CPU_TYPES.get(cputype & 0xFFFFFFFF, hex(cputype)), data[offset:offset + size]))
    return out


def load_commands(image):
    ncmds = struct.unpack_from("<I", image, 16)[0]
    offset = 32
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<II", image, offset)
        yield cmd, image[offset:offset + size]
        offset += size


def adhoc_signature(image):
    """(present, ad hoc, every page hash matches) of an embedded code signature."""
    for cmd, body in load_commands(image):
        if cmd != LC_CODE_SIGNATURE:
            continue
        dataoff, datasize = struct.unpack_from("<II", body, 8)
        blob = image[dataoff:dataoff + datasize]
        magic, _, count = struct.unpack_from(">III", blob, 0)
        if magic != 0xFADE0CC0:  # embedded signature super-blob
            return True, False, False
        for i in range(count):
            slot, offset = struct.unpack_from(">II", blob, 12 + 8 * i)
            if slot != 0:  # the code directory
                continue
            cd = blob[offset:]
            (magic, _, _, flags, hash_offset, _, _, code_slots, code_limit, hash_size, hash_type, _,
             page_shift) = struct.unpack_from(">IIIIIIIIIBBBB", cd, 0)
            if magic != 0xFADE0C02:
                return True, False, False
            algorithm = {1: hashlib.sha1, 2: hashlib.sha256}.get(hash_type)
            page = 1 << page_shift
            hashes_match = algorithm is not None and all(
                algorithm(image[p * page:min((p + 1) * page, code_limit)]).digest()[:hash_size]
                == cd[hash_offset + p * hash_size:hash_offset + (p + 1) * hash_size]
                for p in range(code_slots))
            return True, bool(flags & 0x2), hashes_match
    return False, False, False


def version_tuple(text):
    return tuple(int(part) for part in text.split("."))


def macos_minimum(image):
    """The minimum macOS an object was built for ("10.15"), or None when it names none."""
    for cmd, body in load_commands(image):
        if cmd == LC_BUILD_VERSION:
            platform, version = struct.unpack_from("<II", body, 8)
            if platform != PLATFORM_MACOS:
                return None
        elif cmd == LC_VERSION_MIN_MACOSX:
            version = struct.unpack_from("<I", body, 8)[0]
        else:
            continue
        major, minor, patch = version >> 16, (version >> 8) & 0xFF, version & 0xFF
        return f"{major}.{minor}" + (f".{patch}" if patch else "")
    return None


def archive_members(data):
    """(name, bytes) of each member of a BSD or GNU ar archive, symbol tables left out."""
    if not data.startswith(b"!<arch>\n"):
        raise ValueError("not an ar archive")
    offset, names = 8, b""
    while offset + 60 <= len(data):
        header = data[offset:offset + 60]
        name, size = header[:16].decode().rstrip(), int(header[48:58])
        body = data[offset + 60:offset + 60 + size]
        offset += 60 + size + (size & 1)
        if name.startswith("#1/"):  # BSD: the name leads the member's data
            length = int(name[3:])
            name, body = body[:length].rstrip(b"\0").decode(), body[length:]
        if name == "//":  # GNU: the long names
            names = body
            continue
        if name.startswith("/") and name[1:].isdigit():
            start = int(name[1:])
            name = names[start:names.index(b"/\n", start)].decode()
        if name in ("/", "/SYM64/") or name.startswith("__.SYMDEF"):
            continue
        yield name.rstrip("/"), body


def objects_newer_than(paths, minimum):
    """(objects seen, [object: its minimum]) for the objects and archive members that are not
    Mach-O objects for macOS `minimum` or older."""
    seen, newer = 0, []
    for path in paths:
        data = Path(path).read_bytes()
        members = archive_members(data) if data.startswith(b"!<arch>\n") else [(None, data)]
        for name, image in members:
            seen += 1
            label = f"{path}({name})" if name else str(path)
            if len(image) < 32 or struct.unpack_from("<I", image, 0)[0] != MH_MAGIC_64:
                newer.append(f"{label}: not a 64-bit Mach-O object")
                continue
            found = macos_minimum(image)
            if found is None or version_tuple(found) > version_tuple(minimum):
                newer.append(f"{label}: {found or 'no macOS minimum'}")
    return seen, newer


def check_link_inputs(build):
    """Every object each slice was linked from: ours (CMake's object folders) and the runtime
    archives, each built for the slice's minimum or an older macOS."""
    for arch, minos in ARCHS.items():
        ours = sorted((build / arch / "build" / "CMakeFiles").glob("*.dir/**/*.o"))
        runtime = [build / arch / "runtime" / name for name in ("libc++.a", "libc++abi.a", "libcompiler_rt.a")]
        missing = [str(p) for p in runtime if not p.is_file()] + ([] if ours else ["the plugin's objects"])
        if missing:
            check(False, f"{arch}: every object of the link built for macOS {minos} or older",
                  f"missing {missing}")
            continue
        counts = []
        newer = []
        for label, paths in [("ours", ours)] + [(p.name, [p]) for p in runtime]:
            seen, found = objects_newer_than(paths, minos)
            counts.append(f"{label} {seen}")
            newer += found
        check(not newer, f"{arch}: every object of the link built for macOS {minos} or older",
              ", ".join(counts) + (f"; newer: {newer[:5]}" + (f" and {len(newer) - 5} more" if len(newer) > 5 else "")
                                   if newer else ""))


def main(bundle):
    bundle = Path(bundle)
    plist_path = bundle / "Contents" / "Info.plist"
    try:
        with open(plist_path, "rb") as f:
            plist = plistlib.load(f)
    except Exception as e:  # noqa: BLE001 - any parse failure is the finding
        plist = {}
        check(False, "Info.plist parses", str(e))
    else:
        check(True, "Info.plist parses")
    missing = [k for k in PLIST_KEYS if k not in plist]
    wrong = [k for k, v in PLIST_KEYS.items() if v is not None and k in plist and plist[k] != v]
    check(not missing and not wrong, "Info.plist has every key with its value",
          f"missing {missing}, wrong {wrong}" if missing or wrong else ", ".join(sorted(PLIST_KEYS)))
    binary = bundle / "Contents" / "MacOS" / str(plist.get("CFBundleExecutable", ""))
    check(binary.is_file(), "CFBundleExecutable names the binary", str(binary.relative_to(bundle)))
    if not binary.is_file():
        return
    # A copy that lost the executable bit (an archive packed without modes) does not load.
    check(binary.stat().st_mode & 0o111 == 0o111, "the binary is executable", oct(binary.stat().st_mode & 0o777))

    data = binary.read_bytes()
    found = dict(slices(data))
    check(set(found) == set(ARCHS), "universal binary with arm64 and x86_64", " ".join(sorted(found)))
    for arch, minos in ARCHS.items():
        image = found.get(arch)
        if image is None:
            continue
        filetype = struct.unpack_from("<I", image, 12)[0]
        check(filetype == MH_BUNDLE, f"{arch}: file type MH_BUNDLE", str(filetype))

        trie = set(re.findall(r"^0x[0-9A-Fa-f]+\s+(\S+)", objdump("--exports-trie", "--arch", arch, str(binary)),
                              re.M))
        check(trie == EXPORTS, f"{arch}: export trie holds exactly {' '.join(sorted(EXPORTS))}",
              " ".join(sorted(trie)))

        used = set(re.findall(r"^\s+(/\S+) \(compatibility", objdump("--dylibs-used", "--arch", arch, str(binary)),
                              re.M))
        check(used == DYLIBS, f"{arch}: loads only libSystem and OpenGL.framework", " ".join(sorted(used)))

        binds = "".join(objdump(kind, "--arch", arch, str(binary)) for kind in ("--bind", "--lazy-bind", "--weak-bind"))
        check("flat-namespace" not in binds, f"{arch}: no flat-namespace binds")
        headers = objdump("--private-headers", "--arch", arch, str(binary))
        check(re.search(r"\bTWOLEVEL\b", headers) is not None, f"{arch}: two-level namespace")
        gl_names = set(re.findall(r"\bOpenGL\s+(_gl\w+)", binds))
        stub = set(re.findall(r"_gl\w+", STUB.read_text()))
        check(gl_names and gl_names <= stub, f"{arch}: only OpenGL 1.1 names bound from the framework",
              f"{len(gl_names)} names" + (f", not in the stub: {sorted(gl_names - stub)}" if gl_names - stub else ""))

        # The Apple arm of the GL loader: the framework opened by its install name, nothing of
        # the other platforms' lookups.
        framework = b"/System/Library/Frameworks/OpenGL.framework/Versions/A/OpenGL\0"
        dl = {"_dlopen", "_dlsym"} <= set(re.findall(r"\blibSystem\s+(_dl\w+)", binds))
        foreign = [name for name in (b"libEGL", b"libGLX", b"opengl32") if name in image]
        check(framework in image and dl and not foreign, f"{arch}: GL entry points looked up in the OpenGL framework",
              f"dlopen/dlsym bound: {dl}, other platforms' libraries named: {foreign}")

        build = re.search(r"cmd LC_BUILD_VERSION.*?platform (\S+)\s+.*?minos (\S+)", headers, re.S)
        check(build is not None and build.group(1) in ("1", "MACOS", "macos") and build.group(2) == minos,
              f"{arch}: LC_BUILD_VERSION macOS, minimum {minos}",
              f"platform {build.group(1)} minos {build.group(2)}" if build else "none")

        present, adhoc, hashes = adhoc_signature(image)
        if arch == "arm64":
            check(present and adhoc and hashes, "arm64: ad-hoc signature whose page hashes match",
                  f"present={present} adhoc={adhoc} hashes={hashes}")

        # A catch (...) at the host boundary needs plugMain's unwind entry to name its LSDA.
        symbols = objdump("--syms", "--arch", arch, str(binary))
        match = re.search(r"^([0-9a-f]+)\s+g\s.*\s_plugMain$", symbols, re.M)
        unwind = objdump("--unwind-info", "--arch", arch, str(binary))
        lsda = set(int(x, 16) for x in re.findall(r"function offset=0x([0-9a-f]+), LSDA offset", unwind))
        address = int(match.group(1), 16) if match else None
        check(address is not None and address in lsda, f"{arch}: plugMain has exception-handling unwind info",
              f"plugMain at {address:#x}, {len(lsda)} functions with an LSDA" if address is not None else "no _plugMain")


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: macos_check.py BUNDLE [BUILD]   (BUILD: also check the objects each slice was linked from)")
    main(sys.argv[1])
    if len(sys.argv) == 3:
        check_link_inputs(Path(sys.argv[2]))
    print(f"{len(failures)} checks failed" if failures else "every check passed")
    sys.exit(1 if failures else 0)
