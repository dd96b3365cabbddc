"""The catalogue of programs (catalog.txt at the project's root): every program
with its subsystem, kind, libraries and the arguments the runner gives it."""
import os
import re
from dataclasses import dataclass
from typing import Tuple

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CATALOG = os.path.join(ROOT, "catalog.txt")
_NAME = re.compile(r"[a-z][a-z0-9_]*")


@dataclass(frozen=True)
class Program:
    name: str
    subsystem: str
    kind: str  # "probe" (GUI, built with the kit) or "oracle" (command line)
    libraries: Tuple[str, ...]
    arguments: Tuple[str, ...]
    description: str = ""

    @property
    def gui(self):
        return self.kind == "probe"

    def executable(self, build):
        return os.path.join(build, self.subsystem, self.name)


def build_folder():
    """Where the programs are built: PROBES_BUILD_DIR, else build/ at the root."""
    return os.path.abspath(os.environ.get("PROBES_BUILD_DIR") or os.path.join(ROOT, "build"))


class CatalogError(ValueError):
    pass


def load(path=CATALOG):
    """Every program in catalogue order; a malformed line is an error naming it."""
    programs = []
    seen = set()
    with open(path, encoding="utf-8") as file:
        for number, line in enumerate(file, start=1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            line, _, description = line.partition(" -- ")
            words = line.split()
            where = f"{path}:{number}"
            if len(words) < 4:
                raise CatalogError(f"{where}: expected SUBSYSTEM PROGRAM KIND LIBRARIES")
            subsystem, name, kind, libraries = words[:4]
            if not _NAME.fullmatch(subsystem) or not _NAME.fullmatch(name):
                raise CatalogError(f"{where}: '{subsystem} {name}' are no folder and program names")
            if kind not in ("probe", "oracle"):
                raise CatalogError(f"{where}: kind '{kind}' is neither probe nor oracle")
            if name in seen:
                raise CatalogError(f"{where}: {name} is listed twice")
            seen.add(name)
            programs.append(Program(name, subsystem, kind,
                                    () if libraries == "-" else tuple(libraries.split(",")),
                                    tuple(words[4:]), " ".join(description.split())))
    return programs


def subsystems(programs=None):
    """The subsystems in the order they first appear."""
    order = []
    for program in programs if programs is not None else load():
        if program.subsystem not in order:
            order.append(program.subsystem)
    return order


def by_name(programs=None):
    return {program.name: program for program in (programs if programs is not None else load())}


if __name__ == "__main__":
    # `python3 -m runner.catalog`: "NAME SUBSYSTEM" per program, for the shell.
    for program in load():
        print(program.name, program.subsystem)
