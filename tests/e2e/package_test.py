#!/usr/bin/env python3
"""Builds the Debian package from the build tree and checks it as a
distribution would: its control fields and dependencies, exactly the files it
ships, lintian, the software-centre metadata, the desktop entry and the manual
page, and that the program it holds starts.

Usage: package_test.py CPACK BUILD_DIR SOURCE_DIR VERSION APP_ID
Exit status 0 on success, 1 on a failure, 77 when the tools are missing
outside CI (in CI, CI=true, missing tools are a failure).
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from harness.needed_tools import missing_tools_exit_code

NEEDED = ["dpkg-deb", "dpkg-shlibdeps", "dpkg-parsechangelog", "appstreamcli", "desktop-file-validate",
          "lintian", "man", "file"]
SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"


class Failure(Exception):
    pass


def run(*command, env=None, timeout=300):
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout, env=env)


def expected_files(app_id):
    files = {
        "usr/bin/tesmora",
        f"usr/share/applications/{app_id}.desktop",
        f"usr/share/metainfo/{app_id}.metainfo.xml",
        "usr/share/man/man1/tesmora.1.gz",
        "usr/share/doc/tesmora/copyright",
        "usr/share/doc/tesmora/changelog.gz",
    }
    files |= {f"usr/share/icons/hicolor/{s}x{s}/apps/tesmora.png" for s in SIZES}
    return files


def check_control(deb, version):
    problems = []
    fields = {}
    for name in ("Package", "Version", "Architecture", "Section", "Maintainer", "Depends", "Description"):
        fields[name] = run("dpkg-deb", "-f", deb, name).stdout.strip()
    arch = run("dpkg", "--print-architecture").stdout.strip()
    for name, want in (("Package", "tesmora"), ("Version", version), ("Architecture", arch), ("Section", "graphics")):
        if fields[name] != want:
            problems.append(f"control {name}: {fields[name]!r}, want {want!r}")
    if "<" not in fields["Maintainer"] or not fields["Description"]:
        problems.append(f"control Maintainer/Description incomplete: {fields!r}")
    depends = [d.strip() for d in fields["Depends"].split(",")]
    # Libraries come from dpkg-shlibdeps, with versions; what is only loaded
    # at run time is named by hand. Debian 13 renamed some libraries for its
    # 64-bit time_t (libqt6core6t64).
    for library in ("libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "zlib1g"):
        if not any(d.startswith((library + " (>= ", library + "t64 (>= ")) for d in depends):
            problems.append(f"Depends lacks a computed {library} (>= …): {fields['Depends']}")
    for wanted in ("qt6-qpa-plugins", "fonts-ipafont-gothic | fonts-noto-cjk"):
        if wanted not in depends:
            problems.append(f"Depends lacks {wanted!r}: {fields['Depends']}")
    return problems


def check_contents(deb, app_id):
    problems = []
    listing = run("dpkg-deb", "-c", deb).stdout.splitlines()
    files = {}
    for line in listing:
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        path = path.removeprefix("./")
        if owner != "root/root":
            problems.append(f"{path} owned by {owner}")
        if mode.startswith("d"):
            if mode != "drwxr-xr-x":
                problems.append(f"folder {path} has mode {mode}")
        else:
            files[path] = mode
    want = expected_files(app_id)
    if set(files) != want:
        if missing := sorted(want - set(files)):
            problems.append(f"missing from the package: {missing}")
        if extra := sorted(set(files) - want):
            problems.append(f"not ours to ship: {extra}")
    for path, mode in files.items():
        wanted_mode = "-rwxr-xr-x" if path.startswith("usr/bin/") else "-rw-r--r--"
        if mode != wanted_mode:
            problems.append(f"{path} has mode {mode}, want {wanted_mode}")
    return problems


def check_lintian(deb):
    # Errors and warnings fail; the remaining info tags are known (README).
    out = run("lintian", "--fail-on", "error,warning", deb)
    tags = [line for line in out.stdout.splitlines() if line[:2] in ("E:", "W:")]
    if out.returncode != 0 or tags:
        return [f"lintian: {out.stdout.strip()}"]
    return []


def check_metainfo(root, app_id):
    problems = []
    path = os.path.join(root, f"usr/share/metainfo/{app_id}.metainfo.xml")
    # --pedantic: not even a hint may remain. --no-net: CI may have no network.
    out = run("appstreamcli", "validate", "--no-net", "--pedantic", "--no-color", path)
    lines = [line for line in out.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:")]
    # <developer> replaced <developer_name> in AppStream 1.0 (Debian 13); the
    # 0.16 of Debian 12 only notes the newer tag as unknown.
    if run("appstreamcli", "--version").stdout.split()[-1].startswith("0."):
        lines = [line for line in lines if not line.endswith(": unknown-tag developer")]
    report = "\n".join(lines)
    if out.returncode != 0 or report:
        problems.append(f"appstreamcli validate: {(out.stdout + out.stderr).strip()}")
    component = ET.parse(path).getroot()
    if component.findtext("id") != app_id:
        problems.append(f"metainfo id {component.findtext('id')!r}, want {app_id!r}")
    if component.findtext("launchable") != f"{app_id}.desktop":
        problems.append(f"metainfo launchable {component.findtext('launchable')!r}")
    for what in ("summary", "description/p"):
        langs = {element.get(XML_LANG) for element in component.findall(what)}
        if langs != {None, "ja"}:
            problems.append(f"metainfo {what} in languages {sorted(map(str, langs))}, want English and ja")
    for what in ("content_rating", "project_license", "screenshots/screenshot/image"):
        if component.find(what) is None:
            problems.append(f"metainfo lacks {what}")
    media = {m.text for m in component.findall("provides/mediatype")}
    desktop = os.path.join(root, f"usr/share/applications/{app_id}.desktop")
    with open(desktop, encoding="utf-8") as f:
        mime_line = next((line for line in f if line.startswith("MimeType=")), "MimeType=")
    desktop_mime = {m for m in mime_line.strip().removeprefix("MimeType=").split(";") if m}
    if media != desktop_mime or "image/bmp" not in media:
        problems.append(f"metainfo media types {sorted(media)} differ from the desktop entry's {sorted(desktop_mime)}")
    out = run("desktop-file-validate", desktop)
    if out.returncode != 0 or out.stdout.strip() or out.stderr.strip():
        problems.append(f"desktop-file-validate: {(out.stdout + out.stderr).strip()}")
    return problems


def check_manual(root):
    problems = []
    page = os.path.join(root, "usr/share/man/man1/tesmora.1.gz")
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    # The way lintian renders it, and the way a user's terminal does.
    for extra in (["-E", "UTF-8", "-Tutf8", "-Z"], []):
        out = run("man", "--warnings", *extra, "-l", page, env=env)
        if out.returncode != 0 or out.stderr.strip():
            problems.append(f"man --warnings {' '.join(extra)}: {out.stderr.strip() or out.returncode}")
    text = run("man", "-l", page, env=env).stdout
    for wanted in ("--export", "--recover-list", "--recover N", "--help", "--version", "olive", "Ctrl+Z", "Ctrl+H",
                   ".bmp", ".local/state/tesmora"):
        if wanted not in text.replace("\u2010", "-").replace("\u2212", "-"):
            problems.append(f"the manual page does not mention {wanted}")
    return problems


def check_program(root, version):
    binary = os.path.join(root, "usr/bin/tesmora")
    if "stripped" not in run("file", binary).stdout.replace("not stripped", ""):
        return ["usr/bin/tesmora is not stripped"]
    out = run(binary, "--version", env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), timeout=60)
    if out.returncode != 0 or version not in out.stdout:
        return [f"the packaged program's --version: {out.returncode} {(out.stdout + out.stderr).strip()!r}"]
    return []


def main():
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    cpack, build, source, version, app_id = sys.argv[1:]
    code = missing_tools_exit_code(NEEDED)
    if code is not None:
        return code
    work = tempfile.mkdtemp(prefix="tesmora-package-")
    try:
        # cpack packs what the build made, into a folder of its own, so the
        # test neither rebuilds nor leaves a package in the build tree.
        out = run(cpack, "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", work, timeout=600)
        debs = glob.glob(os.path.join(work, "tesmora_*.deb"))
        if out.returncode != 0 or len(debs) != 1:
            raise Failure(f"cpack made {debs}:\n{out.stdout}{out.stderr}")
        deb = debs[0]
        if os.path.basename(deb) != f"tesmora_{version}_{run('dpkg', '--print-architecture').stdout.strip()}.deb":
            raise Failure(f"package named {os.path.basename(deb)}")
        root = os.path.join(work, "root")
        if run("dpkg-deb", "-x", deb, root).returncode != 0:
            raise Failure("dpkg-deb cannot unpack the package")

        problems = check_control(deb, version) + check_contents(deb, app_id)
        changelog = run("dpkg-parsechangelog", "-l", os.path.join(source, "packaging/changelog"), "-S", "Version")
        if changelog.stdout.strip() != version:
            problems.append(f"packaging/changelog is at {changelog.stdout.strip()!r}, the project at {version}")
        if not problems:
            problems += check_lintian(deb) + check_metainfo(root, app_id) + check_manual(root)
            problems += check_program(root, version)
        if problems:
            raise Failure("\n  ".join(["the package is wrong:"] + problems))
        print(f"PASS: {os.path.basename(deb)}: control, contents, lintian, metadata, desktop entry, manual page")
        return 0
    except (Failure, subprocess.TimeoutExpired) as e:
        print(f"FAIL: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
