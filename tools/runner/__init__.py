"""The probe suite's runner: the catalogue of programs, running them on a desktop,
and reading back what they printed."""
