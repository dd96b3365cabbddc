"""Interrupts that come while a run's runner is still loading (a second or more on a
loaded machine): heard from the first moment and kept, so that the run ends as an
interrupt at any later moment ends it."""
import signal

SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
received = []


def _keep(number, frame):
    received.append(number)


def hear():
    for number in SIGNALS:
        signal.signal(number, _keep)
