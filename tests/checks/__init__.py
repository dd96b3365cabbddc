"""The output-check table: every module in this folder adds its programs' rows
to ROWS (a dict from program name to Row)."""
import importlib
import pkgutil

ROWS = {}
for _module in pkgutil.iter_modules(__path__):
    if _module.name != "table":
        ROWS.update(importlib.import_module(f"{__name__}.{_module.name}").ROWS)
