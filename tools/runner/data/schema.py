"""A small JSON Schema validator: the part of JSON Schema that the suite's own schema
files use (values.schema.json), with the standard library only.

Keywords: type, const, enum, pattern, minimum, maximum, minItems, maxItems,
required, properties, additionalProperties, items, anyOf, $ref (to "#/$defs/..."),
and the annotations $schema, $id, title, description, $comment. A schema that uses
any other keyword is refused, so that a schema never promises a check this
validator does not make.

    python3 -m runner.data.schema SCHEMA.json DOCUMENT.json
"""
import json
import re
import sys

_ANNOTATIONS = {"$schema", "$id", "title", "description", "$comment", "$defs"}
_KEYWORDS = {"type", "const", "enum", "pattern", "minimum", "maximum", "minItems", "maxItems",
             "required", "properties", "additionalProperties", "items", "anyOf", "$ref"}
_TYPES = {
    "object": lambda value: isinstance(value, dict),
    "array": lambda value: isinstance(value, list),
    "string": lambda value: isinstance(value, str),
    "integer": lambda value: isinstance(value, int) and not isinstance(value, bool),
    "number": lambda value: isinstance(value, (int, float)) and not isinstance(value, bool),
    "boolean": lambda value: isinstance(value, bool),
    "null": lambda value: value is None,
}
# Enough for a document's structure; a deeper one is refused, not recursed into.
MAX_DEPTH = 64


class SchemaError(ValueError):
    """The schema itself uses what this validator does not know."""


def _pointer(path):
    return "/" + "/".join(str(part).replace("~", "~0").replace("/", "~1") for part in path)


class Validator:
    def __init__(self, schema):
        self.root = schema
        self._check(schema, ())

    def _check(self, schema, where):
        if isinstance(schema, bool):
            return
        if not isinstance(schema, dict):
            raise SchemaError(f"schema at {_pointer(where)} is not an object")
        unknown = set(schema) - _KEYWORDS - _ANNOTATIONS
        if unknown:
            raise SchemaError(f"schema at {_pointer(where)} uses {', '.join(sorted(unknown))}, "
                              "which this validator does not check")
        for name, inner in schema.get("$defs", {}).items():
            self._check(inner, where + ("$defs", name))
        for name, inner in schema.get("properties", {}).items():
            self._check(inner, where + ("properties", name))
        for key in ("items", "additionalProperties"):
            if key in schema:
                self._check(schema[key], where + (key,))
        for index, inner in enumerate(schema.get("anyOf", [])):
            self._check(inner, where + ("anyOf", index))
        if "$ref" in schema:
            self._resolve(schema["$ref"])
        if "pattern" in schema:
            re.compile(schema["pattern"])

    def _resolve(self, reference):
        if not reference.startswith("#/$defs/"):
            raise SchemaError(f"$ref {reference!r}: only #/$defs/NAME is known here")
        name = reference[len("#/$defs/"):]
        try:
            return self.root["$defs"][name]
        except KeyError:
            raise SchemaError(f"$ref {reference!r} names no definition") from None

    def errors(self, instance):
        """Every place where `instance` departs from the schema, as
        "JSON-POINTER: what is wrong" (an empty list when it is valid)."""
        found = []
        self._validate(instance, self.root, [], found, 0)
        return found

    def _validate(self, value, schema, path, found, depth):
        if depth > MAX_DEPTH:
            found.append(f"{_pointer(path)}: nested deeper than {MAX_DEPTH} levels")
            return
        if schema is True:
            return
        if schema is False:
            found.append(f"{_pointer(path)}: not allowed here")
            return
        if "$ref" in schema:
            self._validate(value, self._resolve(schema["$ref"]), path, found, depth + 1)
        where = _pointer(path)
        if "type" in schema:
            types = schema["type"] if isinstance(schema["type"], list) else [schema["type"]]
            if not any(_TYPES[kind](value) for kind in types):
                found.append(f"{where}: {_short(value)} is not of type {' or '.join(types)}")
                return
        if "const" in schema and not _equal(value, schema["const"]):
            found.append(f"{where}: {_short(value)} is not {json.dumps(schema['const'])}")
        if "enum" in schema and not any(_equal(value, option) for option in schema["enum"]):
            found.append(f"{where}: {_short(value)} is not one of {json.dumps(schema['enum'])}")
        if isinstance(value, str) and "pattern" in schema and not re.search(schema["pattern"], value):
            found.append(f"{where}: {_short(value)} does not match {schema['pattern']}")
        if _TYPES["number"](value):
            if "minimum" in schema and value < schema["minimum"]:
                found.append(f"{where}: {value} is below {schema['minimum']}")
            if "maximum" in schema and value > schema["maximum"]:
                found.append(f"{where}: {value} is above {schema['maximum']}")
        if isinstance(value, list):
            if "minItems" in schema and len(value) < schema["minItems"]:
                found.append(f"{where}: {len(value)} items, fewer than {schema['minItems']}")
            if "maxItems" in schema and len(value) > schema["maxItems"]:
                found.append(f"{where}: {len(value)} items, more than {schema['maxItems']}")
            if "items" in schema:
                for index, item in enumerate(value):
                    self._validate(item, schema["items"], path + [index], found, depth + 1)
        if isinstance(value, dict):
            for name in schema.get("required", []):
                if name not in value:
                    found.append(f"{where}: {json.dumps(name)} is missing")
            properties = schema.get("properties", {})
            for name, item in value.items():
                if name in properties:
                    self._validate(item, properties[name], path + [name], found, depth + 1)
                elif "additionalProperties" in schema:
                    extra = schema["additionalProperties"]
                    if extra is False:
                        found.append(f"{where}: {json.dumps(name)} is not allowed")
                    else:
                        self._validate(item, extra, path + [name], found, depth + 1)
        if "anyOf" in schema:
            tries = []
            for option in schema["anyOf"]:
                errors = []
                self._validate(value, option, path, errors, depth + 1)
                if not errors:
                    break
                tries.append(errors)
            else:
                closest = min(tries, key=len)
                found.append(f"{where}: matches none of {len(tries)} forms; the closest: {closest[0]}")


def _equal(a, b):
    """JSON equality: 1 and 1.0 are equal, True and 1 are not."""
    if isinstance(a, bool) or isinstance(b, bool):
        return type(a) is type(b) and a == b
    return a == b


def _short(value):
    text = json.dumps(value)
    return text if len(text) <= 60 else text[:57] + "..."


def validate(instance, schema):
    return Validator(schema).errors(instance)


def main(argv):
    if len(argv) != 2:
        print("usage: python3 -m runner.data.schema SCHEMA.json DOCUMENT.json", file=sys.stderr)
        return 2
    try:
        documents = []
        for path in argv:
            with open(path, encoding="utf-8") as file:
                documents.append(json.load(file))
        errors = validate(documents[1], documents[0])
    except (OSError, ValueError) as error:
        print(f"schema: {error}", file=sys.stderr)
        return 2
    for error in errors[:50]:
        print(error)
    if len(errors) > 50:
        print(f"... and {len(errors) - 50} more")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
