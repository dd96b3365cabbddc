"""`python3 -m runner COMMAND ...`: the commands of ./probes that are not set-up or
build (tools/ on PYTHONPATH). See runner.cli."""
import sys

from .cli import entry

if __name__ == "__main__":
    sys.exit(entry(sys.argv[1:]))
