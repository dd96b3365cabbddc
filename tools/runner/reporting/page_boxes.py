"""The widget boxes over the report's pictures: their data, their style and the
script that draws them.

A picture's boxes travel once per page as JSON in a data attribute of a hidden
element (escaped there like any attribute); each picture that shows them says
which, with the part of the picture they cover and the marks of the boxes that
moved, changed size or are on one side only. Nothing is drawn until a picture is
shown: once it has loaded, the script lays an SVG over it whose rectangles have
their geometry as attributes (the page's policy allows no style attribute), and
names the box under the pointer. The page's "boxes" choice draws all boxes, the
changed ones only, or none.
"""
import json

MOVED, RESIZED, ONE_SIDE = 1, 2, 4

STYLE = """
.boxed { position: relative; display: inline-block; max-width: 100%; vertical-align: top; }
.boxed.actual { max-width: none; }
/* Over the picture's pixels, inside its 1 pixel border. */
svg.boxes { position: absolute; left: 1px; top: 1px; width: calc(100% - 2px); height: calc(100% - 2px);
            pointer-events: none; overflow: visible; }
svg.boxes rect { fill: none; stroke: #1a73e8; stroke-opacity: .5; stroke-width: 1px; vector-effect: non-scaling-stroke; }
svg.boxes rect.moved { stroke: #e8590c; stroke-opacity: 1; stroke-width: 2px; }
svg.boxes rect.resized { stroke: #0b8a00; stroke-opacity: 1; stroke-width: 2px; }
svg.boxes rect.moved.resized { stroke: #c92a2a; }
svg.boxes rect.only { stroke: #7b2cbf; stroke-opacity: 1; stroke-width: 2px; stroke-dasharray: 4 2; }
svg.boxes rect.hover { stroke: #000; stroke-opacity: 1; stroke-width: 2px; fill: #ffd400; fill-opacity: .25; }
body.boxes-off svg.boxes, body.boxes-off #box-name { display: none; }
body.boxes-changed svg.boxes rect:not(.changed) { display: none; }
#box-name { position: absolute; z-index: 2; pointer-events: none; background: #ffffe8; border: 1px solid #999;
            font-size: 11px; padding: 1px 4px; white-space: nowrap; color: #222; }
.box-key { font-size: 12px; color: #555; }
.box-key .moved { color: #e8590c; } .box-key .resized { color: #0b8a00; } .box-key .both { color: #c92a2a; }
.box-key .only { color: #7b2cbf; }
"""

SCRIPT = """
(function () {
  var choice = document.getElementById('boxes-mode');
  var SVG = 'http://www.w3.org/2000/svg';
  var parsed = {};
  function dataOf(holder) {
    var id = holder.dataset.boxes;
    if (!(id in parsed)) {
      var element = document.getElementById(id);
      try { parsed[id] = element ? JSON.parse(element.dataset.boxes) : null; } catch (error) { parsed[id] = null; }
    }
    return parsed[id];
  }
  function numbers(text) { return (text || '0 0').split(' ').map(Number); }
  function marksOf(holder) {
    if (!holder.marks) {
      holder.marks = {};
      JSON.parse(holder.dataset.marks || '[]').forEach(function (mark) { holder.marks[mark[0]] = mark; });
    }
    return holder.marks;
  }
  function off() { return document.body.classList.contains('boxes-off'); }
  // Draws a shown picture's boxes, once; the changed ones last, so on top.
  function draw(holder) {
    if (off() || holder.rects) return;
    var data = dataOf(holder);
    if (!data) return;
    var view = numbers(holder.dataset.view), origin = numbers(holder.dataset.origin), marks = marksOf(holder);
    var svg = document.createElementNS(SVG, 'svg');
    svg.setAttribute('class', 'boxes');
    svg.setAttribute('viewBox', '0 0 ' + view[0] + ' ' + view[1]);
    svg.setAttribute('preserveAspectRatio', 'none');
    holder.rects = [];
    var later = [];
    data.b.forEach(function (box, index) {
      var rect = document.createElementNS(SVG, 'rect');
      rect.setAttribute('x', origin[0] + box[1]);
      rect.setAttribute('y', origin[1] + box[2]);
      rect.setAttribute('width', Math.max(box[3], 0));
      rect.setAttribute('height', Math.max(box[4], 0));
      var mark = marks[index];
      rect.setAttribute('class', 'box' + (mark ? ' changed' + (mark[1] & 1 ? ' moved' : '') + (mark[1] & 2 ? ' resized' : '')
                                                   + (mark[1] & 4 ? ' only' : '') : ''));
      holder.rects.push(rect);
      if (mark) later.push(rect); else svg.appendChild(rect);
    });
    later.forEach(function (rect) { svg.appendChild(rect); });
    holder.appendChild(svg);
    holder.dataset.drawn = data.b.length;
  }
  function shown(holder) {
    var image = holder.querySelector('img');
    return image && image.complete && image.naturalWidth > 0;
  }
  function drawShown() {
    document.querySelectorAll('.boxed').forEach(function (holder) { if (shown(holder)) draw(holder); });
  }
  document.addEventListener('load', function (event) {
    var holder = event.target.parentNode;
    if (event.target.tagName === 'IMG' && holder && holder.classList && holder.classList.contains('boxed')) draw(holder);
  }, true);
  function signed(value) { return (value > 0 ? '+' : '') + value; }
  function describe(holder, data, index) {
    var strings = data.s, box = data.b[index], words = [strings[box[5]]];
    if (box[6]) words.push(strings[box[6]]);
    var label = strings[box[7]] || strings[box[8]];
    if (label) words.push("'" + label + "'");
    if (!box[6]) {
      // An inner widget: the wx window it belongs to.
      for (var up = box[0]; up >= 0; up = data.b[up][0]) {
        var owner = data.b[up];
        if (owner[6]) {
          var name = strings[owner[7]] || strings[owner[8]];
          words.push('in ' + strings[owner[6]] + (name ? " '" + name + "'" : ''));
          break;
        }
      }
    }
    words.push('x ' + box[1] + ', y ' + box[2] + ', ' + box[3] + ' x ' + box[4]);
    var mark = marksOf(holder)[index], other = holder.dataset.other;
    if (mark && mark[1] & 4) {
      words.push('not on ' + other);
    } else if (mark) {
      var changes = [];
      if (mark[1] & 1) changes.push('moved ' + signed(mark[2]) + ', ' + signed(mark[3]) + ' in its parent');
      if (mark[1] & 2) changes.push('resized ' + signed(mark[4]) + ' x ' + signed(mark[5]));
      words.push((holder.dataset.side === 'base' ? 'on ' : 'against ') + other + ': ' + changes.join(', '));
    }
    return words.join(' \\u00b7 ');
  }
  // The box under the pointer: the smallest that holds it, the innermost on a tie.
  function under(holder, event) {
    var data = dataOf(holder), image = holder.querySelector('img');
    if (!data || !image) return -1;
    var frame = image.getBoundingClientRect(), view = numbers(holder.dataset.view), origin = numbers(holder.dataset.origin);
    var x = (event.clientX - frame.left - image.clientLeft) * view[0] / image.clientWidth - origin[0];
    var y = (event.clientY - frame.top - image.clientTop) * view[1] / image.clientHeight - origin[1];
    var onlyChanged = document.body.classList.contains('boxes-changed'), marks = marksOf(holder);
    var found = -1, area = Infinity;
    data.b.forEach(function (box, index) {
      if (onlyChanged && !marks[index]) return;
      if (x >= box[1] && x < box[1] + box[3] && y >= box[2] && y < box[2] + box[4] && box[3] * box[4] <= area) {
        found = index;
        area = box[3] * box[4];
      }
    });
    return found;
  }
  // One name on the page, at the pointer (outside the figures, which would clip it).
  var name = null;
  function forget(holder) {
    if (holder.hovered !== undefined && holder.rects) holder.rects[holder.hovered].classList.remove('hover');
    holder.hovered = undefined;
    if (name) name.hidden = true;
  }
  document.addEventListener('mousemove', function (event) {
    var holder = event.target.closest && event.target.closest('.boxed');
    document.querySelectorAll('.boxed.hovering').forEach(function (other) {
      if (other !== holder) { forget(other); other.classList.remove('hovering'); }
    });
    if (!holder || off() || !holder.rects) return;
    holder.classList.add('hovering');
    var index = under(holder, event);
    if (index !== holder.hovered) {
      forget(holder);
      if (index < 0) return;
      holder.hovered = index;
      holder.rects[index].classList.add('hover');
    }
    if (index < 0) return;
    if (!name) {
      name = document.createElement('div');
      name.id = 'box-name';
      document.body.appendChild(name);
    }
    name.hidden = false;
    name.textContent = describe(holder, dataOf(holder), index);
    // Beside the pointer, on its left where the right would leave the window.
    var left = event.clientX + 14;
    if (left + name.offsetWidth > document.documentElement.clientWidth) left = Math.max(0, event.clientX - 14 - name.offsetWidth);
    name.style.left = (left + window.scrollX) + 'px';
    name.style.top = (event.clientY + 14 + window.scrollY) + 'px';
  });
  if (choice) {
    choice.addEventListener('change', function () {
      document.querySelectorAll('.boxed.hovering').forEach(function (holder) {
        forget(holder);
        holder.classList.remove('hovering');
      });
      document.body.classList.toggle('boxes-off', choice.value === 'none');
      document.body.classList.toggle('boxes-changed', choice.value === 'changed');
      drawShown();
    });
  }
  drawShown();
})();
"""


def data_json(widgets):
    """A window's boxes for the page: {"s": texts, "b": [[parent, x, y, width,
    height, type, wx class, wx label, wx name]]}, texts by their index in "s"
    (0: none), the window's parent -1."""
    texts, index = [""], {"": 0}

    def text(value):
        if value not in index:
            index[value] = len(texts)
            texts.append(value)
        return index[value]
    rows = [[-1 if box.parent is None else box.parent, box.x, box.y, box.width, box.height,
             text(box.type), text(box.wx_class), text(box.wx_label), text(box.wx_name)] for box in widgets.boxes]
    return json.dumps({"s": texts, "b": rows}, separators=(",", ":"), ensure_ascii=False)


def marks_json(geometry, side):
    """The changed boxes of one side ("a" or "b") of a Geometry: [[index, kind
    (MOVED | RESIZED | ONE_SIDE), dx, dy, dwidth, dheight]], the other side's
    less the first's."""
    marks = []
    for change in geometry.changes:
        index = change.a if side == "a" else change.b
        if index is None:
            continue
        kind = ((MOVED if change.moved else 0) | (RESIZED if change.resized else 0)
                | (ONE_SIDE if change.a is None or change.b is None else 0))
        marks.append([index, kind, *(change.moved or (0, 0)), *(change.resized or (0, 0))])
    marks.sort()
    return json.dumps(marks, separators=(",", ":"))


def number(value):
    """A place or size as the page writes it: 10, 10.5."""
    return str(int(value)) if float(value).is_integer() else f"{value:g}"
