// The week: what arrived, what the silence held back, the waves that broke through, the minutes
// given back, and the weeks the page has seen side by side.

import { count, minutesShort } from '../lib/format.js';
import { WEEK } from '../lib/texts.js';
import { html, Spinner, useEffect, useRef } from './ui.js';

export function Week({ s }) {
  const w = s.week;
  if (!w) {
    return html`<section class="vista-piena"><h1 class="titolo-sezione">${WEEK.title}</h1><${Spinner} label=${WEEK.counting} /></section>`;
  }
  const outside = Math.max(0, w.arrivati - w.nelSilenzio);
  return html`<section class="vista-piena settimana" aria-labelledby="titolo-settimana">
    <h1 id="titolo-settimana" class="titolo-sezione">${WEEK.title}</h1>
    <p class="sottotitolo">${WEEK.subtitle}</p>
    <div class="numeri">
      <div class="numero"><span class="numero-valore">${count(w.arrivati)}</span><span class="numero-nome">${WEEK.arrived}</span></div>
      <div class="numero"><span class="numero-valore">${count(w.nelSilenzio)}</span><span class="numero-nome">${WEEK.inSilence}</span></div>
      <div class="numero"><span class="numero-valore">${count(w.onde)}</span><span class="numero-nome">${WEEK.waves}</span></div>
      <div class="numero numero-evidente"><span class="numero-valore">${minutesShort(w.minuti)}</span><span class="numero-nome">${WEEK.givenBack}</span></div>
    </div>
    <p class="frase-settimana">
      ${w.nelSilenzio > 0
        ? WEEK.held(count(w.nelSilenzio), count(w.arrivati), count(outside))
        : WEEK.noneInSilence}
    </p>
    <${WeekChart} weeks=${s.weeks} />
  </section>`;
}

// The chart library is large and only this view draws with it: it loads the first time a chart
// is drawn, not with the page.
let chartLibrary = null;
const loadChartLibrary = () => (chartLibrary ??= import('../vendor/uplot.js').then((m) => m.default));

const COLOURS = { arrivati: '#5c7fa3', nelSilenzio: '#7ecbd8', onde: '#f2a07b' };

function WeekChart({ weeks }) {
  const box = useRef(null);
  useEffect(() => {
    const el = box.current;
    if (!el || weeks.length === 0) return undefined;
    let plot = null;
    let gone = false;
    const resize = () => plot?.setSize({ width: width(), height: 240 });
    const width = () => Math.max(320, el.clientWidth);
    loadChartLibrary().then((uPlot) => {
      if (gone) return;
      const labels = weeks.map((w) => w.settimana.replace(/^\d+-W0?/, WEEK.weekShort));
      const data = [
        weeks.map((_, i) => i),
        weeks.map((w) => w.arrivati),
        weeks.map((w) => w.nelSilenzio),
        weeks.map((w) => w.onde),
      ];
      const bars = uPlot.paths.bars({ size: [0.6, 56], gap: 3 });
      const axis = { stroke: '#a9b1bc', grid: { stroke: 'rgba(255,255,255,0.06)' }, ticks: { show: false } };
      plot = new uPlot(
        {
          width: width(),
          height: 240,
          legend: { show: true, live: false },
          cursor: { show: false },
          scales: {
            x: { time: false, range: [-0.6, weeks.length - 0.4] },
            onde: { range: (_, min, max) => [0, Math.max(5, max * 1.25)] },
          },
          axes: [
            {
              ...axis,
              grid: { show: false },
              values: (_, ticks) => ticks.map((t) => labels[t] ?? ''),
              splits: () => weeks.map((_, i) => i),
            },
            { ...axis, size: 48 },
            { ...axis, scale: 'onde', side: 1, size: 40, grid: { show: false }, stroke: COLOURS.onde },
          ],
          series: [
            {},
            { label: WEEK.seriesArrived, stroke: COLOURS.arrivati, fill: COLOURS.arrivati, paths: bars, points: { show: false } },
            { label: WEEK.seriesInSilence, stroke: COLOURS.nelSilenzio, fill: COLOURS.nelSilenzio, paths: bars, points: { show: false } },
            { label: WEEK.seriesWaves, scale: 'onde', stroke: COLOURS.onde, width: 2, points: { show: true, size: 7, fill: COLOURS.onde } },
          ],
        },
        data,
        el,
      );
      window.addEventListener('resize', resize);
    });
    return () => {
      gone = true;
      window.removeEventListener('resize', resize);
      plot?.destroy();
    };
  }, [JSON.stringify(weeks)]);
  return html`<figure class="grafico">
    <figcaption class="etichetta">${WEEK.chartTitle}</figcaption>
    ${weeks.length <= 1
      ? html`<p class="tenue piccola-nota">${WEEK.nextWeek}</p>`
      : null}
    <div ref=${box} class="grafico-area" role="img" aria-label=${weeks
      .map((w) => WEEK.chartWeek(w.settimana, w.arrivati, w.nelSilenzio, w.onde))
      .join('; ')}></div>
  </figure>`;
}
