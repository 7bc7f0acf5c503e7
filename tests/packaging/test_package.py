# SPDX-License-Identifier: MIT
"""The Debian package of both programs, judged by Debian's own tools and
started the way its menu entries start the programs.

The package is made once by CPack from the build tree (VANTREL_BUILD_DIR) and
unpacked into a throw-away root; the programs run from there.
"""

import glob
import os
import re
import shlex
import stat
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
sys.path.insert(0, os.environ.get("CHAT_IDS_DIR", ""))
sys.path.insert(0, os.environ.get("COURLET_IDS_DIR", ""))
from automation import App  # noqa: E402
import chat_ids as ids  # noqa: E402
import courlet_ids  # noqa: E402

BUILD_DIR = os.environ.get("VANTREL_BUILD_DIR", "")
PROGRAMS = [p for p in os.environ.get("PACKAGE_PROGRAMS", "vantrel").split(";") if p]
APP_ID_DOMAIN = os.environ.get("APP_ID_DOMAIN", "")
HELP_TITLE = "Vantrel Help"


def run(argv, **kwargs):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kwargs)


class Package:
    def __init__(self, deb, root):
        self.deb = deb
        self.root = root
        fields = run(["dpkg-deb", "-f", deb, "Depends"]).stdout
        # Package names of Depends, alternatives included, versions left off.
        self.depends = set(re.findall(r"(?:^|[,|]\s*)([a-z0-9][a-z0-9+.-]+)", fields))

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def desktop_entry(self, program):
        return self.path("usr", "share", "applications", f"{APP_ID_DOMAIN}.{program}.desktop")


@pytest.fixture(scope="module")
def package(tmp_path_factory):
    if not BUILD_DIR:
        pytest.skip("VANTREL_BUILD_DIR is not set")
    out = tmp_path_factory.mktemp("package")
    made = run(["cpack", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", str(out)])
    assert made.returncode == 0, made.stdout
    debs = glob.glob(str(out / "vantrel_*.deb"))
    assert len(debs) == 1, made.stdout
    root = str(out / "root")
    unpacked = run(["dpkg-deb", "-x", debs[0], root])
    assert unpacked.returncode == 0, unpacked.stdout
    return Package(debs[0], root)


def test_lintian_finds_no_errors(package):
    judged = run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", package.deb])
    print(judged.stdout)
    assert judged.returncode == 0, judged.stdout


def test_programs_are_built_with_debians_hardening_flags(package):
    # Bind now and relro, fortified libc calls, position-independent code:
    # lintian tells each missing one as an info tag.
    tags = ["hardening-no-bindnow", "hardening-no-fortify-functions", "hardening-no-pie", "hardening-no-relro"]
    judged = run(["lintian", "--display-info", "--tags", ",".join(tags), "--tag-display-limit", "0", package.deb])
    print(judged.stdout)
    assert not any(tag in judged.stdout for tag in tags), judged.stdout


@pytest.mark.parametrize("program", PROGRAMS)
def test_menu_entry_and_metainfo_are_valid(package, program):
    entry = package.desktop_entry(program)
    assert os.path.isfile(entry), f"no desktop entry {entry}"
    checked = run(["desktop-file-validate", entry])
    assert checked.returncode == 0 and not checked.stdout.strip(), checked.stdout
    metainfo = package.path("usr", "share", "metainfo", f"{APP_ID_DOMAIN}.{program}.metainfo.xml")
    checked = run(["appstreamcli", "validate", "--no-net", metainfo])
    assert checked.returncode == 0, checked.stdout


def test_metainfo_desktop_entries_and_icons_fit_together(package):
    # The installed tree as a software centre reads it: each component's
    # desktop entry and icon must be there.
    checked = run(["appstreamcli", "validate-tree", "--no-net", package.root])
    assert checked.returncode == 0, checked.stdout


def elf_files(root):
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    yield path


def owning_package(library_path):
    # dpkg may know the file under /lib or /usr/lib (merged /usr).
    real = os.path.realpath(library_path)
    candidates = {library_path, real}
    for path in list(candidates):
        if path.startswith("/usr/lib/"):
            candidates.add(path[len("/usr"):])
        elif path.startswith("/lib/"):
            candidates.add("/usr" + path)
    for path in candidates:
        found = run(["dpkg", "-S", path])
        if found.returncode == 0:
            return found.stdout.split(":")[0].strip()
    return None


def test_every_linked_library_comes_from_a_dependency(package):
    files = list(elf_files(package.root))
    assert files, "no programs in the package"
    missing = []
    for path in files:
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run(["readelf", "-d", path]).stdout)
        resolved = dict(re.findall(r"^\s*(\S+) => (/\S+)", run(["ldd", path]).stdout, re.M))
        for library in needed:
            assert library in resolved, f"{path} needs {library}, which is not found"
            owner = owning_package(resolved[library])
            assert owner, f"no package holds {resolved[library]}"
            if owner not in package.depends:
                missing.append(f"{os.path.relpath(path, package.root)}: {library} from {owner}")
    assert not missing, "linked libraries whose packages are not in Depends " \
                        f"({sorted(package.depends)}):\n" + "\n".join(missing)


def test_apt_can_install_the_package_with_its_dependencies(package):
    tried = run(["apt-get", "install", "--simulate", "-q", package.deb])
    assert tried.returncode == 0, tried.stdout
    assert re.search(r"^Inst vantrel ", tried.stdout, re.M), tried.stdout


def menu_command(package, program):
    """The argument vector of the desktop entry's Exec line, its program
    taken from the unpacked root."""
    with open(package.desktop_entry(program), encoding="utf-8") as f:
        exec_line = next(line[len("Exec="):].strip() for line in f if line.startswith("Exec="))
    argv = shlex.split(exec_line)
    assert not any(a.startswith("%") for a in argv), f"the programs take no files or URLs: {exec_line}"
    assert argv[0].startswith("/usr/"), f"Exec names no installed program: {exec_line}"
    return [package.root + argv[0], *argv[1:]]


@pytest.mark.parametrize("program", PROGRAMS)
def test_menu_entry_starts_the_program_in_its_data_folder(package, program, tmp_path):
    home, elsewhere = tmp_path / "home", tmp_path / "elsewhere"
    home.mkdir()
    elsewhere.mkdir()
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700)
    env = {k: v for k, v in os.environ.items() if k != "XDG_DATA_HOME"}
    env.update(HOME=str(home), XDG_CONFIG_HOME=str(tmp_path / "config"), XDG_RUNTIME_DIR=str(runtime))
    data = home / ".local" / "share" / program
    app = App.start(menu_command(package, program), env=env, cwd=str(elsewhere))
    try:
        if program == "vantrel":
            main = app.wait_window(dialog=ids.MainWindowId, kind="frame")
            main.command(ids.CmdHelp)
            app.wait_window(title=HELP_TITLE)  # only opens when the help page is found
            main.close()
            app.wait_box(title="Are you sure?").answer("ok")
            assert app.wait_exit() == 0, app.output()
            assert (data / "VANTREL.INI").is_file(), os.listdir(data)
        else:
            frame = app.wait_window(kind="frame")
            frame.menu(courlet_ids.CmdHelp)
            app.wait_window(title="Courlet Help")  # only opens when the help page is found
        assert stat.S_IMODE(os.stat(data).st_mode) == 0o700
        assert os.listdir(elsewhere) == [], "files written in the folder the menu was started from"
    finally:
        app.kill()
