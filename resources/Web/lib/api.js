// Calls to Orlea's API. Every answer becomes {ok, data, error}: error is one Italian sentence
// that says what happened and what to do, never an exception. The window adds the page's key
// to every request; texts that may be long or secret (drafts, tokens, settings) travel in a
// form-encoded POST body, never in the address. An answer not of its route's shape is still
// taken, and said to `misfit`.

import { encodeQuery } from './format.js';
import { shapeFaults } from './shapes.js';
import { API as TEXTS } from './texts.js';

export { TEXTS };

// The outcome of one answer: status, and the body's text.
export function readAnswer(status, bodyText) {
  if (status === 403) return { ok: false, data: null, error: TEXTS.refused };
  if (status === 404) return { ok: false, data: null, error: TEXTS.missing };
  if (status !== 200) return { ok: false, data: null, error: TEXTS.status(status) };
  let data;
  try {
    data = JSON.parse(bodyText);
  } catch {
    return { ok: false, data: null, error: TEXTS.unreadable };
  }
  if (!data || typeof data !== 'object' || Array.isArray(data)) {
    return { ok: false, data: null, error: TEXTS.unreadable };
  }
  if (typeof data.errore === 'string' && data.errore !== '') {
    return { ok: false, data, error: data.errore };
  }
  if (typeof data.error === 'string' && data.error !== '') {
    const error = data.error === 'azione sconosciuta' ? TEXTS.unknownAction : data.error;
    return { ok: false, data, error };
  }
  return { ok: true, data, error: null };
}

// The request for a route: GET with the parameters in the query, or POST with them as a form.
export function requestFor(route, params, post) {
  const query = encodeQuery(params);
  if (post) {
    return {
      url: `/api/${route}`,
      init: {
        method: 'POST',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded;charset=UTF-8' },
        body: query,
      },
    };
  }
  return { url: query ? `/api/${route}?${query}` : `/api/${route}`, init: { method: 'GET' } };
}

// An API caller over a fetch function; `report(route, error)` hears every failure, `misfit(lines)`
// every answer not of its route's shape.
export function makeApi(fetchFn, report = () => {}, misfit = () => {}) {
  return async function call(route, params = {}, { post = false } = {}) {
    const { url, init } = requestFor(route, params, post);
    let out;
    try {
      const res = await fetchFn(url, { ...init, cache: 'no-store' });
      out = readAnswer(res.status, await res.text());
    } catch {
      out = { ok: false, data: null, error: TEXTS.network };
    }
    if (!out.ok) report(route, out.error);
    else {
      const faults = shapeFaults(route, out.data);
      if (faults.length) misfit(faults);
    }
    return out;
  };
}
