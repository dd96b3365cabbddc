"""`python3 -m runner COMMAND ...`: the commands of ./probes that are not set-up or
build (tools/ on PYTHONPATH). See runner.cli."""
import sys

from .running import early

if __name__ == "__main__" and sys.argv[1:2] == ["run"]:
    early.hear()

from .cli import entry  # noqa: E402  (after the run hears interrupts)

if __name__ == "__main__":
    sys.exit(entry(sys.argv[1:]))
