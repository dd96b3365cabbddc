"""`python3 -m runner COMMAND ...`: the commands of ./probes that are not set-up or
build (tools/ on PYTHONPATH). See runner.cli."""
import sys
import time

_started = time.monotonic()

from .running import early  # noqa: E402

if __name__ == "__main__" and sys.argv[1:2] == ["run"]:
    early.hear()

from .cli import entry  # noqa: E402  (after the run hears interrupts)
from .running import timeline  # noqa: E402

timeline.note(_started, time.monotonic(), "run", "imports")

if __name__ == "__main__":
    sys.exit(entry(sys.argv[1:]))
