import assert from 'node:assert/strict';
import { test } from 'node:test';
import { makeApi, readAnswer, requestFor, TEXTS } from './api.js';

test('every answer becomes data or one Italian sentence', () => {
  const cases = [
    [200, '{"ok":true}', true, null],
    [200, '{"errore":"Il messaggio è vuoto"}', false, 'Il messaggio è vuoto'],
    [200, '{"error":"azione sconosciuta"}', false, TEXTS.unknownAction],
    [200, '{"errore":""}', true, null],
    [200, 'non json', false, TEXTS.unreadable],
    [200, '[1,2]', false, TEXTS.unreadable],
    [200, 'null', false, TEXTS.unreadable],
    [403, '{"errore":"richiesta non ammessa"}', false, TEXTS.refused],
    [404, '{"error":"non trovato"}', false, TEXTS.missing],
    [500, '', false, TEXTS.status(500)],
  ];
  for (const [status, body, ok, error] of cases) {
    const got = readAnswer(status, body);
    assert.equal(got.ok, ok, `${status} ${body}`);
    assert.equal(got.error, error, `${status} ${body}`);
  }
});

test('secrets and drafts go in the body, never in the address', () => {
  const post = requestFor('account', { id: 'vercel', azione: 'collega', token: 'tok en+/=' }, true);
  assert.equal(post.url, '/api/account');
  assert.equal(post.init.method, 'POST');
  assert.match(post.init.headers['Content-Type'], /^application\/x-www-form-urlencoded/);
  assert.equal(new URLSearchParams(post.init.body).get('token'), 'tok en+/=');
  assert.doesNotMatch(post.url, /tok/);
  assert.equal(requestFor('stelle', { force: '1' }, false).url, '/api/stelle?force=1');
  assert.equal(requestFor('storia', {}, false).url, '/api/storia');
});

test('a call that cannot reach Orlea is reported and answered, never thrown', async () => {
  const heard = [];
  const api = makeApi(async () => {
    throw new TypeError('Load failed');
  }, (route, text) => heard.push([route, text]));
  assert.deepEqual(await api('zirta', { cache: '1' }), { ok: false, data: null, error: TEXTS.network });
  assert.deepEqual(heard, [['zirta', TEXTS.network]]);

  const seen = [];
  const ok = makeApi(async (url, init) => {
    seen.push([url, init.method, init.cache]);
    return { status: 200, text: async () => '{"stelle":[]}' };
  });
  assert.deepEqual((await ok('stelle')).data, { stelle: [] });
  assert.deepEqual(seen, [['/api/stelle', 'GET', 'no-store']]);
});
