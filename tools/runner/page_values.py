"""The report page's table of every value across the desktops: constants, and the
range of the others with the desktop of each extreme, with a filter."""
from .page import SCRIPTS, STYLES, e
from .value_table import value_text

STYLE = """
td.range { white-space: nowrap; }
td.constant { color: #11651f; } td.varies { color: #8a4b00; }
"""

SCRIPT = """
(function () {
  var filter = document.getElementById('value-filter');
  var onlyVarying = document.getElementById('only-varying');
  if (!filter) return;
  function filterValues() {
    var words = filter.value.toLowerCase();
    document.querySelectorAll('#values tbody tr').forEach(function (row) {
      var shown = (!onlyVarying.checked || row.dataset.state === 'varies') &&
                  row.textContent.toLowerCase().indexOf(words) >= 0;
      row.style.display = shown ? '' : 'none';
    });
  }
  filter.addEventListener('input', filterValues);
  onlyVarying.addEventListener('change', filterValues);
})();
"""

STYLES.append(STYLE)
SCRIPTS.append(SCRIPT)


def values_section(page, sides, table):
    constant = sum(1 for row in table if row["state"] == "constant")
    page.add(f"<h2 id='values-section'>Values across desktops</h2><p>{len(table)} values: {constant} constant on every desktop "
             f"(a port may hard-code them), {len(table) - constant} varying, each with its range and the "
             "desktop of each extreme. The same table is in constants.csv at a matrix run's root.</p>"
             "<p><input id='value-filter' placeholder='filter' size='30'> "
             "<label><input type='checkbox' id='only-varying'> only varying</label></p>")
    page.add("<table id='values'><thead><tr><th>program</th><th>line</th><th>name</th><th>label</th>"
             "<th>field</th><th>state</th><th>range</th>"
             + "".join(f"<th>{e(side.name)}</th>" for side in sides) + "</tr></thead><tbody>")
    for row in table:
        if row["state"] == "constant":
            state, spread = "constant", ""
        else:
            state = "varies"
            spread = (f"{value_text(row['low'])} ({row['low_desktop']}) .. "
                      f"{value_text(row['high'])} ({row['high_desktop']})")
            if row["absent"]:
                spread += "; absent on " + ", ".join(row["absent"])
        page.add(f"<tr data-state='{state}' data-program='{e(row['program'])}' data-name='{e(row['name'])}' "
                 f"data-field='{e(row['field'])}'><td>{e(row['program'])}</td><td class='num'>{e(row['line'])}</td>"
                 f"<td>{e(row['name'])}</td><td><code>{e(row['label'])}</code></td>"
                 f"<td class='num'>{e(row['field'])}</td>"
                 f"<td class='{state}'>{state}</td><td class='range'>{e(spread)}</td>"
                 + "".join(f"<td class='num'>{e(value_text(value))}</td>" for value in row["values"]) + "</tr>")
    page.add("</tbody></table>")
