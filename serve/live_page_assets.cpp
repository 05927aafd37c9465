// The live page's script and style, served as they are. The script only glues the API to
// the table and to Chart.js; without it the page is the table the server rendered.
namespace serve {

// A const pointer at namespace scope has internal linkage in C++, so this extern declaration must
// come before the definition; without it a declaration in another file would not link. The script
// depends on the page it runs in: an element with id texts holding JSON, parsed before anything
// else, one with id status, and data-interval and data-span on the body. Table rows are found by
// data-line and data-module, the latter as port, a bar and address, such as /dev/ttyUSB0|5. A row
// that is not found is skipped, but one that is found must have its data-f cells.
extern const char* const kPageScript;
extern const char* const kPageStyle;

// tick asks for lines, modules and history together and draws only when all three succeed; one
// failed request marks the page stale and leaves the old figures. The next timer starts after
// either outcome, so rounds never overlap. latest begins at 0, which fetches the whole history,
// then moves to the newest time seen, so later rounds bring only new points for series to append.
// trim drops points older than the span: with latest 10000 and span 3600, those before 6400 go. An
// interval of 0 becomes 5 s, and 0.2 becomes 0.5 s. Charts are made on first use and skipped
// without window.Chart.
const char* const kPageScript = R"js((function () {
  'use strict';
  var T = JSON.parse(document.getElementById('texts').textContent);
  var body = document.body;
  var interval = Math.max(0.5, Number(body.dataset.interval) || 5) * 1000;
  var span = Number(body.dataset.span) || 3600;
  var lang = document.documentElement.lang;
  var status = document.getElementById('status');
  var colours = ['#1f6fb4', '#c2362b', '#2b8a3e', '#8a4fbf', '#d9730d', '#6d4c41', '#c2185b',
                 '#00838f'];
  var charts = {};     // module key -> Chart
  var lineCharts = {}; // port -> Chart
  var latest = 0;      // the newest sample time seen

  function clock(t) {
    return new Date(t * 1000).toLocaleTimeString(lang, {hour12: false});
  }
  function key(line, address) { return line + '|' + address; }
  function byData(attribute, value) {
    var all = document.querySelectorAll('[' + attribute + ']');
    for (var i = 0; i < all.length; i++)
      if (all[i].getAttribute(attribute) === value) return all[i];
    return null;
  }
  function isError(v) { return v !== null && typeof v === 'object'; }
  function valueText(v, unit, decimals) {
    if (v === undefined) return '\u2014';
    if (isError(v)) return T.sensorError;
    if (typeof v === 'number')
      return (decimals === undefined ? String(v) : v.toFixed(Number(decimals))) +
             (unit ? ' ' + unit : '');
    return String(v);
  }

  document.querySelectorAll('time[data-unix]').forEach(function (t) {
    t.textContent = clock(Number(t.dataset.unix));
  });

  function showLines(lines) {
    lines.forEach(function (l) {
      var row = byData('data-line', l.line);
      if (!row || row.tagName !== 'TR') return;
      var state = row.querySelector('[data-f="open"]');
      state.className = l.open ? 'up' : 'down';
      state.textContent = l.open ? T.open : T.gone;
      row.querySelector('[data-f="cycle"]').textContent = l.cycle_seconds.toFixed(3) + ' s';
      row.querySelector('[data-f="overruns"]').textContent = String(l.overruns);
    });
  }

  function showModules(modules) {
    modules.forEach(function (m) {
      var row = byData('data-module', key(m.line, m.address));
      if (!row) return;
      var state = row.querySelector('[data-f="up"]');
      state.className = m.since === null ? 'unknown' : m.up ? 'up' : 'down';
      state.textContent = m.since === null ? T.notPolled : m.up ? T.up : T.down;
      if (m.since !== null) {
        var small = document.createElement('small');
        small.textContent = ' ' + T.since + ' ' + clock(m.since);
        state.appendChild(small);
      }
      row.querySelectorAll('[data-v]').forEach(function (cell) {
        var v = m.values[cell.dataset.v];
        cell.classList.toggle('error', isError(v));
        cell.textContent = valueText(v, m.units[cell.dataset.v], cell.dataset.decimals);
      });
      row.querySelector('[data-f="age"]').textContent =
          m.age_seconds === null ? '\u2014' : m.age_seconds.toFixed(1) + ' s';
      var results = [];
      Object.keys(m.results).forEach(function (r) {
        if (r === 'ok' || m.results[r] > 0) results.push(r + ' ' + m.results[r]);
      });
      row.querySelector('[data-f="results"]').textContent = results.join(', ');
    });
  }

  function newChart(canvas) {
    return new window.Chart(canvas, {
      type: 'line',
      data: {datasets: []},
      options: {
        animation: false, parsing: false, normalized: true, spanGaps: false,
        responsive: true, maintainAspectRatio: false,
        elements: {point: {radius: 0}, line: {borderWidth: 1.5}},
        scales: {
          x: {type: 'linear', ticks: {maxTicksLimit: 6, callback: clock}},
          y: {ticks: {maxTicksLimit: 6}}
        },
        plugins: {
          legend: {labels: {boxWidth: 12}},
          tooltip: {callbacks: {title: function (items) {
            return items.length ? clock(items[0].parsed.x) : '';
          }}}
        }
      }
    });
  }

  function series(chart, label, points) {
    var set = chart.data.datasets.find(function (d) { return d.label === label; });
    if (!set) {
      var colour = colours[chart.data.datasets.length % colours.length];
      set = {label: label, data: [], borderColor: colour, backgroundColor: colour};
      chart.data.datasets.push(set);
    }
    points.forEach(function (p) { set.data.push({x: p[0], y: p[1]}); });
  }

  function trim(chart, oldest) {
    var names = [], count = 0;
    chart.data.datasets.forEach(function (d) {
      while (d.data.length && d.data[0].x < oldest) d.data.shift();
      names.push(d.label);
      count += d.data.length;
    });
    chart.canvas.dataset.series = names.join(' ');
    chart.canvas.dataset.points = String(count);
    chart.update('none');
  }

  function showHistory(modules) {
    if (!window.Chart) return;
    var touched = [];
    modules.forEach(function (m) {
      var k = key(m.line, m.address);
      var canvas = byData('data-chart', k);
      if (canvas && !charts[k]) charts[k] = newChart(canvas);
      var lineCanvas = byData('data-line-chart', m.line);
      if (lineCanvas && !lineCharts[m.line]) lineCharts[m.line] = newChart(lineCanvas);
      var title = m.name === null ? T.address + ' ' + m.address : m.name;
      Object.keys(m.values).forEach(function (v) {
        var points = m.values[v];
        points.forEach(function (p) { if (p[0] > latest) latest = p[0]; });
        if (charts[k]) series(charts[k], v, points);
        // The line's chart: the channels of every module side by side.
        if (lineCharts[m.line] && v.indexOf('ch') === 0)
          series(lineCharts[m.line], title + ' ' + v, points);
      });
      if (charts[k]) touched.push(charts[k]);
      if (lineCharts[m.line] && touched.indexOf(lineCharts[m.line]) < 0)
        touched.push(lineCharts[m.line]);
    });
    var oldest = latest - span;
    touched.forEach(function (c) { trim(c, oldest); });
  }

  function get(path) {
    return fetch(path, {cache: 'no-store', credentials: 'same-origin'}).then(function (r) {
      if (!r.ok) throw new Error(path + ': ' + r.status);
      return r.json();
    });
  }

  function tick() {
    Promise.all([get('/api/v1/lines'), get('/api/v1/modules'),
                 get('/api/v1/history?since=' + latest)])
      .then(function (all) {
        showLines(all[0]);
        showModules(all[1]);
        showHistory(all[2]);
        body.classList.remove('stale');
        status.textContent = T.updated + ' ' + clock(Date.now() / 1000);
      })
      .catch(function () {
        body.classList.add('stale');
        status.textContent = T.stale;
      })
      .then(function () { setTimeout(tick, interval); });
  }
  tick();
})();
)js";

// The plot boxes need both their set height and position: relative, because the charts are created
// responsive without a kept aspect ratio, and Chart.js then takes its size from the parent
// element. Table cells do not wrap, so a wide table has to scroll inside .scroll instead of
// widening the page. Figures are right-aligned with tabular digits, which keeps the columns still
// as the script rewrites them. The last digit of #8884 is its opacity, about 27 %, so one border
// colour suits light and dark backgrounds. The trends grid fits as many columns of at least 18rem
// as the width allows.
const char* const kPageStyle =
    R"css(:root { color-scheme: light dark; --up: #2b8a3e; --down: #c2362b; --line: #8884; }
* { box-sizing: border-box; }
body { font: 15px/1.4 system-ui, "Noto Sans CJK SC", "WenQuanYi Zen Hei", sans-serif;
       margin: 0 auto; padding: 0.5rem 1rem 2rem; max-width: 90rem; }
h1 { font-size: 1.5rem; margin: 0.5rem 0; }
h2 { font-size: 1.15rem; margin: 1.5rem 0 0.5rem; }
#status { margin: 0; opacity: 0.8; }
body.stale #status { color: #fff; background: var(--down); padding: 0.3rem 0.6rem; opacity: 1; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; }
caption { text-align: left; font-weight: 600; padding: 0.3rem 0; }
th, td { padding: 0.3rem 0.6rem; border-bottom: 1px solid var(--line); text-align: left;
         vertical-align: top; white-space: nowrap; }
td[data-v], td[data-f="age"], td[data-f="cycle"], td[data-f="overruns"] {
  text-align: right; font-variant-numeric: tabular-nums; }
.up { color: var(--up); font-weight: 600; }
.down, .error { color: var(--down); font-weight: 600; }
.unknown { opacity: 0.7; }
small { font-weight: normal; opacity: 0.8; }
ul.labels { list-style: none; margin: 0; padding: 0; font-weight: normal; font-size: 0.85em;
            opacity: 0.8; }
ul.labels li { display: inline; margin-right: 0.5em; }
.trends { display: grid; grid-template-columns: repeat(auto-fill, minmax(18rem, 1fr));
          gap: 0.5rem 1rem; }
figure.chart { margin: 0.5rem 0; }
figure.chart figcaption { font-size: 0.9em; font-weight: 600; }
.plot { position: relative; height: 12rem; }
figure.wide .plot { height: 16rem; }
footer { margin-top: 2rem; font-size: 0.9em; }
@media (max-width: 40rem) { body { padding: 0.25rem; } th, td { padding: 0.25rem; } }
)css";

} // namespace serve
