"""`python3 -m runner COMMAND ...`: the commands of ./probes that are not set-up
or build (tools/ on PYTHONPATH)."""
import sys

from . import catalog


def main(argv):
    command, arguments = (argv[0], argv[1:]) if argv else ("help", [])
    if command == "run":
        from .run import main as run
        return run(arguments)
    if command == "compare":
        from .compare import command as compare
        return compare(arguments)
    if command == "list":
        for program in catalog.load():
            print(f"{program.name:<28} {program.subsystem}")
        return 0
    from .run import USAGE
    if command in ("help", "-h", "--help"):
        print(USAGE)
        return 0
    print(f"probes: unknown command '{command}'\n{USAGE}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
