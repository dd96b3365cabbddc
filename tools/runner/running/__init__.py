"""Running: a run's desktops and workers (run), matrix files (matrix), the desktop
options (options), the private display and what it needs (display, fonts, xping,
private_display), a program's cases, their execution and verdicts (cases, execute,
verdicts, kit_record), what outlives nothing (leftovers), and the approved outputs
(approve, approved_outputs)."""
