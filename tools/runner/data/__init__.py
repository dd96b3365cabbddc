"""Results and values: what a results folder is (results), the values a port can use
(values, units, schema and values.schema.json), the values side by side across desktops
(value_table), the constants files (constants), compare, and how the commands that read
results folders refuse bad arguments and end (commands)."""
