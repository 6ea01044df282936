// The scene's first call, made while its modules still load: the cached payload, which the tide
// draws first. app.js takes this answer in place of its own first call; the demo asks nothing.
if (!/^#demo(&|$)/.test(location.hash)) {
  window.__orleaPrimaMarea = fetch('/api/zirta?cache=1', { method: 'GET', cache: 'no-store' });
}
