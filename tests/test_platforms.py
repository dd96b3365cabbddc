"""Platforms: the description and ./probes setup, making roots with a stand-in mmdebstrap
(reuse, stale package lists, failed and interrupted makes, which leave nothing behind),
what an ordinary user is told is missing, and commands run in a sandbox with bwrap (the
host's own file system standing in for a root).

    python3 test_platforms.py [unittest options]   (needs no network and no build)
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest
import uuid
from unittest import mock

from probetest import PROBES, ROOT, main
from runner.roots import platforms
from runner.roots.description import _os_release

DESCRIPTION = """\
platform fake-1 fakesuite
platform fake-2 othersuite
packages pkg-a pkg-b   # a comment
packages pkg-c
fonts fonts-common
fonts fake-1: fonts-one
fonts fake-2: fonts-two pkg-b
test-packages pkg-t
root-tools pkg-r
test-platforms fake-2
"""

# Stand-ins for apt's own commands: this machine's sources (of the release STANDIN_RELEASE,
# behind a caching proxy) and its apt configuration with a proxy.
STANDIN_APT_GET = r'''#!/bin/sh
[ "$1" = indextargets ] || exit 100
release=${STANDIN_RELEASE:?}
cat <<END
deb http://cache.example:3142/debian/ $release main
deb http://cache.example:3142/debian/ $release contrib
deb-src http://cache.example:3142/debian/ $release main
deb http://cache.example:3142/debian/ $release-updates main
deb http://cache.example:3142/debian-security/ $release-security main
deb https://vendor.example/apt nodistro main
END
'''
STANDIN_APT_CONFIG = r'''#!/bin/sh
cat <<'END'
Acquire::http::Proxy "http://proxy.example:3128/";
Acquire::https::Proxy::vendor.example "DIRECT";
Acquire::Retries "3";
END
'''
# What the stand-ins give a root of fake-1's suite.
STANDIN_SOURCES = ["deb http://cache.example:3142/debian fakesuite main contrib",
                   "deb http://cache.example:3142/debian fakesuite-updates main",
                   "deb http://cache.example:3142/debian-security fakesuite-security main"]
STANDIN_PROXIES = ['--aptopt=Acquire::http::Proxy "http://proxy.example:3128/"',
                   '--aptopt=Acquire::https::Proxy::vendor.example "DIRECT"']
# This machine's release as its apt sources name it.
RELEASE = _os_release().get("VERSION_CODENAME") or "bookworm"


def install_standins(folder):
    """The stand-in mmdebstrap and apt commands in `folder`, for PATH."""
    write(os.path.join(folder, "mmdebstrap"), STANDIN, 0o755)
    write(os.path.join(folder, "apt-get"), STANDIN_APT_GET, 0o755)
    write(os.path.join(folder, "apt-config"), STANDIN_APT_CONFIG, 0o755)


# A stand-in mmdebstrap: STANDIN_MODE says what it does; each call's arguments are
# appended to STANDIN_LOG, and "hang", "stubborn" and "escaping" write their and their
# children's process ids to STANDIN_PIDS ("escaping" starts one in a session of its own).
STANDIN = r'''#!/usr/bin/env python3
import hashlib, io, json, os, signal, subprocess, sys, tarfile, time
mode = os.environ.get("STANDIN_MODE", "ok")
with open(os.environ["STANDIN_LOG"], "a") as log:
    log.write(json.dumps(sys.argv[1:]) + "\n")
print("I: running apt-get update...", file=sys.stderr, flush=True)
if mode in ("hang", "stubborn", "escaping"):
    if mode == "stubborn":
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
    # What mmdebstrap keeps in its temporary folder while it works.
    open(os.path.join(os.environ["TMPDIR"], "mmdebstrap.work"), "w").close()
    children = [subprocess.Popen(["sleep", "1000"])]
    if mode == "escaping":
        children.append(subprocess.Popen(["sleep", "1000"], start_new_session=True))
    with open(os.environ["STANDIN_PIDS"] + ".partial", "w") as pids:
        pids.write(" ".join(str(pid) for pid in [os.getpid()] + [c.pid for c in children]) + "\n")
    os.rename(os.environ["STANDIN_PIDS"] + ".partial", os.environ["STANDIN_PIDS"])
    while True:
        time.sleep(1000)
archive = tarfile.open(fileobj=sys.stdout.buffer, mode="w|")
def add(name, kind=tarfile.REGTYPE, data=b"", mode=0o644, link=""):
    info = tarfile.TarInfo(name)
    info.type, info.mode, info.size, info.linkname = kind, mode, len(data), link
    info.mtime = 1700000000
    if kind == tarfile.CHRTYPE:
        info.devmajor, info.devminor = 1, 3
    archive.addfile(info, io.BytesIO(data) if data else None)
add("./", tarfile.DIRTYPE, mode=0o755)
add("./usr/", tarfile.DIRTYPE, mode=0o555)
add("./usr/bin/", tarfile.DIRTYPE, mode=0o555)
add("./usr/bin/hello", data=b"#!/bin/sh\necho hello\n", mode=0o4755)
add("./usr/bin/hello-again", tarfile.LNKTYPE, mode=0o4755, link="./usr/bin/hello")
add("./bin", tarfile.SYMTYPE, link="usr/bin")
add("./usr/lib/", tarfile.DIRTYPE, mode=0o755)
library = b"\x7fELF a library" * 64
add("./usr/lib/libhello.so.1", data=library)
# What dpkg records of the packages: their versions (STANDIN_VERSIONS, "name=version ...",
# changes them) and the md5 sums of their files.
versions = dict(hello="1.0-1", libhello1="2.0-1")
versions.update(word.split("=", 1) for word in os.environ.get("STANDIN_VERSIONS", "").split())
status = "".join(f"Package: {name}\nStatus: install ok installed\nArchitecture: amd64\n"
                 f"Version: {version}\nDescription: a package\n continued\n\n"
                 for name, version in versions.items())
for folder in ("./var/", "./var/lib/", "./var/lib/dpkg/", "./var/lib/dpkg/info/"):
    add(folder, tarfile.DIRTYPE, mode=0o755)
add("./var/lib/dpkg/status", data=status.encode())
add("./var/lib/dpkg/info/hello.md5sums",
    data=b"%s  usr/bin/hello\n" % hashlib.md5(b"#!/bin/sh\necho hello\n").hexdigest().encode())
add("./var/lib/dpkg/info/libhello1:amd64.md5sums",
    data=b"%s  usr/lib/libhello.so.1\n" % hashlib.md5(library).hexdigest().encode())
add("./dev/", tarfile.DIRTYPE, mode=0o755)
add("./dev/null", tarfile.CHRTYPE, mode=0o666)
if mode == "unsafe":
    # A link out of the root, and a file through it.
    add("./outside", tarfile.SYMTYPE, link=os.environ["STANDIN_OUTSIDE"])
    add("./outside/escaped", data=b"through a link\n")
if mode == "big":
    # More than the small disk of a test holds.
    add("./usr/bin/big", data=b"x" * (4 << 20))
if mode == "fail":
    sys.stdout.buffer.write(b"half a header")
    print("E: apt-get update failed: Could not resolve 'archive.invalid'", file=sys.stderr)
    print("E: mmdebstrap failed to run", file=sys.stderr)
    sys.exit(1)
archive.close()
print("I: done", file=sys.stderr)
'''


def write(path, text, mode=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as file:
        file.write(text)
    if mode is not None:
        os.chmod(path, mode)


def read(path):
    with open(path) as file:
        return file.read()


def processes_with(token):
    """Process ids whose command line holds `token`."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as file:
                    if token.encode() in file.read():
                        found.append(int(entry))
            except OSError:
                pass
    return found


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as file:
            return file.read().split(") ")[1][0] != "Z"
    except OSError:
        return False


def gone_soon(pids, seconds=5):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and any(alive(pid) for pid in pids):
        time.sleep(0.05)
    return not any(alive(pid) for pid in pids)


class Scratch(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work, True)


class Description(Scratch):
    def test_parsed(self):
        description = platforms.parse(DESCRIPTION, "fixture")
        self.assertEqual([(p.name, p.suite) for p in description.platforms],
                         [("fake-1", "fakesuite"), ("fake-2", "othersuite")])
        one, two = description.platforms
        self.assertEqual(description.packages(one), ("pkg-a", "pkg-b", "pkg-c", "fonts-common", "fonts-one"))
        self.assertEqual(description.fonts(two), ("fonts-common", "fonts-two", "pkg-b"))
        self.assertEqual(description.root_packages(two),
                         ("fonts-common", "fonts-two", "pkg-a", "pkg-b", "pkg-c", "pkg-t"))
        self.assertEqual(description.listed("root-tools", two), ("pkg-r",))
        self.assertEqual(description.test_platforms(), [two])

    def test_refused_with_the_line(self):
        cases = [
            # a line replacing the first platform line, words in the error
            ("platform fake-1", "fixture:1: a platform line is 'platform NAME SUITE'"),
            ("platform Fake fakesuite", "fixture:1: 'Fake' is no platform name"),
            ("platform fake-2 othersuite", "fixture:2: platform fake-2 is described twice"),
            ("platform fake-1 $(reboot)", "fixture:1: '$(reboot)' is no Debian suite"),
            ("packages pkg;rm", "fixture:1: 'pkg;rm' is no Debian package name"),
            ("packages", "fixture:1: 'packages' names no package"),
            # Roots come from the machine's sources: the description names no archive.
            ("archive http://archive.invalid/debian", "fixture:1: 'archive' is not described here: "
                                                      "roots come from this machine's apt sources"),
            ("security http://archive.invalid/debian-security", "fixture:1: 'security' is not"),
            ("mirror http://x", "fixture:1: unknown keyword 'mirror'"),
            ("packages fake-3: pkg-x", "fixture:1: no platform fake-3 is described (known: fake-2)"),
            ("fonts fake-1:", "fixture:1: 'fonts' names no package"),
            ("test-platforms fake-9", "fixture:1: no platform fake-9 is described"),
            ("platform fake-\x1b[2J fakesuite", "'fake-\\x1b[2J' is no platform name"),
        ]
        for line, expected in cases:
            text = DESCRIPTION.replace("platform fake-1 fakesuite", line, 1)
            with self.subTest(line=line), self.assertRaises(platforms.PlatformError) as caught:
                platforms.parse(text, "fixture")
            self.assertIn(expected, str(caught.exception))
            self.assertNotIn("\n", str(caught.exception))

    def test_incomplete_description(self):
        for dropped, expected in [("platform", "describes no platform"),
                                  ("packages", "lists no packages for fake-1")]:
            text = "".join(line + "\n" for line in DESCRIPTION.splitlines()
                           if not line.startswith(dropped + " "))
            with self.subTest(dropped=dropped), self.assertRaises(platforms.PlatformError) as caught:
                platforms.parse(text, "fixture")
            self.assertIn(expected, str(caught.exception))

    def test_unknown_platform_names_the_known_ones(self):
        with self.assertRaises(platforms.PlatformError) as caught:
            platforms.parse(DESCRIPTION, "fixture").find("debian-99")
        self.assertEqual(str(caught.exception), "unknown platform 'debian-99' (known: fake-1, fake-2)")

    def test_a_machine_takes_its_platforms_packages_or_the_first(self):
        description = platforms.parse(DESCRIPTION, "fixture")
        for text, expected in [("ID=fake\nVERSION_ID=2\n", "fonts-two"), ("ID=fake\nVERSION_ID=1\n", "fonts-one"),
                               ("ID=ubuntu\nVERSION_ID=24.04\n", "fonts-one")]:
            write(os.path.join(self.work, "os-release"), text)
            with self.subTest(text=text):
                here = description.here(os.path.join(self.work, "os-release"))
                self.assertIn(expected, description.fonts(here))

    def test_the_host_from_os_release(self):
        description = platforms.parse(DESCRIPTION.replace("fake-2", "debian-13"), "fixture")
        cases = [
            ('ID=debian\nVERSION_ID="13"\nVERSION_CODENAME=trixie\n', "debian-13"),
            ("ID=debian\nVERSION_ID=12\n", None),  # a release not described
            ('ID=debian\nPRETTY_NAME="Debian GNU/Linux forky/sid"\n', None),  # testing has no version
            ("ID='ubuntu'\nVERSION_ID='24.04'\n", None),
            ("garbage\n=\nID=\"unclosed\n", None),
        ]
        for text, expected in cases:
            write(os.path.join(self.work, "os-release"), text)
            with self.subTest(text=text):
                host = description.host(os.path.join(self.work, "os-release"))
                self.assertEqual(host and host.name, expected)
        self.assertIsNone(description.host(os.path.join(self.work, "missing")))

    def test_the_tree_describes_this_machine(self):
        """The tree's own description holds, and this Debian 12 or 13 machine is one of it."""
        description = platforms.load()
        self.assertIn("debian-12", description.names())
        self.assertIn("debian-13", description.names())
        if platforms.host_name() in ("debian-12", "debian-13"):
            self.assertEqual(description.host().name, platforms.host_name())


class Archives(Scratch):
    """Where roots come from: this machine's apt sources and proxies, or an archive named."""

    def test_the_machines_sources_for_another_release(self):
        targets = textwrap.dedent("""\
            deb http://cache.example:3142/debian/ bookworm main
            deb http://cache.example:3142/debian/ bookworm non-free-firmware
            deb-src http://cache.example:3142/debian/ bookworm main
            deb http://cache.example:3142/debian/ bookworm-updates main
            deb http://cache.example:3142/debian-security/ bookworm-security main
            deb http://cache.example:3142/debian/ bookworm-backports main
            deb https://vendor.example/apt cloud-sdk-bookworm main
            deb https://vendor.example/apt nodistro main
            deb http://cache.example:3142/debian/ stable main
            deb file:/srv/mirror bookworm main
            garbage
            """)
        self.assertEqual(platforms.machine_sources(targets, "bookworm", "trixie"), (
            "deb http://cache.example:3142/debian trixie main non-free-firmware",
            "deb http://cache.example:3142/debian trixie-updates main",
            "deb http://cache.example:3142/debian-security trixie-security main",
            "deb http://cache.example:3142/debian trixie-backports main"))
        self.assertEqual(platforms.machine_sources(targets, "trixie", "forky"), ())

    def test_where_a_root_comes_from(self):
        standins = os.path.join(self.work, "bin")
        install_standins(standins)
        saved = os.environ.copy()
        self.addCleanup(os.environ.update, saved)
        self.addCleanup(os.environ.clear)
        os.environ.update(PATH=standins + ":" + os.environ["PATH"])
        os_release = os.path.join(self.work, "os-release")
        debian = f"ID=debian\nVERSION_ID=12\nVERSION_CODENAME={RELEASE}\n"
        ubuntu = 'ID=ubuntu\nID_LIKE=debian\nPRETTY_NAME="Ubuntu 24.04 LTS"\nVERSION_CODENAME=noble\n'
        named = {"PROBES_ARCHIVE": "http://mirror.invalid/debian/"}
        cases = [
            # os-release, environment, the sources or the refusal's words
            (debian, {}, STANDIN_SOURCES),
            (debian, named, ["deb http://mirror.invalid/debian fakesuite main",
                             "deb http://mirror.invalid/debian fakesuite-updates main"]),
            (debian, dict(named, PROBES_SECURITY_ARCHIVE="https://security.invalid/x"),
             ["deb http://mirror.invalid/debian fakesuite main",
              "deb http://mirror.invalid/debian fakesuite-updates main",
              "deb https://security.invalid/x fakesuite-security main"]),
            (ubuntu, named, ["deb http://mirror.invalid/debian fakesuite main",
                             "deb http://mirror.invalid/debian fakesuite-updates main"]),
            (ubuntu, {}, "this machine's apt sources are no Debian release's (Ubuntu 24.04 LTS): "
                         "name a Debian archive with --archive URL or PROBES_ARCHIVE"),
            (debian.replace(RELEASE, "forky"), {},
             "this machine's apt sources name no suite of its release (forky)"),
            (debian, {"PROBES_ARCHIVE": "ftp://mirror.invalid/debian"},
             "PROBES_ARCHIVE is no http:// or https:// address: 'ftp://mirror.invalid/debian'"),
            (debian, {"PROBES_SECURITY_ARCHIVE": "http://security.invalid"},
             "PROBES_SECURITY_ARCHIVE is set without PROBES_ARCHIVE"),
        ]
        platform = platforms.Platform("fake-1", "fakesuite")
        os.environ["STANDIN_RELEASE"] = RELEASE
        for text, env, expected in cases:
            write(os_release, text)
            with self.subTest(os_release=text, env=env):
                if isinstance(expected, str):
                    with self.assertRaises(platforms.Unavailable) as caught:
                        platforms.archive_for(platform, env, os_release)
                    self.assertIn(expected, str(caught.exception))
                else:
                    archive = platforms.archive_for(platform, env, os_release)
                    self.assertEqual(list(archive.sources), expected)
                    self.assertEqual(["--aptopt=" + option for option in archive.apt_options],
                                     STANDIN_PROXIES)


class Versions(Scratch):
    def test_what_the_suite_runs_with(self):
        """The named packages and all they depend on, as dpkg installed them: through
        alternatives, virtual packages and architecture qualifiers; build tools left out."""
        write(os.path.join(self.work, "var", "lib", "dpkg", "status"), textwrap.dedent("""\
            Package: libtoolkit-dev
            Status: install ok installed
            Section: libdevel
            Version: 3.2-1
            Depends: libtoolkit1 (= 3.2-1), libc-dev | libc6-dev

            Package: libtoolkit1
            Status: install ok installed
            Section: libs
            Version: 3.2-1
            Depends: libdraw0 (>= 1.0) | libdraw-legacy, font-provider, python3:any
            Description: a toolkit
             Depends: not-a-field

            Package: libdraw0
            Status: install ok installed
            Version: 1.4-2+deb13u1
            Pre-Depends: libc6

            Package: libc6
            Status: install ok installed
            Version: 2.41-12

            Package: libc6-dev
            Status: install ok installed
            Section: libdevel
            Version: 2.41-12
            Depends: kernel-headers

            Package: kernel-headers
            Status: install ok installed
            Section: devel
            Version: 6.12.1-1

            Package: fonts-some
            Status: install ok installed
            Version: 2.1-1
            Provides: font-provider

            Package: python3
            Status: install ok installed
            Architecture: amd64
            Version: 3.13.5-1

            Package: removed-one
            Status: deinstall ok config-files
            Version: 1.0-1

            Package: unrelated
            Status: install ok installed
            Version: 9-1
            """))
        self.assertEqual(platforms.used_versions(["libtoolkit-dev", "not-installed"], self.work), {
            "fonts-some": "2.1-1", "libc6": "2.41-12", "libdraw0": "1.4-2+deb13u1",
            "libtoolkit1": "3.2-1", "python3": "3.13.5-1"})
        self.assertEqual(platforms.used_versions(["libc6"], os.path.join(self.work, "none")), {})


class Setup(Scratch):
    def test_probes_setup_installs_the_described_packages(self):
        """./probes setup, as an ordinary user on a machine without any of them, asks for
        exactly the packages the runner reads from the description for this machine: the
        tree's own, and one that does not describe this machine (the first platform's)."""
        standins = os.path.join(self.work, "bin")
        write(os.path.join(standins, "dpkg-query"), "#!/bin/sh\nexit 1\n", 0o755)
        write(os.path.join(standins, "id"), "#!/bin/sh\necho 1000\n", 0o755)
        fixture = os.path.join(self.work, "tree")
        write(os.path.join(fixture, "platforms.txt"), DESCRIPTION)
        shutil.copy(PROBES, fixture)
        for tree in (ROOT, fixture):
            with self.subTest(tree=tree):
                done = subprocess.run([os.path.join(tree, "probes"), "setup"], stdin=subprocess.DEVNULL,
                                      capture_output=True, text=True, timeout=60,
                                      env=dict(os.environ, PATH=standins + ":" + os.environ["PATH"]))
                self.assertEqual(done.returncode, 1, done.stderr)
                install = done.stderr.splitlines()[-1].split()
                self.assertEqual(install[:5], ["sudo", "apt-get", "install", "-y", "--no-install-recommends"])
                description = platforms.load(os.path.join(tree, "platforms.txt"))
                self.assertEqual(install[5:], list(description.packages(description.here())))
        self.assertEqual(install[5:], ["pkg-a", "pkg-b", "pkg-c", "fonts-common", "fonts-one"])


class NamespaceCheck(Scratch):
    def folders(self, settings, subuid, subgid):
        proc_sys = os.path.join(self.work, "sys")
        etc = os.path.join(self.work, "etc")
        shutil.rmtree(proc_sys, True)
        for setting, value in settings.items():
            write(os.path.join(proc_sys, setting), value + "\n")
        write(os.path.join(etc, "subuid"), subuid)
        write(os.path.join(etc, "subgid"), subgid)
        return proc_sys, etc

    def test_what_an_ordinary_user_is_told(self):
        allowed = {"kernel/unprivileged_userns_clone": "1", "user/max_user_namespaces": "63000",
                   "kernel/apparmor_restrict_unprivileged_userns": "0"}
        ranges = "alice:100000:65536\n"
        cases = [
            # settings changed, subuid, subgid, euid, missing programs, expected phrases
            ({}, ranges, ranges, 1000, (), []),
            ({}, "1000:100000:65536\n", ranges, 1000, (), []),  # the uid names the range
            ({"kernel/unprivileged_userns_clone": "0"}, ranges, ranges, 1000, (),
             ["user namespaces are not allowed for ordinary users: kernel.unprivileged_userns_clone "
              "is 0 (as root: sysctl -w kernel.unprivileged_userns_clone=1)"]),
            ({"user/max_user_namespaces": "0"}, ranges, ranges, 1000, (),
             ["user.max_user_namespaces is 0"]),
            ({"kernel/apparmor_restrict_unprivileged_userns": "1"}, ranges, ranges, 1000, (),
             ["AppArmor restricts them"]),
            ({}, "", ranges, 1000, (),
             ["etc/subuid gives alice no range of 65536 subordinate user ids (as root: usermod "
              "--add-subuids 100000-165535 --add-subgids 100000-165535 alice)"]),
            ({}, ranges, "alice:100000:1000\nbob:200000:65536\n", 1000, (),
             ["etc/subgid gives alice no range of 65536 subordinate group ids"]),
            ({}, ranges, ranges, 1000, ("mmdebstrap", "newgidmap"),
             ["missing programs; install them with: apt-get install mmdebstrap uidmap"]),
            # Root needs neither namespaces of its own making nor subordinate ids.
            ({"user/max_user_namespaces": "0"}, "", "", 0, ("newuidmap",), []),
        ]
        for changed, subuid, subgid, euid, missing, expected in cases:
            proc_sys, etc = self.folders(dict(allowed, **changed), subuid, subgid)
            with self.subTest(changed=changed, subuid=subuid, subgid=subgid, euid=euid, missing=missing):
                problems = platforms.missing_here(
                    True, euid, "alice", which=lambda program: None if program in missing else program,
                    proc_sys=proc_sys, etc=etc)
                self.assertEqual(len(problems), len(expected), problems)
                for problem, phrase in zip(problems, expected):
                    self.assertIn(phrase, problem)

    def test_running_needs_no_subordinate_ids(self):
        proc_sys, etc = self.folders({"user/max_user_namespaces": "63000"}, "", "")
        self.assertEqual(platforms.missing_here(False, 1000, "alice", which=lambda program: program,
                                                proc_sys=proc_sys, etc=etc), [])


def can_make_roots():
    """Whether this user may make roots here (the stand-in does the work)."""
    return not platforms.missing_here(True, which=lambda program: program) \
        and platforms.sandbox_problem() is None


@unittest.skipUnless(can_make_roots(), "this user cannot make roots here")
class Making(Scratch):
    """prepare() with a stand-in mmdebstrap on PATH."""

    def setUp(self):
        super().setUp()
        self.cache = os.path.join(self.work, "cache")
        self.temporary = os.path.join(self.work, "tmp")  # where makes put their own folder
        os.makedirs(self.temporary)
        self.log = os.path.join(self.work, "calls")
        standins = os.path.join(self.work, "bin")
        install_standins(standins)
        saved = dict(os.environ)
        self.addCleanup(os.environ.update, saved)
        self.addCleanup(os.environ.clear)
        for variable in (platforms.ARCHIVE_VARIABLE, platforms.SECURITY_VARIABLE):
            os.environ.pop(variable, None)
        os.environ.update(PATH=standins + ":" + os.environ["PATH"], STANDIN_LOG=self.log,
                          TMPDIR=self.temporary, STANDIN_MODE="ok", STANDIN_RELEASE=RELEASE)
        tempfile.tempdir = None  # TMPDIR is read again
        self.addCleanup(setattr, tempfile, "tempdir", None)
        self.description = platforms.parse(DESCRIPTION, "fixture")
        self.platform = self.description.find("fake-1")
        self.messages = []

    def prepare(self, description=None, refresh=False):
        root = platforms.prepare(description or self.description, self.platform, refresh,
                                 cache=self.cache, say=self.messages.append)
        root.close()
        return root

    def calls(self):
        if not os.path.exists(self.log):
            return []
        return [json.loads(line) for line in read(self.log).splitlines()]

    def assertNothingLeft(self):
        left = [entry for entry in os.listdir(self.cache) if entry.startswith(".")] \
            if os.path.isdir(self.cache) else []
        self.assertEqual(left, [])
        self.assertEqual(os.listdir(self.temporary), [])

    def test_made_once_then_reused(self):
        root = self.prepare()
        files = root.files
        self.assertEqual(os.readlink(os.path.join(files, "bin")), "usr/bin")
        hello = os.stat(os.path.join(files, "usr", "bin", "hello"))
        self.assertEqual(hello.st_mode & 0o7777, 0o755, "no set-id programs in the cache")
        self.assertEqual(hello.st_nlink, 2)
        self.assertFalse(os.path.lexists(os.path.join(files, "dev", "null")))
        # Folders keep their times though entries were made in them after (fontconfig's
        # caches hold only for font folders with the times they were made with).
        for folder in ("", "usr", "usr/bin", "usr/lib"):
            self.assertEqual(os.stat(os.path.join(files, folder)).st_mtime, 1700000000, folder)
        (call,) = self.calls()
        self.assertIn("--mode=unshare", call)
        self.assertIn("--include=fonts-common,fonts-one,pkg-a,pkg-b,pkg-c,pkg-t", call)
        # This machine's sources, renamed, through its proxies.
        self.assertEqual(call[-5:], ["fakesuite", "-", *STANDIN_SOURCES])
        self.assertEqual([word for word in call if word.startswith("--aptopt=")], STANDIN_PROXIES)
        record = read(os.path.join(self.cache, "fake-1", "made.txt"))
        self.assertIn("".join(f"source {source}\n" for source in STANDIN_SOURCES), record)
        self.assertIn("packages fonts-common fonts-one pkg-a pkg-b pkg-c pkg-t\n", record)
        self.assertNothingLeft()
        self.assertIn("the fake-1 root is not made yet: making it from this machine's apt sources: "
                      "http://cache.example:3142/debian, http://cache.example:3142/debian-security "
                      "(fakesuite)", self.messages[0])

        self.prepare()
        self.assertEqual(len(self.calls()), 1, "a current root is reused")
        self.prepare(refresh=True)
        self.assertEqual(len(self.calls()), 2, "refreshed")
        self.assertIn("is made afresh, as asked", [m for m in self.messages if "making it" in m][-1])
        self.assertNothingLeft()
        # The root and its cache can be removed by their owner again.
        shutil.rmtree(self.cache)

    def test_a_root_made_for_other_packages_or_archives_is_made_again(self):
        self.prepare()
        cases = [
            (DESCRIPTION + "packages pkg-new\n", "was made with other packages (now also pkg-new)"),
            (DESCRIPTION.replace("packages pkg-c\n", ""), "no longer pkg-c"),
            # Kept whatever the machine's sources say now, unless an archive is named.
            (DESCRIPTION, "was made from other archives (deb http://cache.example:3142/debian"),
        ]
        for text, reason in cases:
            if "archives" in reason:
                os.environ["PROBES_ARCHIVE"] = "http://mirror.invalid/debian"
            with self.subTest(reason=reason):
                calls = len(self.calls())
                description = platforms.parse(text, "fixture")
                archive = platforms.archive_for(self.platform) if platforms.archive_named() else None
                self.assertIn(reason, platforms.stale_reason(
                    os.path.join(self.cache, "fake-1"), description, self.platform, archive))
                self.prepare(description)
                self.assertEqual(len(self.calls()), calls + 1)
                self.assertIn(reason, [m for m in self.messages if "making it" in m][-1])
                self.assertNothingLeft()
        self.assertIn("deb http://mirror.invalid/debian fakesuite main", self.calls()[-1])
        del os.environ["PROBES_ARCHIVE"]
        calls = len(self.calls())
        self.prepare()
        self.assertEqual(len(self.calls()), calls, "the root made from the named archive is kept")
        record = os.path.join(self.cache, "fake-1", "made.txt")
        write(record, read(record).replace("maker 2\n", ""))
        self.assertIn("was made by an older runner", platforms.stale_reason(
            os.path.join(self.cache, "fake-1"), self.description, self.platform))
        os.remove(record)
        self.assertEqual(platforms.stale_reason(os.path.join(self.cache, "fake-1"), self.description,
                                                self.platform),
                         "has no record of what it was made from")

    def test_a_damaged_root_is_made_again_saying_why(self):
        hello = os.path.join("usr", "bin", "hello")
        library = os.path.join("usr", "lib", "libhello.so.1")

        def rewrite(path, data):
            with open(path, "r+b") as file:
                file.write(data)
        cases = [
            # what befalls the root, why it is made again (None: it is kept)
            (lambda files: os.truncate(os.path.join(files, library), 4),
             "is damaged: usr/lib/libhello.so.1 of libhello1 is not what dpkg installed"),
            (lambda files: rewrite(os.path.join(files, hello), b"#!/bin/sh\necho HELLO\n"),  # same size
             "is damaged: usr/bin/hello of hello is not what dpkg installed"),
            (lambda files: os.remove(os.path.join(files, hello)), "is damaged: usr/bin/hello of hello is missing"),
            (lambda files: os.utime(os.path.join(files, hello), (0, 0)), None),  # touched, same bytes
            (lambda files: shutil.rmtree(os.path.join(files, "var", "lib", "dpkg", "info")),
             "has no record of its packages (dpkg's)"),
        ]
        folder = os.path.join(self.cache, "fake-1")
        for damage, reason in cases:
            root = self.prepare()
            with self.subTest(reason=reason):
                damage(root.files)
                calls = len(self.calls())
                self.assertEqual(platforms.stale_reason(folder, self.description, self.platform), reason)
                (line,) = [line for line in platforms.listing(self.description, self.cache).splitlines()
                           if line.startswith("fake-1 ")]
                self.assertIn("root made" if reason is None else f"root {reason}", line)
                self.prepare()
                self.assertEqual(len(self.calls()), calls + (reason is not None))
                if reason:
                    self.assertIn(f"the fake-1 root {reason}: making it", [m for m in self.messages if "making it" in m][-1])
                self.assertIsNone(platforms.stale_reason(folder, self.description, self.platform))

    def test_a_failed_make_keeps_nothing(self):
        before = self.prepare()  # a root made before stays when making it afresh fails
        cases = [("fail", "mmdebstrap failed (status 1): apt-get update failed: Could not resolve "
                          "'archive.invalid'"),
                 ("unsafe", "mmdebstrap's output holds a path outside the root: './outside/escaped'")]
        outside = os.path.join(self.work, "outside")
        os.makedirs(outside)
        os.environ["STANDIN_OUTSIDE"] = outside
        for mode, expected in cases:
            os.environ["STANDIN_MODE"] = mode
            with self.subTest(mode=mode), self.assertRaises(platforms.MakeFailed) as caught:
                self.prepare(refresh=True)
            self.assertEqual(str(caught.exception), "cannot make the fake-1 root: " + expected)
            self.assertNothingLeft()
            self.assertEqual(os.listdir(outside), [])
            self.assertTrue(os.path.isfile(os.path.join(before.files, "usr", "bin", "hello")))

    def test_leftovers_of_a_killed_make_are_removed(self):
        # What a make killed outright (SIGKILL, power cut) leaves behind.
        leftover = os.path.join(self.cache, ".making-fake-1-999999")
        its_temporary = os.path.join(self.temporary, "nerix-probes-fake-1-abc")
        write(os.path.join(leftover, "root", "usr", "x"), "half")
        write(os.path.join(its_temporary, "mmdebstrap.xyz", "y"), "half")
        write(os.path.join(leftover, "tmpdir"), its_temporary + "\n")
        other = os.path.join(self.cache, ".making-fake-1-2-999999")  # another platform's
        write(os.path.join(other, "x"), "")
        self.prepare()
        self.assertFalse(os.path.exists(leftover))
        self.assertFalse(os.path.exists(its_temporary))
        self.assertTrue(os.path.exists(other))
        self.assertIn(f"removed what an interrupted make left: {leftover}", self.messages)


class FakeTree(Scratch):
    """A copy of the tree describing the fixture's platforms, with a stand-in mmdebstrap."""

    def setUp(self):
        super().setUp()
        self.tree = os.path.join(self.work, "tree")
        os.makedirs(self.tree)
        shutil.copy(PROBES, self.tree)
        shutil.copytree(os.path.join(ROOT, "tools"), os.path.join(self.tree, "tools"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        shutil.copy(os.path.join(ROOT, "catalog.txt"), self.tree)
        write(os.path.join(self.tree, "platforms.txt"), DESCRIPTION)
        standins = os.path.join(self.work, "bin")
        install_standins(standins)
        self.cache = os.path.join(self.work, "cache")
        self.temporary = os.path.join(self.work, "tmp")
        os.makedirs(self.temporary)
        self.pids = os.path.join(self.work, "pids")
        self.env = dict(os.environ, PATH=standins + ":" + os.environ["PATH"], XDG_CACHE_HOME=self.cache,
                        TMPDIR=self.temporary, STANDIN_LOG=os.path.join(self.work, "calls"),
                        STANDIN_PIDS=self.pids, STANDIN_RELEASE=RELEASE)
        for variable in (platforms.ARCHIVE_VARIABLE, platforms.SECURITY_VARIABLE):
            self.env.pop(variable, None)

    # Each entry point that may make a root, as (words after ./probes, what it says first).
    ENTRY_POINTS = [
        (["platform", "fake-1"], "probes platform: "),
        (["run", "--no-build", "--headless", "--platform", "fake-1", "--out", "{work}/out"], "probes: "),
        (["approve", "--no-build", "--platform", "fake-1", "stripline_reference_table"], "probes approve: "),
        (["../tools/private-display", "--platform", "fake-1", "--", "true"], "private-display: "),
    ]

    def command(self, words):
        words = [word.format(work=self.work) for word in words]
        if words[0].startswith("../"):
            return [os.path.join(self.tree, words[0][3:])] + words[1:]
        return [os.path.join(self.tree, "probes")] + words


@unittest.skipUnless(can_make_roots(), "this user cannot make roots here")
class InterruptedMake(FakeTree):
    """Every entry point that makes a root, stopped while the stand-in works."""

    def test_stopped_by_a_signal(self):
        cases = [("hang", signal.SIGINT, self.ENTRY_POINTS[0]), ("hang", signal.SIGTERM, self.ENTRY_POINTS[0]),
                 ("hang", signal.SIGHUP, self.ENTRY_POINTS[0]),
                 ("stubborn", signal.SIGTERM, self.ENTRY_POINTS[0])]  # killed once its grace is over
        cases += [("hang", signal.SIGINT, entry) for entry in self.ENTRY_POINTS[1:]]
        for mode, number, (words, prefix) in cases:
            with self.subTest(mode=mode, signal=number.name, command=words[0]):
                if os.path.exists(self.pids):
                    os.remove(self.pids)
                make = subprocess.Popen(self.command(words),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True,
                                        env=dict(self.env, STANDIN_MODE=mode))
                self.addCleanup(make.kill)
                deadline = time.monotonic() + 30
                while not os.path.exists(self.pids) and time.monotonic() < deadline:
                    time.sleep(0.05)
                standin_pids = [int(word) for word in read(self.pids).split()]
                make.send_signal(number)
                out, err = make.communicate(timeout=platforms.STOP_GRACE + 30)
                self.assertEqual(make.returncode, 128 + number, err)
                self.assertEqual(err.splitlines()[-1], f"{prefix}interrupted by {number.name} "
                                 "while making the fake-1 root; nothing of it was kept")
                self.assertEqual(out, "")
                self.assertTrue(gone_soon(standin_pids), "mmdebstrap's process group is stopped")
                self.assertEqual(sorted(os.listdir(self.cache + "/nerix-probes/platforms")), ["fake-1.lock"])
                self.assertEqual(os.listdir(self.temporary), [])
                self.assertFalse(os.path.exists(os.path.join(self.work, "out")))


@unittest.skipUnless(can_make_roots(), "this user cannot make roots here")
class KilledMake(FakeTree):
    def test_a_killed_run_leaves_no_make_behind(self):
        """SIGKILL gives the run no chance to stop mmdebstrap: it must end all the same,
        the processes it started in other sessions too, with what it was making."""
        for mode in ("hang", "escaping"):
            with self.subTest(mode=mode):
                if os.path.exists(self.pids):
                    os.remove(self.pids)
                make = subprocess.Popen(self.command(["platform", "fake-1"]), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        env=dict(self.env, STANDIN_MODE=mode))
                self.addCleanup(make.kill)
                deadline = time.monotonic() + 30
                while not os.path.exists(self.pids) and time.monotonic() < deadline:
                    time.sleep(0.05)
                standin_pids = [int(word) for word in read(self.pids).split()]
                self.addCleanup(lambda pids=standin_pids: [os.kill(pid, signal.SIGKILL) for pid in pids if alive(pid)])
                make.kill()
                make.wait()
                self.assertTrue(gone_soon(standin_pids, platforms.STOP_GRACE + 10),
                                [pid for pid in standin_pids if alive(pid)])
                platforms_folder = os.path.join(self.cache, "nerix-probes", "platforms")
                deadline = time.monotonic() + 10
                while time.monotonic() < deadline and (os.listdir(self.temporary)
                                                       or os.listdir(platforms_folder) != ["fake-1.lock"]):
                    time.sleep(0.1)
                self.assertEqual(os.listdir(platforms_folder), ["fake-1.lock"])
                self.assertEqual(os.listdir(self.temporary), [])


class EntryPoints(FakeTree):
    def test_unknown_platform_refused_before_anything(self):
        matrix = os.path.join(self.work, "desktops.txt")
        write(matrix, "here\nthere --platform debian-99 --theme Adwaita:dark\n")
        known = "unknown platform 'debian-99' (known: fake-1, fake-2)"
        cases = [(["platform", "debian-99", "--", "true"], f"probes platform: {known}"),
                 (["run", "--headless", "--platform", "debian-99", "--out", "{work}/out"], f"probes: {known}"),
                 (["run", "--headless", "--matrix", matrix, "--out", "{work}/out"],
                  f"probes: {matrix}:2: there: {known}"),
                 (["approve", "--platform", "debian-99"], f"probes approve: {known}"),
                 (["../tools/private-display", "--platform", "debian-99", "--", "true"],
                  f"private-display: {known}")]
        for words, said in cases:
            with self.subTest(command=words):
                done = subprocess.run(self.command(words), stdin=subprocess.DEVNULL, capture_output=True,
                                      text=True, env=self.env, timeout=60)
                self.assertEqual((done.returncode, done.stderr), (2, said + "\n"))
                self.assertFalse(os.path.exists(self.cache))
                self.assertFalse(os.path.exists(os.path.join(self.work, "calls")))
                self.assertFalse(os.path.exists(os.path.join(self.work, "out")))

    @unittest.skipUnless(can_make_roots(), "this user cannot make roots here")
    def test_an_archive_named_on_the_command_line(self):
        done = subprocess.run(self.command(["platform", "fake-1", "--archive", "http://mirror.invalid/d",
                                            "--security-archive", "http://security.invalid/s"]),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              env=dict(self.env, STANDIN_MODE="ok"), timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        (call,) = [json.loads(line) for line in read(os.path.join(self.work, "calls")).splitlines()]
        self.assertEqual(call[-3:], ["deb http://mirror.invalid/d fakesuite main",
                                     "deb http://mirror.invalid/d fakesuite-updates main",
                                     "deb http://security.invalid/s fakesuite-security main"])
        for words, said in [(["--security-archive", "http://s.invalid"], "--security-archive goes with --archive"),
                            (["--archive", "mirror.invalid"], "--archive needs an http:// or https:// address")]:
            with self.subTest(words=words):
                done = subprocess.run(self.command(["platform", "fake-1", *words]), stdin=subprocess.DEVNULL,
                                      capture_output=True, text=True, env=self.env, timeout=60)
                self.assertEqual(done.returncode, 2)
                self.assertIn(f"probes platform: {said}", done.stderr)

    @unittest.skipUnless(can_make_roots(), "this user cannot make roots here")
    def test_a_make_that_fails_ends_every_entry_point_keeping_nothing(self):
        """An archive out of reach, and a disk that fills while the root is unpacked."""
        disk = os.path.join(self.cache, "nerix-probes", "platforms")
        os.makedirs(disk)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", disk],
                                 capture_output=True, text=True)
        if mounted.returncode == 0:
            self.addCleanup(subprocess.run, ["umount", "-l", disk])
        cases = [("fail", "mmdebstrap failed (status 1): apt-get update failed: Could not resolve "
                          "'archive.invalid'")]
        if mounted.returncode == 0:  # only root may mount a small disk
            cases.append(("big", f"cannot write in {disk}: No space left on device"))
        for mode, reason in cases:
            for words, prefix in self.ENTRY_POINTS:
                with self.subTest(mode=mode, command=words[0]):
                    done = subprocess.run(self.command(words), stdin=subprocess.DEVNULL, capture_output=True,
                                          text=True, env=dict(self.env, STANDIN_MODE=mode), timeout=120)
                    self.assertEqual(done.returncode, 1, done.stderr)
                    self.assertIn(f"{prefix}cannot make the fake-1 root: {reason}", done.stderr.splitlines()[-1])
                    self.assertEqual(os.listdir(disk), ["fake-1.lock"])
                    self.assertEqual(os.listdir(self.temporary), [])
                    self.assertFalse(os.path.exists(os.path.join(self.work, "out")))


@unittest.skipIf(platforms.sandbox_problem(), "bwrap cannot make a sandbox here")
class Sandbox(Scratch):
    """run_inside with this machine's own file system as the root's."""

    def setUp(self):
        super().setUp()
        self.tree = os.path.join(self.work, "tree")
        write(os.path.join(self.tree, "probes"), "#!/bin/sh\n", 0o755)
        os.makedirs(os.path.join(self.work, "platform"))
        os.symlink("/", os.path.join(self.work, "platform", "root"))
        self.root = platforms.Root(platforms.Platform("fake-1", "fakesuite"),
                                   os.path.join(self.work, "platform"), None)
        self.token = uuid.uuid4().hex
        # Every sandbox shows the user's compiler cache of its platform: the test's own.
        self.cache = os.path.join(self.work, "cache")
        environment = mock.patch.dict(os.environ, XDG_CACHE_HOME=self.cache)
        environment.start()
        self.addCleanup(environment.stop)

    def inside(self, script, **options):
        return platforms.run_inside(self.root, ["sh", "-c", script], tree=self.tree,
                                    env=dict(os.environ, HOME=os.path.join(self.work, "home"),
                                             SECRET="outside", TZ="UTC"), **options)

    def test_what_the_command_sees(self):
        visible = os.path.join(tempfile.gettempdir(), "platforms-test-" + self.token)
        write(visible, "host's /tmp")
        self.addCleanup(os.remove, visible)
        results = os.path.join(self.work, "out")
        status = self.inside(f"""
            cd "$PROBES_BUILD_DIR" && echo built >built &&
            echo result >{results}/result &&
            ! touch {self.tree}/probes 2>/dev/null && ! touch /usr/x 2>/dev/null &&
            test ! -e {visible} && test -z "$(ls -A "$HOME")" && echo note >"$HOME/note" &&
            echo compiled >"$PROBES_COMPILER_CACHE/entry" &&
            env >{results}/env && exit 7""", results=results)
        self.assertEqual(status, 7)
        self.assertEqual(read(os.path.join(self.tree, "build-fake-1", "built")), "built\n")
        self.assertEqual(read(os.path.join(results, "result")), "result\n")
        env = dict(line.split("=", 1) for line in read(os.path.join(results, "env")).splitlines())
        self.assertEqual(env["PROBES_BUILD_DIR"], os.path.join(os.path.realpath(self.tree), "build-fake-1"))
        self.assertEqual((env["PROBES_PLATFORM"], env["TZ"], env["LANG"]), ("fake-1", "UTC", "C.UTF-8"))
        self.assertNotIn("SECRET", env)
        self.assertNotIn("DISPLAY", env)
        self.assertFalse(os.path.exists(os.path.join(self.work, "home", "note")))
        # The compiler cache: at a place of its own inside, this machine's cache of the platform.
        self.assertEqual(env["PROBES_COMPILER_CACHE"], platforms.COMPILER_CACHE_INSIDE)
        self.assertFalse(env["PROBES_COMPILER_CACHE"].startswith(env["HOME"] + "/"))
        self.assertEqual(read(os.path.join(self.cache, "nerix-probes", "ccache", "fake-1", "entry")),
                         "compiled\n")

    def test_a_compiler_cache_that_cannot_be_made_is_left_out(self):
        """A cache folder that cannot be made (here: a file where a folder goes) costs the
        command only the cache: it runs, told of none."""
        write(os.path.join(self.cache, "nerix-probes", "ccache"), "not a folder")
        results = os.path.join(self.work, "out")
        status = self.inside(f'env >{results}/env && test ! -e {platforms.COMPILER_CACHE_INSIDE}',
                             results=results)
        self.assertEqual(status, 0)
        env = dict(line.split("=", 1) for line in read(os.path.join(results, "env")).splitlines())
        self.assertNotIn("PROBES_COMPILER_CACHE", env)

    def test_a_command_killed_by_a_signal_is_said_by_its_name(self):
        cases = [("kill -BUS $$", 135, ["sh was killed by SIGBUS (status 135)"]),
                 ("kill -SEGV $$", 139, ["sh was killed by SIGSEGV (status 139)"]),
                 ("exit 3", 3, []),
                 ("exit 255", 255, [])]  # no signal's status
        for script, expected, said in cases:
            with self.subTest(script=script):
                messages = []
                status = platforms.run_in_root(self.root, ["sh", "-c", script], tree=self.tree,
                                               say=messages.append)
                self.assertEqual((status, messages), (expected, said))

    def run_stopped(self, script, number, after_kill=False):
        """Starts `script` in a sandbox from a child Python, signals that Python once the
        script has started (or kills it outright), and returns (status, seconds)."""
        started = os.path.join(self.tree, "results", "started")
        driver = textwrap.dedent(f"""
            import os, sys
            sys.path.insert(0, {os.path.join(ROOT, 'tools')!r})
            from runner.roots import platforms
            root = platforms.Root(platforms.Platform("fake-1", "s"), {self.root.folder!r}, None)
            sys.exit(platforms.run_inside(root, ["sh", "-c", {script!r}], tree={self.tree!r}))
            """)
        process = subprocess.Popen([sys.executable, "-c", driver], stdin=subprocess.DEVNULL)
        self.addCleanup(process.kill)
        deadline = time.monotonic() + 30
        while not os.path.exists(started) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertTrue(processes_with(self.token), "the command runs")
        signalled = time.monotonic()
        process.send_signal(signal.SIGKILL if after_kill else number)
        status = process.wait(platforms.STOP_GRACE + 30)
        return status, time.monotonic() - signalled

    def sleeper(self):
        """A command that sleeps with the test's token on its command line."""
        return f"python3 -c 'import time; time.sleep(1000)' {self.token}"

    def test_nothing_outlives_an_interrupt(self):
        ends = f"{self.sleeper()} & {self.sleeper()} & touch results/started; wait"
        ignores = (f"trap '' INT TERM HUP; {self.sleeper()} & touch results/started; "
                   "while :; do sleep 1; done")
        cases = [
            # script, signal, status, whether it ends before the grace is over
            (ends, signal.SIGINT, 130, True),
            (ends, signal.SIGTERM, 143, True),
            (ends, signal.SIGHUP, 129, True),
            (ignores, signal.SIGTERM, 143, False),  # killed with the sandbox once the grace is over
        ]
        for script, number, expected, at_once in cases:
            with self.subTest(script=script, signal=number.name):
                shutil.rmtree(os.path.join(self.tree, "results"), True)
                status, seconds = self.run_stopped(script, number)
                self.assertEqual(status, expected)
                self.assertEqual(seconds < platforms.STOP_GRACE, at_once, seconds)
                self.assertTrue(gone_soon(processes_with(self.token)), "nothing started inside runs")

    def test_nothing_outlives_a_killed_caller(self):
        status, _ = self.run_stopped(f"{self.sleeper()} & touch results/started; wait", None,
                                     after_kill=True)
        self.assertEqual(status, -signal.SIGKILL)
        self.assertTrue(gone_soon(processes_with(self.token)), "bwrap --die-with-parent ends the sandbox")


if __name__ == "__main__":
    main()
