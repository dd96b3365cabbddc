"""The output-check table: every module in this package adds its programs' rows to
ROWS (a dict from program name to Row). A row runs its program with the arguments
the catalogue (catalog.txt) gives it."""
import importlib
import pkgutil

from .. import catalog

ROWS = {}
for _module in pkgutil.iter_modules(__path__):
    if _module.name != "table":
        ROWS.update(importlib.import_module(f"{__name__}.{_module.name}").ROWS)

for _program in catalog.load():
    if _program.name in ROWS and not ROWS[_program.name].args:
        ROWS[_program.name].args = list(_program.arguments)
